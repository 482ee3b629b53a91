// The library of fetched articles in the download window: a damaged library is set aside without
// stopping the run, method two records and skips as method one does, a file changed since is fetched
// again, and the settings dialog's check box turns the skipping off.

#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fOption.h"
#include "download/FetchedLibrary.h"
#include "download/fFileDownload.h"
#include "library/LibraryModel.h"
#include "library/fLibrary.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/PdfFiles.h"
#include "support/RawDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QScopeGuard>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

class LibraryTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString libraryPath;

    // A window that fetches the paths into folder with the method and ends when the run has.
    QList<DownloadItem> fetch(const QStringList& paths, const QString& folder, fFileDownload* w)
    {
        QList<DownloadItem> rows;
        for (const QString& path : paths) {
            const QString name = path.section(QLatin1Char('/'), -1).remove(QStringLiteral(".pdf"));
            w->AddDownloadItem(server.url(path), name, QStringLiteral("pdf"), folder + QLatin1Char('/'),
                               QString(), QStringLiteral("Title of ") + path);
            rows.append(w->item(w->list()->count() - 1));
        }
        w->StartDownloads();
        Test::serveUntil(
            [&] {
                return w->检测是否下载列表完毕() && !w->DownloadBusy() &&
                       !control<QTimer>(w, "Timer_Down")->isActive();
            },
            milliseconds(20'000));
        return rows;
    }

    int requestsFor(const QStringList& paths) const
    {
        int count = 0;
        for (const QString& path : paths)
            count += int(server.requestsFor(path).size());
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        for (int i = 1; i <= 3; ++i)
            server.route(QStringLiteral("/doi/pdf/10.5555/lib.%1").arg(i), Route::pdf(3000 + i));
        server.route(QStringLiteral("/plain/4.pdf"), Route::pdf(4004));
        server.route(QStringLiteral("/doi/pdf/10.5555/later.1"), Route::pdf(5005));
        server.route(QStringLiteral("/doi/pdf/10.5555/held.1"), Route::pdf(6006));
        const auto pdfRoute = [](const QByteArray& body) {
            Route r;
            r.body = body;
            r.headers = {{"Content-Type", "application/pdf"}};
            return r;
        };
        server.route(
            QStringLiteral("/doi/pdf/10.5555/xmp.1"),
            pdfRoute(Test::MakePdf(
                {2,
                 Test::XmpPacket("<dc:creator><rdf:Seq><rdf:li>Ann Author</rdf:li><rdf:li>王小明</rdf:li>"
                                 "</rdf:Seq></dc:creator><prism:publicationName>Journal of Tests"
                                 "</prism:publicationName><prism:volume>7</prism:volume>"
                                 "<prism:startingPage>12</prism:startingPage><prism:endingPage>34"
                                 "</prism:endingPage><prism:coverDate>2019-05</prism:coverDate>"
                                 "<prism:doi>10.5555/xmp.1</prism:doi>"),
                 {},
                 true})));
        server.route(QStringLiteral("/plain/info.pdf"),
                     pdfRoute(Test::MakePdf({1,
                                             {},
                                             "/Title (Info title) /Author (Carl Info; Dora Info) /Subject "
                                             "(doi:10.5555/from.subject)",
                                             true})));
        server.route(QStringLiteral("/plain/refused.pdf"),
                     pdfRoute("%PDF-1.4\n" + QByteArray(3000, 'x') + "\n%%EOF\n"));
        // A PDF that crashes the reader (the helper's own switch stands in for a fault in Poppler).
        server.route(QStringLiteral("/plain/crash-here.pdf"),
                     pdfRoute(Test::MakePdf({.info = "/Title (Never read)"})));
        qputenv("LUNOVEX_PDF_HELPER_CRASH_ON", "crash-here");
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        libraryPath = ListKeeper::keptListPath(kLibraryFile);
        LibraryStore::setEnabled(true);
    }
    void init()
    {
        ResetGlobals();
        // Each case begins with no library: the program's is closed (its writes done) first.
        CloseProgramLibrary();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(libraryPath + QLatin1String(suffix));
    }

    void damagedLibraryIsSetAsideAndTheRunGoesOn()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        QDir().mkpath(QFileInfo(libraryPath).path());
        Test::writeFile(libraryPath, QByteArray(4096, '\x7f'));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/lib.1")};

        auto* w = new fFileDownload;
        QCOMPARE(prompts.records().size(), 1);
        const QString message = prompts.messages().value(0);
        QVERIFY2(message.startsWith(QStringLiteral("已下载文献的记录已损坏，未能读取，文件已移到：") +
                                    libraryPath + QStringLiteral(".damaged-")),
                 qPrintable(message));
        QCOMPARE(prompts.records()[0].icon, PromptIcon::Exclamation);
        const QString aside =
            message.section(QStringLiteral("文件已移到："), 1).section(QStringLiteral("。"), 0, 0);
        QCOMPARE(Test::readFile(aside), QByteArray(4096, '\x7f'));

        const DownloadItem row = fetch(paths, Test::freshFolder(QStringLiteral("a")), w).first();
        QCOMPARE(row.state(), Finished);
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        w->close();

        // The new library holds what the run fetched.
        prompts.clear();
        w = new fFileDownload;
        QVERIFY(prompts.messages().isEmpty());
        const DownloadItem again = fetch(paths, Test::freshFolder(QStringLiteral("b")), w).first();
        QCOMPARE(again.ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(requestsFor(paths), 1);
        w->close();
    }

    // A library another program holds whole as the window opens cannot be opened then: the status bar
    // says so, and a record that comes once it is free again is written, not let go for the session.
    void aLibraryHeldAtTheOpenIsAskedAgainForARecord()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/held.1")};
        QVERIFY(ProgramLibrary()->isOpen()); // a library there, in its usual mode
        CloseProgramLibrary();
        std::optional<Test::RawDatabase> other;
        other.emplace(libraryPath);
        std::optional<QSqlQuery> holding;
        holding.emplace(other->db());
        QVERIFY(holding->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(holding->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(holding->exec(QStringLiteral("UPDATE articles SET title = title")));

        auto* w = new fFileDownload;
        auto* state = control<QLabel>(w, "LibraryState");
        QVERIFY(!ProgramLibrary()->isOpen());
        QVERIFY(!state->isHidden());
        QCOMPARE(state->text(), QStringLiteral("文献库暂时无法打开（可能正被其他程序使用，或磁盘拒绝读写）。"));

        QVERIFY(holding->exec(QStringLiteral("COMMIT")));
        holding.reset();
        other.reset();
        const DownloadItem row = fetch(paths, Test::freshFolder(QStringLiteral("held")), w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QVERIFY(ProgramLibrary()->isOpen());
        QVERIFY(state->isHidden());
        w->close();
        CloseProgramLibrary();
        LibraryStore store;
        QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
        QVERIFY(store.find(LibraryKeyOf(row)));
    }

    // A library a later version of the program wrote (a schema newer than this one knows) is left as
    // it is: the download window says it cannot be used, and its run neither skips nor records; the
    // library window says it cannot be opened. Not a byte of the file changes, nothing is set aside.
    void aLaterVersionsLibraryIsLeftAsItIs()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/later.1")};
        const auto setAside = [this] {
            return QDir(QFileInfo(libraryPath).path()).entryList({QStringLiteral("*.damaged-*")}).size();
        };
        const qsizetype asideBefore = setAside();
        auto* w = new fFileDownload;
        fetch(paths, Test::freshFolder(QStringLiteral("later-1")), w);
        w->close();
        CloseProgramLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(libraryPath + QStringLiteral("-wal")),
                                 20'000); // written whole
        QVERIFY(Test::alterDatabase(
            libraryPath, {QStringLiteral("ALTER TABLE articles ADD COLUMN rating INTEGER NOT NULL DEFAULT 0"),
                          QStringLiteral("PRAGMA user_version = 99")}));
        const QByteArray before = Test::readFile(libraryPath);

        prompts.clear();
        w = new fFileDownload;
        QCOMPARE(
            prompts.messages(),
            QStringList{QStringLiteral("文献库由更新的版本创建，本版本无法使用：以前下载过的文献不会被跳过，"
                                       "新下载的文献也不会被记录。请使用更新的版本。")});
        const int asked = requestsFor(paths);
        const DownloadItem row = fetch(paths, Test::freshFolder(QStringLiteral("later-2")), w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), asked + 1);
        w->close();

        {
            fLibrary window;
            QCOMPARE(control<QLabel>(&window, "Label1")->text(),
                     QStringLiteral("文献库由更新的版本创建，本版本无法打开。"));
            QCOMPARE(window.model()->recordCount(), 0);
        }
        Test::serveFor(milliseconds(200));
        QCOMPARE(Test::readFile(libraryPath), before);
        QCOMPARE(setAside(), asideBefore);
    }

    // Method two records and skips too, by DOI or else by address; a file that changed since is
    // fetched again and its record renewed.
    void methodTwoAndAChangedFile()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("2"));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/lib.2"),
                                   QStringLiteral("/doi/pdf/10.5555/lib.3"), QStringLiteral("/plain/4.pdf")};
        const QString first = Test::freshFolder(QStringLiteral("two-1"));
        auto* w = new fFileDownload;
        for (const DownloadItem& row : fetch(paths, first, w))
            QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        w->close();

        const QString changed = first + QStringLiteral("/4.pdf");
        QFile file(changed);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
        file.close();

        w = new fFileDownload;
        const QString second = Test::freshFolder(QStringLiteral("two-2"));
        const QList<DownloadItem> rows = fetch(paths, second, w);
        QCOMPARE(rows[0].ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(rows[1].ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(ItemFilePath(rows[1]), first + QStringLiteral("/lib.3.pdf"));
        QCOMPARE(rows[2].ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), 4);
        QCOMPARE(QDir(second).entryList(QDir::Files), QStringList{QStringLiteral("4.pdf")});
        w->close();

        // The record now names the new file.
        w = new fFileDownload;
        const DownloadItem third = fetch({paths[2]}, Test::freshFolder(QStringLiteral("two-3")), w).first();
        QCOMPARE(ItemFilePath(third), second + QStringLiteral("/4.pdf"));
        w->close();
    }

    // A row that named a file fetched in another run, asked for again (重新下载), gets its own folder
    // and name back and is fetched there; the other run's file stays. A file written over with
    // another of the same size is no longer the article's: it is fetched again.
    void aSkippedRowFetchedAgain()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/lib.1")};
        const QString first = Test::freshFolder(QStringLiteral("again-1"));
        auto* w = new fFileDownload;
        fetch(paths, first, w);
        w->close();

        const QString second = Test::freshFolder(QStringLiteral("again-2"));
        w = new fFileDownload;
        const DownloadItem row = fetch(paths, second, w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(ItemFilePath(row), first + QStringLiteral("/lib.1.pdf"));
        w->list()->setSelected(row.row(), true);
        control<QAction>(w, "menu重新下载选中项")->trigger();
        QCOMPARE(row.state(), Waiting);
        QCOMPARE(row.TargetFolder(), second + QLatin1Char('/'));
        QVERIFY(QFileInfo::exists(first + QStringLiteral("/lib.1.pdf"))); // the other run's file stays
        const int before = requestsFor(paths);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return row.state() == Finished && !w->DownloadBusy(); },
                                 milliseconds(20'000)));
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), before + 1);
        QVERIFY(QFileInfo::exists(second + QStringLiteral("/lib.1.pdf")));
        QVERIFY(QFileInfo::exists(first + QStringLiteral("/lib.1.pdf")));
        // Written by the library's writer (it reads the file) before the file is changed below.
        QVERIFY(Test::serveUntil(
            [&] {
                const auto record = w->fetchedRecord(row);
                return record && record->filePath == second + QStringLiteral("/lib.1.pdf") &&
                       !record->sha256.isEmpty();
            },
            milliseconds(20'000)));
        w->close();

        // Written over with as many bytes of something else: fetched again.
        const QString recorded = second + QStringLiteral("/lib.1.pdf");
        const qint64 size = QFileInfo(recorded).size();
        QFile::remove(recorded);
        Test::writeFile(recorded, QByteArray(size, '\0'));
        w = new fFileDownload;
        const DownloadItem third = fetch(paths, Test::freshFolder(QStringLiteral("again-3")), w).first();
        QCOMPARE(third.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), before + 2);
        w->close();
    }

    // A re-download the user asked for is fetched, not skipped as fetched before, also when its first
    // try meets a publisher's 429 or a cut body and the row waits again (or is started again): the
    // library is not asked until the new file is in place.
    void aRedownloadIsNeverSkippedOnItsRetries_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("throttled"); // else a cut body, then "重新下载 → 出错项"
        for (int method : {1, 2}) {
            QTest::addRow("429, method %d", method) << method << true;
            QTest::addRow("cut, method %d", method) << method << false;
        }
    }
    void aRedownloadIsNeverSkippedOnItsRetries()
    {
        QFETCH(int, method);
        QFETCH(bool, throttled);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        ScriptedPrompts prompts;
        const QString path = QStringLiteral("/doi/pdf/10.5555/again.%1%2").arg(method).arg(throttled);
        int asked = 0;
        bool interrupt = false;
        server.handle(path, [&](const Test::ReceivedRequest&) {
            ++asked;
            Route pdf = Route::pdf(6000 + asked);
            if (!std::exchange(interrupt, false)) return pdf;
            if (!throttled) {
                pdf.closeAfter = 1000;
                return pdf;
            }
            Route busy = Route::html("<html><body>slow down</body></html>");
            busy.status = 429;
            busy.reason = "Too Many Requests";
            busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
            return busy;
        });
        const QString folder = Test::freshFolder(QStringLiteral("retried-again"));
        auto* w = new fFileDownload;
        fetch({path}, folder, w);
        w->close();

        w = new fFileDownload;
        const DownloadItem row = fetch({path}, folder, w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(asked, 1);
        interrupt = true;
        w->list()->setSelected(row.row(), true);
        control<QAction>(w, "menu重新下载选中项")->trigger();
        w->StartDownloads();
        // Method two fetches a cut body once more whole by itself (the third request); method one's
        // row fails, and the user starts it again.
        const bool restarted = !throttled && method == 1;
        if (restarted) {
            QVERIFY(Test::serveUntil([&] { return row.state() == Failed && !w->DownloadBusy(); },
                                     milliseconds(20'000)));
            QCOMPARE(asked, 2);
            w->StopDownloads();
            control<QAction>(w, "menu重新下载出错项")->trigger();
            w->StartDownloads();
        }
        QVERIFY(Test::serveUntil([&] { return row.state() == Finished && !w->DownloadBusy(); },
                                 milliseconds(20'000)));
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        constexpr int tries = 3;
        QCOMPARE(asked, tries);
        QCOMPARE(Test::readFile(ItemFilePath(row)), Route::pdfBody(6000 + tries));
        // Done: the next run asks the library again, and finds the new file.
        w->close();
        w = new fFileDownload;
        QCOMPARE(fetch({path}, folder, w).first().ProgressText(), QStringLiteral("以前已下载，跳过"));
        QCOMPARE(asked, tries);
        w->close();
    }

    // What a fetched PDF says of its article goes into the library and the exports: the authors,
    // journal, year and pages of its packet; the DOI its dictionary names, for an article whose
    // address names none. A file Poppler refuses is not whole.
    void exportsCarryWhatThePdfSays()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const QString folder = Test::freshFolder(QStringLiteral("metadata"));
        const QList<DownloadItem> rows =
            fetch({QStringLiteral("/doi/pdf/10.5555/xmp.1"), QStringLiteral("/plain/info.pdf"),
                   QStringLiteral("/plain/refused.pdf")},
                  folder, w);
        QCOMPARE(rows[0].ProgressText(), QStringLiteral("100%"));
        QCOMPARE(rows[1].ProgressText(), QStringLiteral("100%"));
        QCOMPARE(rows[2].state(), Failed);
        QCOMPARE(rows[2].ProgressText(), QStringLiteral("文件不完整"));
        QVERIFY(!QFileInfo::exists(ItemFilePath(rows[2])));

        // Read by the library's writer.
        QTRY_VERIFY_WITH_TIMEOUT(w->fetchedRecord(rows[1]) && !w->fetchedRecord(rows[1])->sha256.isEmpty(),
                                 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(w->fetchedRecord(rows[0]) && !w->fetchedRecord(rows[0])->sha256.isEmpty(),
                                 20'000);
        QCOMPARE(w->fetchedRecord(rows[0])->article.authors, (QStringList{"Ann Author", "王小明"}));
        QCOMPARE(w->fetchedRecord(rows[1])->doi, QStringLiteral("10.5555/from.subject"));

        const QString bib = folder + QStringLiteral("/all.bib");
        prompts.answerText(bib);
        control<QAction>(w, "menu导出BibTeX")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bib), 20'000);
        const QString text = QString::fromUtf8(Test::readFile(bib));
        const QString first = text.section(QStringLiteral("\n}\n"), 0, 0);
        const QString second = text.section(QStringLiteral("\n}\n"), 1, 1);
        QVERIFY2(first.startsWith(QStringLiteral("@article{doi_10.5555_xmp.1,")), qPrintable(text));
        for (const char* field :
             {"author = {Ann Author and 王小明}", "title = {Title of /doi/pdf/10.5555/xmp.1}",
              "journal = {Journal of Tests}", "year = {2019}", "volume = {7}", "pages = {12--34}",
              "doi = {10.5555/xmp.1}"})
            QVERIFY2(first.contains(QString::fromUtf8(field)), field);
        QVERIFY2(second.contains(QStringLiteral("@misc{doi_10.5555_from.subject,")), qPrintable(text));
        QVERIFY(second.contains(QStringLiteral("author = {Carl Info and Dora Info}")));
        QVERIFY(second.contains(QStringLiteral("doi = {10.5555/from.subject}")));
        QVERIFY(!text.contains(QStringLiteral("refused")));
        // The dialog proposed the first article's title (without its slashes) and the date; the
        // window said where the two references went.
        const auto saveDialog =
            std::find_if(prompts.records().cbegin(), prompts.records().cend(),
                         [](const auto& r) { return r.kind == ScriptedPrompts::Kind::SaveFile; });
        QVERIFY(saveDialog != prompts.records().cend());
        QCOMPARE(QFileInfo(saveDialog->start).fileName(), QStringLiteral("Title of doipdf10.5555xmp.1 ") +
                                                              QDate::currentDate().toString(Qt::ISODate) +
                                                              ".bib");
        QCOMPARE(prompts.messages().value(0),
                 QStringLiteral("已导出2条文献到：") + QDir::toNativeSeparators(bib));
        w->close();
    }

    // A PDF that crashes the reader among ordinary ones, under both methods: the run goes on, every
    // row ends whole, and only that file's record goes without what its PDF says.
    void aPdfThatCrashesTheReaderCostsItsMetadataOnly_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("method one") << QStringLiteral("0");
        QTest::newRow("method two") << QStringLiteral("1");
    }
    void aPdfThatCrashesTheReaderCostsItsMetadataOnly()
    {
        QFETCH(QString, method);
        SaveSetting(Setting::DownloadMethod(), method);
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const QList<DownloadItem> rows =
            fetch({QStringLiteral("/plain/info.pdf"), QStringLiteral("/plain/crash-here.pdf"),
                   QStringLiteral("/doi/pdf/10.5555/xmp.1")},
                  Test::freshFolder(QStringLiteral("crash") + method), w);
        for (const DownloadItem& row : rows) {
            QCOMPARE(row.state(), Finished);
            QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
            QVERIFY(QFileInfo::exists(ItemFilePath(row)));
            QTRY_VERIFY_WITH_TIMEOUT(w->fetchedRecord(row) && !w->fetchedRecord(row)->sha256.isEmpty(),
                                     20'000);
        }
        QCOMPARE(w->fetchedRecord(rows[0])->article.authors, (QStringList{"Carl Info", "Dora Info"}));
        QCOMPARE(w->fetchedRecord(rows[1])->article, ArticleMetadata());
        QCOMPARE(w->fetchedRecord(rows[2])->article.authors, (QStringList{"Ann Author", "王小明"}));
        w->close();
    }

    // With no finished PDF in the list there is nothing to export: it is said, and no file asked for.
    void exportWithNothingFinishedSaysSo()
    {
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(server.url(QStringLiteral("/plain/4.pdf")), QStringLiteral("4"),
                           QStringLiteral("pdf"),
                           Test::freshFolder(QStringLiteral("none")) + QLatin1Char('/'), QString());
        control<QAction>(w, "menu导出RIS")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(
            prompts.messages(),
            QStringList{QStringLiteral("列表中还没有下载完成的PDF文件，没有可导出的文献。")}, 20'000);
        QCOMPARE(prompts.records().size(), 1); // no save dialog
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A PDF that does not say who wrote it: its article's page is asked once, after the PDF, with
    // the Referer a PDF has, and what its tags say fills the record. A page that does not come, is
    // cut off or is a sign-in page costs the record that, and the row nothing; switched off in the
    // settings dialog, no page is asked.
    void theArticlesPageFillsTheRecord_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<QStringList>("authors");
        const QByteArray tags = "<html><head><meta name=\"citation_author\" content=\"Page, Anna\">"
                                "<meta name=\"citation_author\" content=\"李娜\">"
                                "<meta name=\"citation_journal_title\" content=\"Journal of Pages\">"
                                "<meta name=\"citation_date\" content=\"2020/02/03\"></head><body>"
                                "<p>Full text</p></body></html>";
        const QStringList both = {QStringLiteral("Page, Anna"), QStringLiteral("李娜")};
        QTest::newRow("its tags") << tags << 200 << false << false << both;
        QTest::newRow("a sign-in page")
            << QByteArray(tags).replace("<p>Full text</p>", "<form><input type=password name=p></form>")
            << 200 << false << false << QStringList();
        QTest::newRow("not found") << tags << 404 << false << false << QStringList();
        QTest::newRow("cut off") << tags << 200 << true << false << QStringList();
        QTest::newRow("switched off") << tags << 200 << false << true << QStringList();
    }

    void theArticlesPageFillsTheRecord()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, status);
        QFETCH(bool, cut);
        QFETCH(bool, switchedOff);
        QFETCH(QStringList, authors);
        static int serial = 0;
        const QString doi = QStringLiteral("10.5555/page.%1").arg(++serial);
        server.route(QStringLiteral("/doi/pdf/") + doi, Route::pdf(3000));
        Route answer = Route::html(page);
        answer.status = status;
        if (cut) answer.closeAfter = page.size() / 2;
        server.route(QStringLiteral("/doi/full/") + doi, answer);

        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        SaveSetting(Setting::ReadArticlePages(), switchedOff ? QStringLiteral("0") : QStringLiteral("1"));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        if (switchedOff) {
            fOption dialog;
            auto* box = control<QCheckBox>(&dialog, "CheckReadPages");
            QCOMPARE(box->text(), QStringLiteral("下载后从文章网页读取作者、期刊和年份"));
            QVERIFY(!box->isChecked());
        }
        const DownloadItem row =
            fetch({QStringLiteral("/doi/pdf/") + doi}, Test::freshFolder(QStringLiteral("page")), w).first();
        QCOMPARE(row.state(), Finished);
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QVERIFY(Test::serveUntil([&] { return !w->readingArticlePages(); }, milliseconds(20'000)));
        const auto asked = server.requestsFor(QStringLiteral("/doi/full/") + doi);
        QCOMPARE(asked.size(), switchedOff ? 0 : 1);
        if (!switchedOff) QVERIFY(asked.first().headers.value("referer").startsWith("http://127.0.0.1"));

        const std::optional<LibraryRecord> record = w->fetchedRecord(row);
        QVERIFY(record);
        QCOMPARE(record->article.authors, authors);
        QCOMPARE(record->article.year, authors.isEmpty() ? 0 : 2020);
        QCOMPARE(record->article.journal, authors.isEmpty() ? QString() : QStringLiteral("Journal of Pages"));
        QCOMPARE(row.state(), Finished);
        w->close();
        SaveSetting(Setting::ReadArticlePages(), QStringLiteral("1"));
    }

    // Under method one the queue waits for an article's page: a page sent a byte at a time costs its
    // own record the page's fields, and holds the next row no longer than its deadline. A page whose
    // charset only its header names (GBK) is read in it.
    void aTrickledPageHoldsNoRow()
    {
        const auto restored = qScopeGuard([before = Timing::current()] { Timing::current() = before; });
        Timing::current().articlePage = milliseconds(1'000);
        Timing::current().articlePageLeast = milliseconds(1'000);
        const QString slow = QStringLiteral("10.5555/trickled.1");
        const QString gbk = QStringLiteral("10.5555/trickled.2");
        const QByteArray tags = "<meta name=\"citation_author\" content=\"\xcd\xf5\xd0\xa1\xc3\xf7\">"
                                "<meta name=\"citation_date\" content=\"2021\">";
        const QByteArray page = "<html><head>" + tags + "</head><body><p>Full text</p></body></html>";
        for (const QString& doi : {slow, gbk})
            server.route(QStringLiteral("/doi/pdf/") + doi, Route::pdf(3200));
        Route trickled = Route::html(page);
        trickled.throttleBytes = 1;
        trickled.throttleMs = 200; // a minute for the page
        server.route(QStringLiteral("/doi/full/") + slow, trickled);
        Route named = Route::html(page);
        named.headers = {{"Content-Type", "text/html; charset=GBK"}};
        server.route(QStringLiteral("/doi/full/") + gbk, named);

        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const QList<DownloadItem> rows =
            fetch({QStringLiteral("/doi/pdf/") + slow, QStringLiteral("/doi/pdf/") + gbk},
                  Test::freshFolder(QStringLiteral("trickled")), w);
        QCOMPARE(rows[0].state(), Finished);
        QCOMPARE(rows[1].state(), Finished);
        QVERIFY(Test::serveUntil([&] { return !w->readingArticlePages(); }, milliseconds(20'000)));
        QCOMPARE(w->fetchedRecord(rows[0])->article.authors, QStringList());
        QCOMPARE(w->fetchedRecord(rows[1])->article.authors, QStringList{QStringLiteral("王小明")});
        QCOMPARE(w->fetchedRecord(rows[1])->article.year, 2021);
        w->close();
    }

    // While an article's page is on its way, the user forgets its record in the library window and
    // turns the reading of pages off: the record stays forgotten, and the page of the next row,
    // waiting its turn, is not asked.
    void aPageOnItsWayChangesNothingTheUserUndid()
    {
        const QString first = QStringLiteral("10.5555/undone.1");
        const QString second = QStringLiteral("10.5555/undone.2");
        const QByteArray page = "<html><head><meta name=\"citation_author\" content=\"Late, Lena\">"
                                "<meta name=\"citation_date\" content=\"2021\"></head><body></body></html>";
        for (const QString& doi : {first, second}) {
            server.route(QStringLiteral("/doi/pdf/") + doi, Route::pdf(3100));
            Route answer = Route::html(page);
            answer.delayMs = 1500;
            server.route(QStringLiteral("/doi/full/") + doi, answer);
        }
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        SaveSetting(Setting::ReadArticlePages(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const QString folder = Test::freshFolder(QStringLiteral("undone")) + QLatin1Char('/');
        QList<DownloadItem> rows;
        for (const QString& doi : {first, second}) {
            w->AddDownloadItem(server.url(QStringLiteral("/doi/pdf/") + doi),
                               doi.section(QLatin1Char('/'), 1), QStringLiteral("pdf"), folder, QString(),
                               QStringLiteral("Title of ") + doi);
            rows.append(w->item(w->list()->count() - 1));
        }
        w->StartDownloads();
        QVERIFY(Test::serveUntil(
            [&] {
                const auto record = w->fetchedRecord(rows[0]);
                return record && !record->sha256.isEmpty() &&
                       server.requestsFor(QStringLiteral("/doi/full/") + first).size() == 1;
            },
            milliseconds(20'000)));

        // The library window's own store, as it forgets a record.
        auto* window = new LibraryStore;
        QCOMPARE(window->open(libraryPath), LibraryStore::Opened::Ready);
        bool forgotten = false;
        connect(window, &LibraryStore::removed, this, [&](const QStringList&, bool ok) { forgotten = ok; });
        window->remove({LibraryKeyOf(rows[0])});
        QVERIFY(Test::serveUntil([&] { return forgotten; }, milliseconds(20'000)));
        Globals().ReadArticlePages = 0;

        QVERIFY(Test::serveUntil(
            [&] {
                return w->检测是否下载列表完毕() && !w->DownloadBusy() && !w->readingArticlePages() &&
                       w->fetchedRecord(rows[1]).has_value();
            },
            milliseconds(20'000)));
        QVERIFY(Test::serveUntil(
            [&] { return w->fetchedRecord(rows[1]) && !w->fetchedRecord(rows[1])->sha256.isEmpty(); },
            milliseconds(20'000)));
        QVERIFY(!w->fetchedRecord(rows[0]));
        QCOMPARE(server.requestsFor(QStringLiteral("/doi/full/") + second).size(), 0);
        QVERIFY(w->fetchedRecord(rows[1])->article.authors.isEmpty());
        w->close();
        window->close(milliseconds(5000));
        Globals().ReadArticlePages = 1;
    }

    // The settings dialog's box, on by default, stored when confirmed: off, everything is fetched.
    void switchedOffInTheSettingsDialog()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/lib.1")};
        auto* w = new fFileDownload;
        fetch(paths, Test::freshFolder(QStringLiteral("off-1")), w);
        const int before = requestsFor(paths);
        {
            fOption dialog;
            auto* box = control<QCheckBox>(&dialog, "CheckSkipFetched");
            QCOMPARE(box->text(), QStringLiteral("跳过以前下载过的文献"));
            QVERIFY(box->isChecked());
            box->setChecked(false);
            control<QPushButton>(&dialog, "Command1")->click();
        }
        QCOMPARE(GetSetting(Setting::SkipFetchedBefore()), QStringLiteral("0"));
        w->list()->clear();
        const DownloadItem row = fetch(paths, Test::freshFolder(QStringLiteral("off-2")), w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), before + 1);
        w->close();

        // A new window reads the stored choice; on again, nothing is fetched.
        Globals().SkipFetchedBefore = 1;
        w = new fFileDownload;
        QCOMPARE(Globals().SkipFetchedBefore, 0);
        SaveSetting(Setting::SkipFetchedBefore(), QStringLiteral("1"));
        Globals().SkipFetchedBefore = 1;
        fetch(paths, Test::freshFolder(QStringLiteral("off-3")), w);
        QCOMPARE(requestsFor(paths), before + 1);
        w->close();
    }

    // Both windows on the program's one library: the library window imports and indexes a PDF of 450
    // pages and forgets three records of 2,000 pages each while twenty downloads end in the download
    // window. Every record is there afterwards, the forgotten ones are gone, nothing is left half
    // written, and the long text is found. While another program holds the library past the busy
    // wait, both windows say it cannot be written; the record comes once it lets go.
    void bothWindowsOnOneLibraryLoseNothing()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("2"));
        Timing::current().libraryRetry = milliseconds(50);
        const auto restore = qScopeGuard([] { Timing::current().libraryRetry = Timing().libraryRetry; });
        ScriptedPrompts prompts;
        const QString folder = Test::freshFolder(QStringLiteral("both windows"));
        auto* w = new fFileDownload;
        auto* library = qobject_cast<LibraryStore*>(ProgramLibrary());
        QVERIFY(library && library->isOpen());

        // Three large records, to be forgotten.
        QList<LibraryPage> pages;
        for (int page = 1; page <= 2000; ++page)
            pages.append({page, QStringLiteral("page %1 on zeolite frameworks and their pores").arg(page)});
        QStringList large;
        for (int i = 0; i < 3; ++i) {
            const QString file = Test::writeFile(folder + QStringLiteral("/large %1.pdf").arg(i),
                                                 Test::Route::pdfBody(4000 + i));
            LibraryRecord r;
            r.key = QStringLiteral("url:large-%1").arg(i);
            r.title = QStringLiteral("Large %1").arg(i);
            r.filePath = file;
            r.fetchedAt = QDateTime::currentDateTimeUtc();
            library->add(r);
            QVERIFY(Test::serveUntil([&] { return library->pendingWrites() == 0; }, milliseconds(20'000)));
            QSignalSpy text(library, &Library::textWritten);
            library->writeText({r.key, file, library->find(r.key)->sha256}, pages, true);
            QVERIFY(text.wait(60'000));
            large << r.key;
        }

        fLibrary window;
        QVERIFY(Test::serveUntil([&] { return !window.loading(); }, milliseconds(20'000)));
        QStringList manual(450);
        manual[449] = QStringLiteral("lanthanide contraction");
        const QString longPdf = Test::writeFile(folder + QStringLiteral("/long.pdf"),
                                                Test::MakePdf({.pages = 450, .pageTexts = manual}));
        window.importPaths({longPdf});
        auto* view = control<QTableView>(&window, "ListView1");
        view->clearSelection();
        for (int row = 0; row < window.model()->rowCount(); ++row)
            if (large.contains(window.model()->record(row).key))
                view->selectionModel()->select(view->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        prompts.answer(PromptAnswer::Yes);
        control<QPushButton>(&window, "Command5")->click();

        QStringList paths;
        for (int i = 1; i <= 20; ++i) {
            paths << QStringLiteral("/doi/pdf/10.5555/both.%1").arg(i);
            server.route(paths.last(), Route::pdf(6000 + i));
        }
        const QList<DownloadItem> rows =
            fetch(paths, Test::freshFolder(QStringLiteral("both windows fetched")), w);
        for (const DownloadItem& row : rows)
            QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QVERIFY(Test::serveUntil([&] { return !window.importing() && library->pendingWrites() == 0; },
                                 milliseconds(60'000)));
        for (int i = 1; i <= 20; ++i)
            QVERIFY2(library->find(QStringLiteral("doi:10.5555/both.%1").arg(i)),
                     qPrintable(QString::number(i)));
        for (const QString& key : std::as_const(large))
            QVERIFY(!library->find(key));
        const QString longKey = LibraryKey({}, QUrl::fromLocalFile(longPdf).toString());
        QVERIFY(library->find(longKey));
        const auto found = [this](const QString& typed) {
            QStringList keys;
            for (const TextHit& hit : LibraryStore::searchText(libraryPath, TextQueryOf(typed), 100))
                keys << hit.key;
            return keys;
        };
        QVERIFY(Test::serveUntil([&] { return found(QStringLiteral("lanthanide")) == QStringList{longKey}; },
                                 milliseconds(120'000)));
        QVERIFY(found(QStringLiteral("zeolite")).isEmpty());
        // The pages of the forgotten records go too, in slices, and nothing is left under a key of its own.
        const auto leftover = [this] {
            Test::RawDatabase raw(libraryPath);
            QSqlQuery q(raw.db());
            return q.exec(QStringLiteral("SELECT count(*) FROM page_texts WHERE lookup_key NOT IN "
                                         "(SELECT lookup_key FROM articles)")) &&
                           q.next()
                       ? q.value(0).toInt()
                       : -1;
        };
        QVERIFY(Test::serveUntil([&] { return leftover() == 0; }, milliseconds(60'000)));

        // Held by another program: both windows say so, and the record is written once it lets go.
        {
            Test::RawDatabase other(libraryPath);
            QSqlQuery holding(other.db());
            QVERIFY(holding.exec(QStringLiteral("BEGIN IMMEDIATE")));
            server.route(QStringLiteral("/doi/pdf/10.5555/held.1"), Route::pdf(7001));
            fetch({QStringLiteral("/doi/pdf/10.5555/held.1")}, Test::freshFolder(QStringLiteral("held")), w);
            const QString said =
                QStringLiteral("文献库无法写入：文献库正被其他程序使用。新的记录已保留，能写入时自动写入。");
            auto* status = control<QLabel>(w, "LibraryState");
            QVERIFY(Test::serveUntil([&] { return status->text() == said; }, milliseconds(20'000)));
            QVERIFY(!status->isHidden());
            QCOMPARE(control<QLabel>(&window, "Label1")->text(), said);
            QVERIFY(library->find(QStringLiteral("doi:10.5555/held.1"))); // kept, found meanwhile
            QVERIFY(holding.exec(QStringLiteral("ROLLBACK")));
        }
        QVERIFY(Test::serveUntil([&] { return library->pendingWrites() == 0; }, milliseconds(20'000)));
        QVERIFY(control<QLabel>(w, "LibraryState")->isHidden());
        QVERIFY(!control<QLabel>(&window, "Label1")->text().startsWith(QStringLiteral("文献库无法写入")));
        CloseProgramLibrary();
        LibraryStore again;
        QCOMPARE(again.open(libraryPath), LibraryStore::Opened::Ready);
        QVERIFY(again.find(QStringLiteral("doi:10.5555/held.1")));
        w->close();
    }

    // A correction imported from the disk, whose first page names the article it corrects, is filed
    // by its file (its own DOI is in doubt): the original is then fetched, not skipped as fetched
    // before.
    void anImportedCorrectionLeavesTheOriginalToBeFetched()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QString folder = Test::freshFolder(QStringLiteral("correction"));
        const QString correction = Test::writeFile(
            folder + QStringLiteral("/correction.pdf"),
            Test::MakePdf({.pages = 1,
                           .pageTexts = {QStringLiteral("Correction to: Title of lib.2, doi:10.5555/lib.2\n"
                                                        "The authors regret an error in Figure 2.")}}));
        {
            fLibrary window;
            window.importPaths({correction});
            QVERIFY(Test::serveUntil([&] { return !window.importing(); }, milliseconds(60'000)));
            QCOMPARE(prompts.messages().value(0),
                     QStringLiteral("导入完成：新增1篇；已在文献库中0篇；无法打开的文件0个；不是PDF文件0个；"
                                    "无法读取的PDF0个；未能确定DOI的文件1个。"));
        }
        const QStringList paths = {QStringLiteral("/doi/pdf/10.5555/lib.2")};
        const int asked = requestsFor(paths);
        auto* w = new fFileDownload;
        const DownloadItem row = fetch(paths, Test::freshFolder(QStringLiteral("original")), w).first();
        QCOMPARE(row.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(requestsFor(paths), asked + 1);
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::LibraryTest)
#include "tst_library.moc"
