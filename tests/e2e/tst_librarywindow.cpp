// The library window: opened from the tools menu of both main windows (one window, however often
// asked), its list of a few thousand records narrowed as one types, a record whose file has gone
// shown as such, and its commands on the selected records: open, show in the folder, export, forget.

#include "app/Forms.h"
#include "app/Globals.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "library/LibraryModel.h"
#include "library/SnippetDelegate.h"
#include "library/fLibrary.h"
#include "pdf/TextIndexer.h"
#include "platform/Clock.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/PdfFiles.h"
#include "support/RawDatabase.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "util/Product.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <numeric>

#include <unistd.h>

using Lunovex::Test::control;
using Lunovex::Test::RecordingShell;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

constexpr int kRecords = 3000;

// What record i's PDF says: every tenth by Ann Müller, every other one in Cell Reports, every third
// on cell migration in Chinese.
ArticleMetadata articleOf(int i)
{
    ArticleMetadata m;
    m.authors = {i % 10 == 0 ? QStringLiteral("Ann Müller") : QStringLiteral("Bob Writer %1").arg(i),
                 QStringLiteral("王小明")};
    m.journal = i % 2 == 0 ? QStringLiteral("Cell Reports") : QStringLiteral("Journal of Coastal Research");
    m.volume = QString::number(i % 40 + 1);
    m.firstPage = QString::number(i + 1);
    m.year = 2000 + i % 20;
    m.pageCount = i % 30 + 1;
    return m;
}

} // namespace

class LibraryWindowTest : public QObject
{
    Q_OBJECT

    QString folder;
    QString libraryPath;
    QStringList files;

    static QString keyOf(int i) { return QStringLiteral("doi:10.5555/lib.%1").arg(i); }

    fLibrary* openWindow()
    {
        auto* window = qobject_cast<fLibrary*>(ShowForm(FormName::Library));
        Q_ASSERT(window);
        if (!QTest::qWaitForWindowExposed(window)) qWarning("the library window was not shown");
        // The records are read aside; the list follows the window.
        if (!QTest::qWaitFor([window] { return !window->loading(); }, 30'000))
            qWarning("the list never came");
        return window;
    }

    // What an import says at its end: how it ended, then how many files were added, were in the
    // library already, could not be opened, were no PDF, were PDFs that could not be read, and of
    // those added, how many were filed without a DOI (said when there are any).
    static QString importSaid(const QString& ended, int added, int already, int cannotOpen, int notPdf,
                              int unreadable, int withoutDoi = 0)
    {
        return ended +
               QStringLiteral(
                   "新增%1篇；已在文献库中%2篇；无法打开的文件%3个；不是PDF文件%4个；无法读取的PDF%5个")
                   .arg(added)
                   .arg(already)
                   .arg(cannotOpen)
                   .arg(notPdf)
                   .arg(unreadable) +
               (withoutDoi > 0 ? QStringLiteral("；未能确定DOI的文件%1个").arg(withoutDoi) : QString()) +
               QStringLiteral("。");
    }

    // Imports the folder through "导入PDF..." until the progress shows at files done.
    bool importUntil(fLibrary* w, ScriptedPrompts& prompts, const QString& from, int at)
    {
        prompts.answerText(from);
        control<QPushButton>(w, "Command9")->click();
        auto* progress = control<QProgressBar>(w, "ProgressBar1");
        return QTest::qWaitFor([progress, at] { return progress->value() == at; }, 60'000);
    }

    void select(fLibrary* w, const QList<int>& rows)
    {
        auto* view = control<QTableView>(w, "ListView1");
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The shown row of record i (the filter narrowed to its DOI).
    int showRecord(fLibrary* w, int i)
    {
        control<QLineEdit>(w, "Text1")
            ->setText(QStringLiteral("10.5555/lib.%1 ").arg(i) + articleOf(i).authors[0]);
        for (int row = 0; row < w->model()->rowCount(); ++row)
            if (w->model()->record(row).key == keyOf(i)) return row;
        return -1;
    }

private slots:
    // A library of a few thousand records, each with its own file, written as the download window
    // writes them (its file read by the writer, what the PDF says from a reader of the test's).
    void initTestCase()
    {
        LibraryStore::setEnabled(true);
        // The PDF helper's own switches for a file it never ends reading and one it holds (set before it
        // starts).
        qputenv("LUNOVEX_PDF_HELPER_STALL_ON", "stall-here");
        qputenv("LUNOVEX_PDF_HELPER_HOLD_ON", "hold-here");
        RegisterFormFactory(FormName::Library, [] { return new fLibrary; });
        folder = Test::freshFolder(QStringLiteral("文献 library"));
        libraryPath = ListKeeper::keptListPath(kLibraryFile);
        QHash<QString, int> numbers;
        for (int i = 0; i < kRecords; ++i) {
            files << Test::writeFile(folder + QStringLiteral("/article %1.pdf").arg(i), "%PDF-1.4\n%%EOF\n");
            numbers.insert(files.last(), i);
        }
        LibraryStore store;
        store.setFileReader([numbers](const QString& path) { return articleOf(numbers.value(path)); });
        QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
        for (int i = 0; i < kRecords; ++i) {
            LibraryRecord r;
            r.key = keyOf(i);
            r.doi = QStringLiteral("10.5555/lib.%1").arg(i);
            r.title = i % 3 == 0 ? QStringLiteral("细胞迁移的研究 %1").arg(i)
                                 : QStringLiteral("Coastal erosion %1").arg(i);
            r.pdfAddress = QStringLiteral("https://h/doi/pdf/%1").arg(r.doi);
            r.articleAddress = QStringLiteral("https://h/doi/full/%1").arg(r.doi);
            r.filePath = files[i];
            r.fetchedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
            store.add(r);
        }
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(120'000)));
        store.close(milliseconds(10'000));
    }
    void cleanup()
    {
        if (QWidget* w = FindForm(FormName::Library)) delete w;
    }

    // "已下载文献库..." in the tools menu of the download window and of the search window opens the
    // one window, captioned as the others are.
    void opensFromBothMainWindows()
    {
        auto* downloads = new fFileDownload;
        control<QAction>(downloads, "menu文献库")->trigger();
        QWidget* library = FindForm(FormName::Library);
        QVERIFY(library && library->isVisible());
        QCOMPARE(library->windowTitle(), QStringLiteral("已下载文献库-") + Product::displayTitle());
        QVERIFY(!library->isModal());
        auto* search = new fWebSearch;
        control<QAction>(search, "menu文献库")->trigger();
        QCOMPARE(FindForm(FormName::Library), library);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return w->objectName() == FormName::Library; }),
                 1);
        downloads->close();
        search->close();
        QVERIFY(FindForm(FormName::Library)); // a window of its own: it stays
    }

    // The filter narrows by title, authors, journal and DOI, every word, letter case aside.
    void filterNarrowsAsOneTypes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing") << "" << kRecords;
        QTest::newRow("an author, in capitals") << "MÜLLER" << kRecords / 10;
        QTest::newRow("a journal, two words") << "cell reports" << kRecords / 2;
        QTest::newRow("a title word in Chinese") << "细胞迁移" << kRecords / 3;
        QTest::newRow("author and journal") << "müller research" << 0;
        QTest::newRow("author and title") << "müller 细胞" << kRecords / 30;
        QTest::newRow("a DOI") << "10.5555/LIB.2999" << 1;
        QTest::newRow("a co-author everywhere") << "王小明" << kRecords;
        QTest::newRow("no such thing") << "nothing like it" << 0;
    }
    void filterNarrowsAsOneTypes()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        fLibrary* w = openWindow();
        auto* view = control<QTableView>(w, "ListView1");
        QCOMPARE(view->model()->rowCount(), kRecords);
        // (and, while their text is read, how many are still to come)
        QVERIFY(control<QLabel>(w, "Label1")->text().startsWith(QStringLiteral("共%1条").arg(kRecords)));
        // Typed a character at a time; what the keyboard helper cannot type (Chinese) is put in as
        // an input method would.
        auto* box = control<QLineEdit>(w, "Text1");
        for (QChar c : typed)
            c.unicode() < 0x80 ? QTest::keyClick(box, c.toLatin1()) : box->insert(QString(c));
        QCOMPARE(view->model()->rowCount(), shown);
        if (shown != kRecords)
            QVERIFY(control<QLabel>(w, "Label1")
                        ->text()
                        .startsWith(QStringLiteral("%1条 / 共%2条").arg(shown).arg(kRecords)));
        // The newest first.
        if (shown > 1) QVERIFY(w->model()->record(0).fetchedAt > w->model()->record(1).fetchedAt);
    }

    // Each column shows what the record holds; a file gone since is said to be gone.
    void rowsShowTheRecordAndAFileGone()
    {
        QVERIFY(QFile::remove(files[7]));
        fLibrary* w = openWindow();
        const int row = showRecord(w, 7);
        QVERIFY(row >= 0);
        const auto cell = [w, row](int column) {
            return w->model()->data(w->model()->index(row, column), Qt::DisplayRole).toString();
        };
        QCOMPARE(cell(LibraryModel::ColumnTitle), QStringLiteral("Coastal erosion 7"));
        QCOMPARE(cell(LibraryModel::ColumnAuthors), QStringLiteral("Bob Writer 7; 王小明"));
        QCOMPARE(cell(LibraryModel::ColumnJournal), QStringLiteral("Journal of Coastal Research"));
        QCOMPARE(cell(LibraryModel::ColumnYear), QStringLiteral("2007"));
        QCOMPARE(cell(LibraryModel::ColumnDoi), QStringLiteral("10.5555/lib.7"));
        QCOMPARE(cell(LibraryModel::ColumnPages), QStringLiteral("8"));
        QCOMPARE(cell(LibraryModel::ColumnFile), QStringLiteral("文件已不存在：") + files[7]);
        const int there = showRecord(w, 8);
        QCOMPARE(
            w->model()->data(w->model()->index(there, LibraryModel::ColumnFile), Qt::DisplayRole).toString(),
            files[8]);
        Test::writeFile(files[7], "%PDF-1.4\n%%EOF\n");
    }

    // In a window of 1000 pixels every column but the file's starts in sight, in a font that covers
    // Chinese too (whose average character is a Chinese one).
    void columnsStartInSight()
    {
        const QFont before = QApplication::font();
        QFont cjk = before;
        cjk.setFamilies({QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(cjk);
        const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
        fLibrary* w = openWindow();
        w->resize(1000, 600);
        auto* table = w->findChild<QTableView*>(QStringLiteral("ListView1"));
        int left = 0;
        for (int column = 0; column < LibraryModel::ColumnFile; ++column)
            left += table->horizontalHeader()->sectionSize(column);
        QVERIFY2(left < 1000 - 40, qPrintable(QString::number(left)));
    }

    // A click on a column's caption orders the list by it (the pages and the year as numbers, the
    // download date as a time), a second click the other way round; the order holds while one
    // filters, and the selected record stays selected.
    void sortsByAnyColumn()
    {
        fLibrary* w = openWindow();
        auto* view = control<QTableView>(w, "ListView1");
        QHeaderView* header = view->horizontalHeader();
        LibraryModel* model = w->model();
        const auto clickCaption = [&](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const auto valueOf = [&](int row, int column) -> qint64 {
            const LibraryRecord& r = model->record(row);
            if (column == LibraryModel::ColumnPages) return r.article.pageCount;
            if (column == LibraryModel::ColumnYear) return r.article.year;
            return r.fetchedAt.toMSecsSinceEpoch();
        };
        const auto ordered = [&](int column, Qt::SortOrder order) {
            for (int row = 1; row < model->rowCount(); ++row) {
                const qint64 a = valueOf(row - 1, column), b = valueOf(row, column);
                if (order == Qt::AscendingOrder ? a > b : a < b) return false;
            }
            return model->rowCount() > 1;
        };
        // Newest first until a caption is clicked.
        QVERIFY(ordered(LibraryModel::ColumnDownloaded, Qt::DescendingOrder));
        for (const int column : {int(LibraryModel::ColumnPages), int(LibraryModel::ColumnYear),
                                 int(LibraryModel::ColumnDownloaded)}) {
            clickCaption(column);
            const Qt::SortOrder first = header->sortIndicatorOrder();
            QCOMPARE(header->sortIndicatorSection(), column);
            QVERIFY2(ordered(column, first), qPrintable(QString::number(column)));
            clickCaption(column);
            QCOMPARE(header->sortIndicatorOrder(),
                     first == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
            QVERIFY(ordered(column, header->sortIndicatorOrder()));
        }

        // By the pages, the fewest first, while one filters; a record selected stays so through a sort.
        header->setSortIndicator(LibraryModel::ColumnPages, Qt::AscendingOrder);
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("müller"));
        QCOMPARE(model->rowCount(), kRecords / 10);
        QVERIFY(ordered(LibraryModel::ColumnPages, Qt::AscendingOrder));
        control<QLineEdit>(w, "Text1")->clear();
        QVERIFY(ordered(LibraryModel::ColumnPages, Qt::AscendingOrder));
        select(w, {5});
        const QString chosen = model->record(5).key;
        header->setSortIndicator(LibraryModel::ColumnYear, Qt::DescendingOrder);
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->record(selected.first().row()).key, chosen);

        // By the title, letter case aside; ties keep the newest first.
        header->setSortIndicator(LibraryModel::ColumnTitle, Qt::AscendingOrder);
        for (int row = 1; row < model->rowCount(); ++row) {
            const int c = model->record(row - 1).title.compare(model->record(row).title, Qt::CaseInsensitive);
            QVERIFY(c < 0 || (c == 0 && model->record(row - 1).fetchedAt >= model->record(row).fetchedAt));
        }
    }

    // At 800 by 600 every column shows its caption whole and a readable share, the title the most;
    // what does not fit is reached by scrolling sideways, never hidden. A record whose PDF and page
    // said nothing says "未知" where its authors, journal and year would be.
    void smallWindowAndUnknownValues()
    {
        fLibrary* w = openWindow();
        w->resize(800, 600);
        QTRY_COMPARE(w->width(), 800);
        auto* view = control<QTableView>(w, "ListView1");
        QHeaderView* header = view->horizontalHeader();
        const int letter =
            view->fontMetrics().horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) / 26;
        for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(QString::number(column)));
            QVERIFY2(header->sectionSize(column) >= 4 * letter, qPrintable(QString::number(column)));
            if (column != LibraryModel::ColumnTitle)
                QVERIFY(header->sectionSize(LibraryModel::ColumnTitle) > header->sectionSize(column));
        }
        // The last column ends in sight once scrolled to the right (in Chinese, without scrolling).
        const int last = LibraryModel::ColumnCount - 1;
        QVERIFY(header->sectionPosition(last) + header->sectionSize(last) -
                    view->horizontalScrollBar()->maximum() <=
                view->viewport()->width());
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        // While a search of the text shows hits, their snippets take the largest share, the title
        // what is left of its own (a couple of dozen letters then fewer), and all still fit. Columns
        // whose captions are wide keep them whole, and the list scrolls.
        for (const int available : {760, 1200}) {
            QList<int> fixed(LibraryModel::ColumnCount, 0);
            fixed[LibraryModel::ColumnYear] = fixed[LibraryModel::ColumnPages] = 50;
            fixed[LibraryModel::ColumnDownloaded] = 120;
            const QList<int> captions(LibraryModel::ColumnCount, 40);
            const QList<int> plain = LibraryColumnWidths(available, 7, fixed, captions, false);
            const QList<int> found = LibraryColumnWidths(available, 7, fixed, captions, true);
            QCOMPARE(plain[LibraryModel::ColumnFound], 10 * 7);
            QVERIFY(found[LibraryModel::ColumnFound] >= 2 * plain[LibraryModel::ColumnFound]);
            QVERIFY(found[LibraryModel::ColumnTitle] >= 16 * 7);
            for (const QList<int>& widths : {plain, found})
                QVERIFY2(std::accumulate(widths.cbegin(), widths.cend(), 0) <= available,
                         qPrintable(QString::number(available)));
            QList<int> wide = captions;
            wide[LibraryModel::ColumnFound] = 130; // "Found in the text" and its sort mark
            wide[LibraryModel::ColumnDoi] = 100;
            const QList<int> whole = LibraryColumnWidths(available, 7, fixed, wide, false);
            for (int column = 0; column < LibraryModel::ColumnCount; ++column)
                QVERIFY(whole[column] >= wide[column]);
        }

        LibraryModel bare;
        LibraryRecord nothing;
        nothing.title = QStringLiteral("A title alone");
        bare.setRecords({nothing});
        for (int column : {int(LibraryModel::ColumnAuthors), int(LibraryModel::ColumnJournal),
                           int(LibraryModel::ColumnYear)}) {
            QCOMPARE(bare.data(bare.index(0, column), Qt::DisplayRole).toString(), QStringLiteral("未知"));
            QCOMPARE(bare.data(bare.index(0, column), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
        }
    }

    // A snippet cut to its cell keeps the words found in sight: whole words around them, before and
    // after in turn, "…" where text was left out, Chinese cut between its characters; words found
    // wider than the cell keep their start. (Each character one unit wide here.)
    void snippetKeepsTheWordsFoundInSight_data()
    {
        QTest::addColumn<QString>("marked"); // [ ] stand for the marks of the words found
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits whole") << "the [graphene] oxide" << 40 << "the [graphene] oxide";
        QTest::newRow("words around the words found")
            << "Lorem ipsum dolor sit amet, [graphene] oxide membranes were dried in air." << 20
            << "…sit amet, [graphene]…";
        QTest::newRow("Chinese between its characters")
            << "本文研究了供应链[协同优化]的模型与算法" << 10 << "…应链[协同优化]的模…";
        QTest::newRow("words found wider than the cell")
            << "[supercalifragilistic] rest" << 8 << "[superca]…";
        QTest::newRow("no words found: the start") << "alpha beta gamma delta" << 12 << "alpha beta…";
        QTest::newRow("a phrase found cut at its words")
            << "[one] [cerium garnet] end" << 12 << "[one] [cerium]…";
    }
    void snippetKeepsTheWordsFoundInSight()
    {
        QFETCH(QString, marked);
        QFETCH(int, room);
        QFETCH(QString, shown);
        const auto withMarks = [](QString text) {
            return text.replace(QLatin1Char('['), kFoundStart).replace(QLatin1Char(']'), kFoundEnd);
        };
        const auto width = [](const QString& text) {
            return int(text.size() - text.count(kFoundStart) - text.count(kFoundEnd));
        };
        const QString fitted = SnippetInRoom(withMarks(marked), room, width);
        QCOMPARE(fitted, withMarks(shown));
        QVERIFY(width(fitted) <= room);
    }

    // The filter finds records by the text of their PDFs as well, which the window indexes as it opens
    // (these two are the newest, so they come first): the first page that holds every word, with a
    // snippet of it, the words marked; a double-click opens the PDF at that page.
    void findsRecordsByTheirText()
    {
        const QString latin = Test::writeFile(
            folder + QStringLiteral("/membranes.pdf"),
            Test::MakePdf({.pages = 3,
                           .pageTexts = {QStringLiteral("Introduction"), QString(),
                                         QStringLiteral("The graphene oxide membranes were dried.")}}));
        const QString chinese = Test::writeFile(
            folder + QStringLiteral("/供应链.pdf"),
            Test::MakePdf(
                {.pages = 2, .pageTexts = {QStringLiteral("摘要"), QStringLiteral("供应链协同优化的模型")}}));
        {
            LibraryStore store;
            QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
            for (const QString& file : {latin, chinese}) {
                LibraryRecord r;
                r.key = QStringLiteral("url:") + file;
                r.title = QFileInfo(file).completeBaseName();
                r.filePath = file;
                r.fetchedAt = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
                store.add(r);
            }
            QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(20'000)));
            store.close(milliseconds(10'000));
        }
        RecordingShell shell;
        fLibrary* w = openWindow();
        auto* view = control<QTableView>(w, "ListView1");
        auto* box = control<QLineEdit>(w, "Text1");
        const auto found = [w](const QString& file) -> QString {
            if (w->searching()) return {};
            for (int row = 0; row < w->model()->rowCount(); ++row)
                if (w->model()->record(row).filePath == file)
                    return w->model()->index(row, LibraryModel::ColumnFound).data().toString();
            return {};
        };
        // While PDFs are still to be read (these two, and the other records' files, which are not
        // there), the count says how many, fewer as they are read.
        auto* count = control<QLabel>(w, "Label1");
        const auto toCome = [count] {
            static const QRegularExpression number(QStringLiteral("全文索引中，还有(\\d+)篇"));
            return number.match(count->text()).captured(1).toInt();
        };
        const int atFirst = toCome();
        QVERIFY2(atFirst >= 2, qPrintable(count->text()));
        box->setText(QStringLiteral("MEMBRANES graphene"));
        QTRY_VERIFY_WITH_TIMEOUT(
            found(latin).startsWith(QStringLiteral("第3页：The graphene oxide membranes")), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(toCome() <= atFirst - 2, 20'000);
        QCOMPARE(w->model()->rowCount(), 1);
        const QModelIndex cell = w->model()->index(0, LibraryModel::ColumnFound);
        QVERIFY(cell.data(LibraryModel::MarkedSnippetRole)
                    .toString()
                    .contains(kFoundStart + QStringLiteral("graphene") + kFoundEnd));
        QVERIFY(SnippetHtml(cell.data(LibraryModel::MarkedSnippetRole).toString())
                    .contains(QStringLiteral(">graphene</b>")));
        view->scrollTo(cell);
        QVERIFY(!view->grab().isNull()); // the snippet is drawn by its delegate
        const QPoint at = view->visualRect(w->model()->index(0, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(shell.calls, QStringList{QStringLiteral("openPdfAtPage 3 ") + latin});

        box->setText(QStringLiteral("协同优化"));
        QTRY_VERIFY_WITH_TIMEOUT(found(chinese).startsWith(QStringLiteral("第2页：供应链协同优化")), 60'000);
        // Typed key by key, while searches run: what is shown answers the box's last text.
        box->clear();
        QTest::keyClicks(box, QStringLiteral("dried oxide"));
        QTRY_VERIFY_WITH_TIMEOUT(found(latin).startsWith(QStringLiteral("第3页：")), 20'000);
        QVERIFY(w->model()
                    ->index(0, LibraryModel::ColumnFound)
                    .data(LibraryModel::MarkedSnippetRole)
                    .toString()
                    .contains(kFoundStart + QStringLiteral("oxide") + kFoundEnd));
        QCOMPARE(w->model()->rowCount(), 1);
        box->setText(QStringLiteral("\"membranes graphene\""));
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 10'000);
        QCOMPARE(w->model()->rowCount(), 0);

        // The other tests know the library without these two.
        delete w;
        LibraryStore store;
        QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
        QSignalSpy removed(&store, &LibraryStore::removed);
        store.remove({QStringLiteral("url:") + latin, QStringLiteral("url:") + chinese});
        QVERIFY(removed.wait(10'000));
    }

    // The download window indexes too, through a library of its own: a record its indexer reads while
    // this window is open (one this window's indexer let be, as it was being read) is counted and
    // searched here as it comes in.
    void textIndexedByAnotherWindowIsHeard()
    {
        // The library's other records are read already, as a window open long enough reads them.
        QVERIFY(Test::alterDatabase(
            libraryPath, {QStringLiteral("UPDATE articles SET text_state = 2 WHERE text_state = 0")}));
        // The PDF helper holds on its text while the ".hold" file is there.
        const QString file =
            Test::writeFile(folder + QStringLiteral("/garnet-hold-here.pdf"),
                            Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("ytterbium garnet")}}));
        const QString hold = Test::writeFile(file + QStringLiteral(".hold"), "");
        const auto released = qScopeGuard([hold] { QFile::remove(hold); });
        LibraryStore other;
        QCOMPARE(other.open(libraryPath), LibraryStore::Opened::Ready);
        LibraryRecord r;
        r.key = QStringLiteral("url:") + file;
        r.title = QStringLiteral("garnet");
        r.filePath = file;
        r.fetchedAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
        other.add(r);
        QVERIFY(Test::serveUntil([&] { return other.pendingWrites() == 0; }, milliseconds(20'000)));
        TextIndexer reading(&other, {});
        reading.start(); // takes the record at once, and waits on the helper

        fLibrary* w = openWindow();
        auto* count = control<QLabel>(w, "Label1");
        QTRY_VERIFY_WITH_TIMEOUT(!w->indexer()->running(), 20'000);
        QVERIFY2(count->text().contains(QStringLiteral("全文索引中，还有1篇")), qPrintable(count->text()));
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("ytterbium"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 20'000);
        QCOMPARE(w->model()->rowCount(), 0);

        QVERIFY(QFile::remove(hold));
        QTRY_COMPARE_WITH_TIMEOUT(reading.indexed(), 1, 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching() && w->model()->rowCount() == 1, 30'000);
        QCOMPARE(w->model()->record(0).key, r.key);
        QVERIFY2(!count->text().contains(QStringLiteral("全文索引中")), qPrintable(count->text()));

        delete w;
        QSignalSpy removed(&other, &LibraryStore::removed);
        other.remove({r.key});
        QVERIFY(removed.wait(10'000));
    }

    // Indexing news that comes faster than a search answers (a long library read in the background,
    // a short Chinese term that scans every page) does not hold the hits back: those of what the box
    // says are shown as soon as a search of it ends, not once the news stops; typed on, the box's
    // newest text is shown in its turn. When the news stops, the searching ends.
    void hitsShowWhileIndexingNewsKeepsComing()
    {
        const int i = 7;
        {
            LibraryStore store;
            QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
            QSignalSpy written(&store, &LibraryStore::textWritten);
            store.writeText({keyOf(i), files[i], store.find(keyOf(i)).value_or(LibraryRecord{}).sha256},
                            {{4, QStringLiteral("lutetium garnet, then cerium garnet")}}, true);
            QVERIFY(written.wait(10'000));
            QVERIFY(written[0][1].toBool());
            store.close(milliseconds(10'000));
        }
        // News asks the search again at once here, and comes at every turn of the event loop: each
        // search ends with more come in meanwhile.
        Timing::current().textNewsSearch = milliseconds(0);
        const auto restored = qScopeGuard([] { Timing::reset(); });
        fLibrary* w = openWindow();
        QTimer news;
        news.setInterval(0);
        connect(&news, &QTimer::timeout,
                [] { emit TextIndexNews::shared().recordIndexed(QStringLiteral("x"), true); });
        news.start();
        const auto shows = [w](const QString& page) {
            return w->model()->rowCount() == 1 && w->model()->record(0).key == keyOf(i) &&
                   w->model()->index(0, LibraryModel::ColumnFound).data().toString().startsWith(page);
        };
        auto* box = control<QLineEdit>(w, "Text1");
        box->setText(QStringLiteral("lutetium"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("第4页：")), 20'000);
        box->setText(QStringLiteral("cerium garnet"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("第4页：")) &&
                                     w->model()
                                         ->index(0, LibraryModel::ColumnFound)
                                         .data(LibraryModel::MarkedSnippetRole)
                                         .toString()
                                         .contains(kFoundStart + QStringLiteral("cerium garnet") + kFoundEnd),
                                 20'000);
        news.stop();
        // As the program has it, news asks the search again once in a while, not at each record: a
        // library indexed in the background does not keep a core searching. (The search the last
        // news asked for ends first.)
        Timing::current().textNewsSearch = milliseconds(3'600'000);
        QTest::qWait(50);
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 20'000);
        QVERIFY(shows(QStringLiteral("第4页：")));
        for (int n = 0; n < 3; ++n) {
            emit TextIndexNews::shared().recordIndexed(QStringLiteral("x"), true);
            QCoreApplication::processEvents();
            QVERIFY(!w->searching());
        }
    }

    // A PDF's words over a cell (its snippet, its title) show as they are written: a tooltip that
    // holds what looks like markup is not read as markup.
    void tooltipsShowTextAsWritten()
    {
        LibraryModel model;
        LibraryRecord r;
        r.key = QStringLiteral("k");
        r.title = QStringLiteral("<img src=\"x.png\"> <b>Title</b>");
        r.filePath = folder + QStringLiteral("/<h1>a.pdf");
        model.setRecords({r});
        model.setTextHits({TextHit{r.key, 2,
                                   kFoundStart + QStringLiteral("see") + kFoundEnd +
                                       QStringLiteral(" <b>bold</b> &lt; x")}});
        QCOMPARE(model.rowCount(), 1);
        const auto shown = [](const QString& tip) {
            return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
        };
        QCOMPARE(shown(model.index(0, LibraryModel::ColumnTitle).data(Qt::ToolTipRole).toString()), r.title);
        QCOMPARE(shown(model.index(0, LibraryModel::ColumnFile).data(Qt::ToolTipRole).toString()),
                 r.filePath);
        QCOMPARE(shown(model.index(0, LibraryModel::ColumnFound).data(Qt::ToolTipRole).toString()),
                 model.index(0, LibraryModel::ColumnFound).data().toString());
        QVERIFY(model.index(0, LibraryModel::ColumnFound)
                    .data()
                    .toString()
                    .endsWith(QStringLiteral("see <b>bold</b> &lt; x")));
    }

    // More text indexed asks the search again while the researcher looks at its hits: a hit
    // selected stays selected as others come in before it, and a row no longer found leaves the
    // selection without taking another's place.
    void aSelectionOutlivesNewHits()
    {
        LibraryModel model;
        QList<LibraryRecord> records;
        for (const char* key : {"a", "b", "c"}) {
            LibraryRecord r;
            r.key = QString::fromLatin1(key);
            r.title = QStringLiteral("Title ") + r.key;
            r.filePath = folder + QStringLiteral("/%1.pdf").arg(r.key);
            records.append(r);
        }
        model.setRecords(records);
        model.setFilter(QStringLiteral("zeolite"));
        model.setTextHits({TextHit{QStringLiteral("b"), 4, QStringLiteral("zeolite")}});
        QCOMPARE(model.rowCount(), 1);
        QItemSelectionModel selection(&model);
        selection.select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const auto selectedKeys = [&] {
            QStringList keys;
            for (const QModelIndex& index : selection.selectedRows())
                keys.append(model.record(index.row()).key);
            return keys;
        };
        model.setTextHits({TextHit{QStringLiteral("a"), 1, QStringLiteral("zeolite")},
                           TextHit{QStringLiteral("b"), 4, QStringLiteral("zeolite")},
                           TextHit{QStringLiteral("c"), 2, QStringLiteral("zeolite")}});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(selectedKeys(), QStringList{QStringLiteral("b")});
        model.setTextHits({TextHit{QStringLiteral("a"), 1, QStringLiteral("zeolite")}});
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(selectedKeys().isEmpty());
    }

    // Double-click opens the PDF; the folder command shows it selected (the folder alone once the
    // file has gone); without a selection each command says to choose.
    void openAndShowInFolder()
    {
        RecordingShell shell;
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        auto* view = control<QTableView>(w, "ListView1");
        const int row = showRecord(w, 11);
        view->scrollTo(view->model()->index(row, 0));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(shell.calls, QStringList{QStringLiteral("openFile ") + files[11]});
        control<QPushButton>(w, "Command2")->click();
        QCOMPARE(shell.calls.value(1), QStringLiteral("showInFolder ") + files[11]);
        QVERIFY(QFile::remove(files[11]));
        control<QPushButton>(w, "Command2")->click();
        QCOMPARE(shell.calls.value(2), QStringLiteral("openFolder ") + folder);
        control<QPushButton>(w, "Command1")->click();
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("文件不存在！")});
        Test::writeFile(files[11], "%PDF-1.4\n%%EOF\n");

        prompts.clear();
        view->clearSelection();
        for (const char* command : {"Command1", "Command2", "Command5"})
            control<QPushButton>(w, command)->click();
        QCOMPARE(prompts.messages(), QStringList(3, QStringLiteral("请先在列表中选中文献。")));
        QCOMPARE(shell.calls.size(), 3);
    }

    // The selected records, and only they, go into the file asked for, with what their PDFs say; with
    // none selected, those the filter shows. The dialog proposes the first one's title, or the
    // library's name, with the date; the window says where the file went.
    void exportTheSelection()
    {
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("müller"));
        select(w, {0, 2});
        const QString first = w->model()->record(0).key;
        const QString ris = folder + QStringLiteral("/selected.ris");
        const QString bib = folder + QStringLiteral("/selected.bib");
        prompts.answerText(ris);
        control<QPushButton>(w, "Command3")->click();
        prompts.answerText(bib);
        control<QPushButton>(w, "Command4")->click();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const auto proposed = [&](int record) {
            return QFileInfo(prompts.records()[record].start).fileName();
        };
        QCOMPARE(prompts.records().size(), 4);
        QCOMPARE(prompts.records()[0].text, QStringLiteral("导出RIS"));
        QCOMPARE(proposed(0), w->model()->record(0).title + QLatin1Char(' ') + today + ".ris");
        QVERIFY(proposed(2).endsWith(today + ".bib"));
        QCOMPARE(prompts.messages(),
                 (QStringList{QStringLiteral("已导出2条文献到：") + QDir::toNativeSeparators(ris),
                              QStringLiteral("已导出2条文献到：") + QDir::toNativeSeparators(bib)}));
        QCOMPARE(prompts.records()[1].icon, PromptIcon::Information);

        const QString risText = QString::fromUtf8(Test::readFile(ris));
        QCOMPARE(risText.count(QStringLiteral("TY  - JOUR")), 2);
        QCOMPARE(risText.count(QStringLiteral("AU  - Ann Müller\r\nAU  - 王小明\r\n")), 2);
        QVERIFY(risText.contains(QStringLiteral("DO  - ") + first.mid(4)));
        const QString bibText = QString::fromUtf8(Test::readFile(bib));
        QCOMPARE(bibText.count(QStringLiteral("@article{")), 2);
        QVERIFY(bibText.contains(QStringLiteral("author = {Ann Müller and 王小明}")));
        QVERIFY(bibText.contains(QStringLiteral("journal = {Cell Reports}")));

        // CSL-JSON, for Zotero, Mendeley and pandoc: the same two, their names whole.
        prompts.clear();
        const QString json = folder + QStringLiteral("/selected.json");
        prompts.answerText(json);
        control<QPushButton>(w, "Command7")->click();
        QCOMPARE(control<QPushButton>(w, "Command7")->text(), QStringLiteral("导出CSL-JSON..."));
        QCOMPARE(prompts.records()[0].text, QStringLiteral("导出CSL-JSON"));
        QVERIFY(proposed(0).endsWith(today + ".json"));
        const QJsonArray items = QJsonDocument::fromJson(Test::readFile(json)).array();
        QCOMPARE(items.size(), 2);
        for (const QJsonValue& item : items) {
            QCOMPARE(item[QLatin1String("container-title")].toString(), QStringLiteral("Cell Reports"));
            QCOMPARE(QJsonDocument(item[QLatin1String("author")].toArray()).toJson(QJsonDocument::Compact),
                     QByteArray(R"([{"literal":"Ann Müller"},{"literal":"王小明"}])"));
        }
        QCOMPARE(items[0][QLatin1String("DOI")].toString(), first.mid(4));

        // With none selected, every article the filter shows; with none shown, it is said.
        control<QTableView>(w, "ListView1")->clearSelection();
        prompts.clear();
        prompts.answerText(ris);
        control<QPushButton>(w, "Command3")->click();
        QCOMPARE(QString::fromUtf8(Test::readFile(ris)).count(QStringLiteral("TY  - JOUR")), kRecords / 10);
        QCOMPARE(proposed(0), QStringLiteral("已下载文献库 ") + today + ".ris");
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("nothing like it"));
        control<QPushButton>(w, "Command4")->click();
        QCOMPARE(
            prompts.messages(),
            (QStringList{
                QStringLiteral("已导出%1条文献到：%2").arg(kRecords / 10).arg(QDir::toNativeSeparators(ris)),
                QStringLiteral("列表中没有可导出的文献。")}));
        QCOMPARE(prompts.records().size(), 3); // no second save dialog

        // A name typed without its extension takes it; the file of that name, when there is one, is
        // replaced only once the user said so (the dialog asked about the name typed).
        control<QLineEdit>(w, "Text1")->clear();
        const QByteArray before = Test::readFile(ris);
        for (const PromptAnswer answer : {PromptAnswer::Dismissed, PromptAnswer::No, PromptAnswer::Yes}) {
            prompts.clear();
            prompts.answerText(folder + QStringLiteral("/selected"));
            prompts.answer(answer);
            control<QPushButton>(w, "Command3")->click();
            QCOMPARE(prompts.records().size(), answer == PromptAnswer::Yes ? 3 : 2);
            QCOMPARE(prompts.records()[1].text,
                     QStringLiteral("%1 已存在，要替换吗？").arg(QDir::toNativeSeparators(ris)));
            QCOMPARE(Test::readFile(ris) == before, answer != PromptAnswer::Yes);
        }
    }

    // A record forgotten leaves the list and the library, never its file; a No forgets nothing.
    void forgetARecord()
    {
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        const int row = showRecord(w, 20);
        select(w, {row});
        prompts.answer(PromptAnswer::No);
        control<QPushButton>(w, "Command5")->click();
        QCOMPARE(prompts.records()[0].text,
                 QStringLiteral("要从文献库中删除选中的1条记录吗？文件不会被删除。"));
        QCOMPARE(w->model()->recordCount(), kRecords);

        prompts.answer(PromptAnswer::Yes);
        control<QPushButton>(w, "Command5")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->recordCount(), kRecords - 1, 20'000);
        QVERIFY(QFileInfo::exists(files[20]));
        w->close();

        fLibrary* again = openWindow();
        QCOMPARE(again->model()->recordCount(), kRecords - 1);
        QCOMPARE(showRecord(again, 20), -1);
    }

    // What "删除记录" forgets is fixed when it is asked: a forgetting asked before, whose answer lands
    // while the question is up and moves the rows, does not turn it onto another record.
    void forgetsTheRecordAskedAbout()
    {
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        const int records = w->model()->recordCount();
        const auto rowOf = [w](int i) {
            for (int row = 0; row < w->model()->rowCount(); ++row)
                if (w->model()->record(row).key == keyOf(i)) return row;
            return -1;
        };
        // Newest first: record 300 lies above record 100.
        QVERIFY(rowOf(300) < rowOf(100));
        select(w, {rowOf(300)});
        prompts.answer(PromptAnswer::Yes);
        control<QPushButton>(w, "Command5")->click();
        QCOMPARE(w->model()->recordCount(), records); // its answer comes from the library's thread
        select(w, {rowOf(100)});
        prompts.answerLater(PromptAnswer::Yes, [&] {
            Test::serveUntil([&] { return w->model()->recordCount() == records - 1; }, milliseconds(30'000));
        });
        control<QPushButton>(w, "Command5")->click();
        QCOMPARE(prompts.records().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->recordCount(), records - 2, 20'000);
        QCOMPARE(rowOf(300), -1);
        QCOMPARE(rowOf(100), -1);
        QVERIFY(rowOf(99) >= 0);
        QVERIFY(rowOf(101) >= 0);
        w->close();

        fLibrary* again = openWindow();
        QCOMPARE(again->model()->recordCount(), records - 2);
        QVERIFY(QFileInfo::exists(files[99]) && QFileInfo::exists(files[100]));
    }

    // "导入PDF..." brings in a folder's PDFs where they lie: with what they say and the DOI their first
    // page states; one whose DOI the library has, or an earlier file of the folder had, is not added
    // again; a PDF that cannot be read and a
    // file that is no PDF are counted and said. Their pages are indexed after them, the last page of a
    // long one too. Files dropped onto the window come in the same way.
    void importsPdfsAlreadyOnDisk()
    {
        const QString from = Test::freshFolder(QStringLiteral("已有的 PDF"));
        QDir().mkpath(from + QStringLiteral("/sub"));
        const auto pdf = [](const QString& firstPage) {
            return Test::MakePdf(
                {.pages = 2, .pageTexts = {firstPage, QStringLiteral("perovskite solar cells")}});
        };
        const QString stated = Test::writeFile(from + QStringLiteral("/stated.pdf"),
                                               pdf(QStringLiteral("Received 2020. DOI: 10.5555/Imported.1")));
        Test::writeFile(from + QStringLiteral("/known.pdf"), pdf(QStringLiteral("doi:10.5555/LIB.5")));
        Test::writeFile(from + QStringLiteral("/sub/stated again.pdf"),
                        pdf(QStringLiteral("https://doi.org/10.5555/imported.1")));
        QStringList manual(150);
        manual[0] = QStringLiteral("no identifier");
        manual[1] = QStringLiteral("perovskite solar cells");
        manual[149] = QStringLiteral("lanthanide contraction");
        const QString plain = Test::writeFile(from + QStringLiteral("/sub/plain.pdf"),
                                              Test::MakePdf({.pages = 150, .pageTexts = manual}));
        const QString locked =
            Test::writeFile(from + QStringLiteral("/sub/locked.pdf"), Test::MakePdf({.locked = true}));
        Test::writeFile(from + QStringLiteral("/broken.pdf"), "%PDF-1.4\nnot a document at all\n");
        Test::writeFile(from + QStringLiteral("/notes.txt"), "a note");
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        const int before = w->model()->recordCount();
        prompts.answerText(from);
        control<QPushButton>(w, "Command9")->click();
        QVERIFY(w->importing());
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 3, 2, 0, 1, 1, 2)});
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->recordCount(), before + 3, 30'000);
        QVERIFY(!control<QProgressBar>(w, "ProgressBar1")->isVisible());
        const auto recordOf = [w](const QString& file) {
            for (int row = 0; row < w->model()->rowCount(); ++row)
                if (w->model()->record(row).filePath == file) return w->model()->record(row);
            return LibraryRecord{};
        };
        QCOMPARE(recordOf(stated).key, QStringLiteral("doi:10.5555/imported.1"));
        QCOMPARE(recordOf(stated).doi, QStringLiteral("10.5555/Imported.1"));
        QCOMPARE(recordOf(plain).title, QStringLiteral("plain"));
        QCOMPARE(recordOf(locked).key, LibraryKey({}, QUrl::fromLocalFile(locked).toString()));
        QVERIFY(QFileInfo::exists(stated)); // where it lay, not copied
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("perovskite"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching() && w->model()->rowCount() == 2, 30'000);
        control<QLineEdit>(w, "Text1")->setText(QStringLiteral("lanthanide"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->searching() && w->model()->rowCount() == 1 &&
                                     w->model()->record(0).filePath == plain &&
                                     w->model()
                                         ->index(0, LibraryModel::ColumnFound)
                                         .data()
                                         .toString()
                                         .startsWith(QStringLiteral("第150页：lanthanide")),
                                 60'000);
        control<QLineEdit>(w, "Text1")->clear();

        // Dropped: a new file, and the folder again, whose PDFs are all there already.
        const QString dropped =
            Test::writeFile(folder + QStringLiteral("/dropped.pdf"), pdf(QStringLiteral("10.5555/dropped")));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(from)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QVERIFY(enter.isAccepted());
        prompts.clear();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QVERIFY(w->importing());
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 1, 5, 0, 1, 1)});
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->recordCount(), before + 4, 30'000);
    }

    // A file that cannot be read is counted as such, not as one that is no PDF nor as a PDF that
    // cannot be read: one gone between the walk of its folder and its turn, one gone while the PDF
    // helper looked at it, one its owner may not read.
    void filesThatCannotBeReadAreSaidSo()
    {
        const QString from = Test::freshFolder(QStringLiteral("cannot be read"));
        const auto pdf = [] { return Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("yttrium")}}); };
        // The helper holds on the first while its ".hold" file is there: it goes meanwhile, and so do
        // the others (the ".hold" file too, itself one of the folder's files). The first was handed
        // to the helper open, so it is read as it was (no DOI on it: filed by its file); the other two
        // cannot be opened.
        const QString held = Test::writeFile(from + QStringLiteral("/a-hold-here.pdf"), pdf());
        const QString hold = Test::writeFile(from + QStringLiteral("/a-hold-here.pdf.hold"), "");
        const QString gone = Test::writeFile(from + QStringLiteral("/b-gone.pdf"), pdf());
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        prompts.answerText(from);
        control<QPushButton>(w, "Command9")->click();
        auto* label = control<QLabel>(w, "Label1");
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("正在导入PDF：1/3"), 30'000);
        QVERIFY(QFile::remove(held));
        QVERIFY(QFile::remove(gone));
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 1, 0, 2, 0, 0, 1)});

        if (geteuid() == 0) QSKIP("running as root, which reads a file whatever its permissions say");
        const QString other = Test::freshFolder(QStringLiteral("not permitted"));
        const QString secret = Test::writeFile(other + QStringLiteral("/secret.pdf"), pdf());
        QVERIFY(QFile::setPermissions(secret, QFileDevice::Permissions()));
        const auto permitted = qScopeGuard(
            [secret] { QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        prompts.clear();
        prompts.answerText(other);
        control<QPushButton>(w, "Command9")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 0, 0, 1, 0, 0)});

        // A subfolder it may not read: its files cannot be counted, the folder is.
        const QString shut = other + QStringLiteral("/shut");
        QVERIFY(QDir().mkpath(shut));
        Test::writeFile(shut + QStringLiteral("/inside.pdf"), pdf());
        QVERIFY(QFile::setPermissions(shut, QFileDevice::Permissions()));
        const auto opened = qScopeGuard([shut] {
            QFile::setPermissions(shut, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        prompts.clear();
        prompts.answerText(other);
        control<QPushButton>(w, "Command9")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 0, 0, 1, 0, 0) +
                                                 QStringLiteral("无法读取的文件夹1个，其中的文件没有导入。")});
    }

    // A folder of many PDFs shows how far it has come and can be cancelled: what came by then stays.
    void aLongImportCanBeCancelled()
    {
        const QString from = Test::freshFolder(QStringLiteral("many"));
        for (int i = 0; i < 40; ++i)
            Test::writeFile(from + QStringLiteral("/%1.pdf").arg(i, 2, 10, QLatin1Char('0')),
                            Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("page %1").arg(i)}}));
        // The helper never ends on this one (sorted after 19.pdf): the import waits there until it is
        // cancelled.
        Test::writeFile(from + QStringLiteral("/20-stall-here.pdf"), Test::MakePdf({.pages = 1}));
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        const int before = w->model()->recordCount();
        QVERIFY(importUntil(w, prompts, from, 20));
        auto* progress = control<QProgressBar>(w, "ProgressBar1");
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->maximum(), 41);
        QVERIFY(control<QPushButton>(w, "Command8")->isVisible());
        control<QPushButton>(w, "Command8")->click();
        QVERIFY(!w->importing());
        QCOMPARE(prompts.messages(),
                 QStringList{importSaid(QStringLiteral("导入已取消。"), 20, 0, 0, 0, 0, 20)});
        QVERIFY(!progress->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->recordCount(), before + 20, 30'000);
    }

    // Files that are no PDF take no time each, but thousands of them are a long import too: the
    // window serves its events between two files, so a cancel clicked meanwhile is heard at once.
    void anImportOfFilesThatAreNoPdfCanBeCancelled()
    {
        const QString from = Test::freshFolder(QStringLiteral("no PDFs"));
        for (int i = 0; i < 300; ++i)
            Test::writeFile(from + QStringLiteral("/%1.txt").arg(i, 3, 10, QLatin1Char('0')), "a note");
        const Timing timing = Timing::current();
        const auto restore = qScopeGuard([timing] { Timing::current() = timing; });
        Timing::current().stepSlice = milliseconds(0); // the window's turn after every file
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        auto* progress = control<QProgressBar>(w, "ProgressBar1");
        auto* cancel = control<QPushButton>(w, "Command8");
        // Clicked as a user clicks: an event, served when the window serves its events.
        connect(progress, &QProgressBar::valueChanged, cancel, [cancel](int value) {
            if (value == 5) QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        });
        prompts.answerText(from);
        control<QPushButton>(w, "Command9")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->importing(), 60'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入已取消。"), 0, 0, 0, 6, 0)});
        QVERIFY(!progress->isVisible());
    }

    // The window closed while an import waits on a PDF: the import ends with it, what came by then
    // stays, and the next window imports again.
    void closedMidImport()
    {
        const QString from = Test::freshFolder(QStringLiteral("closed mid-import"));
        Test::writeFile(from + QStringLiteral("/a.pdf"),
                        Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("zirconia first")}}));
        Test::writeFile(from + QStringLiteral("/b-stall-here.pdf"), Test::MakePdf({.pages = 1}));
        ScriptedPrompts prompts;
        fLibrary* w = openWindow();
        const int before = w->model()->recordCount();
        QVERIFY(importUntil(w, prompts, from, 1));
        QPointer<fLibrary> closing = w;
        w->close();
        delete closing.data();
        QVERIFY(!closing);
        prompts.clear();
        fLibrary* again = openWindow();
        QTRY_COMPARE_WITH_TIMEOUT(again->model()->recordCount(), before + 1, 30'000);
        const QString other = Test::freshFolder(QStringLiteral("after the close"));
        Test::writeFile(other + QStringLiteral("/c.pdf"),
                        Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("zirconia again")}}));
        prompts.answerText(other);
        control<QPushButton>(again, "Command9")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!again->importing(), 90'000);
        QCOMPARE(prompts.messages(), QStringList{importSaid(QStringLiteral("导入完成："), 1, 0, 0, 0, 0, 1)});
        control<QLineEdit>(again, "Text1")->setText(QStringLiteral("zirconia"));
        QTRY_VERIFY_WITH_TIMEOUT(!again->searching() && again->model()->rowCount() == 2, 30'000);
        delete again;
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::LibraryWindowTest)
#include "tst_librarywindow.moc"
