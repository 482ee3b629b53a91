/*
 * Tests the widget helpers the windows share: loading a combo box's lines from a file and saving
 * them back, the width of a combo's drop-down, and the row heights, stripes and column widths of a
 * ReportList. They also cover how a status bar's panels divide their room and whether a guarded
 * object still exists. File tests write into dir, which init sets anew before every test function.
 * Tests that measure rows or grab pixels first show the list and wait until it is exposed, so the
 * numbers come from a real window.
 */
#include "support/TestEnvironment.h"
#include "util/FolderHistory.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"
#include "widgets/StatusPanel.h"

#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

using namespace Lunovex;

namespace {

// The height a row of the list's font needs: one laid-out line of Latin and Chinese text.
int rowHeightNeededFor(const QWidget& list)
{
    // Latin letters with an ascender and a descender plus two Chinese characters, so the measured
    // line covers both scripts. The height is rounded up and 2 added: a 15.3 px line gives 18.
    QTextLayout layout(QStringLiteral("Ag国字"), list.font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return int(std::ceil(line.height())) + 2;
}

// The entries' texts in order, for comparing with an expected list.
QStringList items(const QComboBox& combo)
{
    QStringList list;
    for (int i = 0; i < combo.count(); ++i)
        list.append(combo.itemText(i));
    return list;
}

} // namespace

class ControlHelpersTest : public QObject
{
    Q_OBJECT

    QString dir;

    QString write(const QString& name, const QByteArray& content)
    {
        return Test::writeFile(dir + QLatin1Char('/') + name, content);
    }

private slots:
    // init runs before each test function, so dir is set anew for each of them.
    void init() { dir = Test::freshFolder(QStringLiteral("controls")); }

    void loadComboFromFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // Entries that differ only in case keep the first one. Blank lines are skipped and spaces
        // around a line are trimmed.
        QTest::newRow("repeats ignore case, empty lines skipped")
            << QByteArray("/d/a\r\n/D/A\r\n\r\n  /d/b  \r\n") << QStringList{"/d/a", "/d/b"};
        // A line with invalid UTF-8 or a NUL is dropped whole, not cut at the bad byte.
        QTest::newRow("invalid bytes and NULs skipped")
            << QByteArray("/d/\xff\xfe bad\n/d/good\n/d/nul") + '\0' + "x\n/d/more\n"
            << QStringList{"/d/good", "/d/more"};
        QTest::newRow("no final line break") << QByteArray("/d/only") << QStringList{"/d/only"};
        // A 200 KiB line is skipped, and the lines on both sides of it still load.
        QTest::newRow("a line too long to be a folder")
            << QByteArray("/d/1\n") + QByteArray(200 * 1024, 'x') + "\n/d/2\n"
            << QStringList{"/d/1", "/d/2"};
    }
    void loadComboFromFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QComboBox combo;
        // No row expects "old", so loading replaces the box's items instead of adding to them.
        combo.addItem(QStringLiteral("old"));
        LoadComboFromFile(&combo, write(QStringLiteral("SaveList.dat"), content));
        QCOMPARE(items(combo), expected);
    }

    void loadComboTakesTheFirstHundredUsableLines()
    {
        QByteArray content;
        content += "\xc3\x28\n\n"; // unusable lines do not count
        for (int i = 0; i < 10000; ++i)
            content += "/folder/" + QByteArray::number(i) + "\n";
        QComboBox combo;
        LoadComboFromFile(&combo, write(QStringLiteral("big.dat"), content));
        // The two unusable lines do not count toward the 100, so the last entry is /folder/99, not
        // /folder/97.
        QCOMPARE(combo.count(), 100);
        QCOMPARE(combo.itemText(0), QStringLiteral("/folder/0"));
        QCOMPARE(combo.itemText(99), QStringLiteral("/folder/99"));
    }

    void loadComboFromMissingFileLeavesTheBox()
    {
        QComboBox combo;
        combo.addItem(QStringLiteral("kept"));
        LoadComboFromFile(&combo, dir + QStringLiteral("/missing.dat"));
        QCOMPARE(items(combo), QStringList{QStringLiteral("kept")});
    }

    void saveComboToFile()
    {
        QComboBox combo;
        const QString path = dir + QStringLiteral("/out.dat");
        QVERIFY(SaveComboToFile(&combo, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An empty box saves a lone CR LF, not an empty file.
        QCOMPARE(f.readAll(), QByteArray("\r\n"));
        f.close();

        // Chinese text must come back from save and load unchanged.
        combo.addItems({QStringLiteral("/d/下载"), QStringLiteral("/d/b")});
        QVERIFY(SaveComboToFile(&combo, path));
        QComboBox back;
        LoadComboFromFile(&back, path);
        QCOMPARE(items(back), items(combo));

        // Saving into a folder that does not exist returns false.
        QVERIFY(!SaveComboToFile(&combo, dir + QStringLiteral("/no/such/folder/out.dat")));
    }

    void fitComboDropWidth()
    {
        QComboBox combo;
        combo.move(0, 0);
        for (int i = 0; i < 8; ++i)
            combo.addItem(QStringLiteral("entry %1").arg(i));
        combo.addItem(QStringLiteral("/a/much/longer/entry"));
        // Removing the first entry leaves 8: seven short ones and the long one.
        combo.removeItem(0);
        const int text = combo.fontMetrics().horizontalAdvance(QStringLiteral("/a/much/longer/entry"));
        FitComboDropWidth(&combo); // 8 entries
        // With 8 entries the drop-down is the widest text plus 7. A ninth entry adds the style's
        // scroll bar width on top.
        QCOMPARE(combo.view()->minimumWidth(), text + 7);
        combo.addItem(QStringLiteral("x"));
        FitComboDropWidth(&combo); // 9 entries
        QCOMPARE(combo.view()->minimumWidth(),
                 text + 7 + combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo));
    }

    // Rows of the sizes the windows ask for (13 and 17 pixels) never clip a line of Chinese.
    void rowsFitChineseText_data()
    {
        QTest::addColumn<int>("points");
        // One row for each size from 9 to 14 pt.
        for (int points = 9; points <= 14; ++points)
            QTest::addRow("%d pt", points) << points;
    }
    void rowsFitChineseText()
    {
        QFETCH(int, points);
        const QString title = QStringLiteral("细胞迁移与组织修复的研究 Cell migration");
        for (int asked : {13, 17}) {
            ReportList list;
            list.addColumn(QStringLiteral("标题"), 400);
            list.setFont(QFont(list.font().family(), points));
            list.addRow(QStringLiteral("k"), title);
            list.addRow(QStringLiteral("l"), title);
            // With false, no extra padding is asked for; listStripesAndColumns shows that true
            // adds 4.
            PaintListStripes(&list, false, asked);
            list.resize(500, 200);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            QTextLayout layout(title, list.font());
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            // The first row's rectangle gives the height actually drawn, which must hold the whole
            // laid-out line.
            const QRect row = list.visualRect(list.model()->index(0, 0));
            QVERIFY2(row.height() >= std::ceil(line.height()),
                     qPrintable(
                         QStringLiteral("%1 px row for a %2 px line").arg(row.height()).arg(line.height())));
            // rowHeight reports the same height the view draws.
            QCOMPARE(list.rowHeight(), row.height());
        }
    }

    void listStripesAndColumns()
    {
        ReportList list;
        list.addColumn(QStringLiteral("文件名"), 50);
        list.addColumn(QStringLiteral("大小"), 50, Qt::AlignRight);
        list.addRow(QStringLiteral("k"), QStringLiteral("a rather long file name.pdf"));
        list.resize(400, 200);

        // The heights asked for, raised to what the font needs (a small font needs less than 40).
        list.setFont(QFont(list.font().family(), 9));
        // At 9 pt the font needs less than the 40 asked for, so 40 stands.
        PaintListStripes(&list, false, 40);
        QCOMPARE(list.rowHeight(), 40);
        PaintListStripes(&list, false, 0);
        // With 0 asked, the height is the larger of a "b" box plus 1 and the line that
        // rowHeightNeededFor measures. Example: a 12 px "b" gives 13, and a 17 px line wins with
        // 17.
        const int fontRow = list.fontMetrics().boundingRect(QStringLiteral("b")).height() + 1;
        QCOMPARE(list.rowHeight(), std::max(fontRow, rowHeightNeededFor(list)));
        // true adds 4 to the font-based height, so 13 becomes 17 before the same max.
        PaintListStripes(&list, true, 0);
        QCOMPARE(list.rowHeight(), std::max(fontRow + 4, rowHeightNeededFor(list)));

        // The first row is pale green, the second white, also below the last row.
        PaintListStripes(&list, false, 40);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shot = list.viewport()->grab().toImage();
        // Sampled 3 px in from the right, past the text, and 8 px into each 40 px row. Rows 0 and
        // 2 are green and row 1 is white, so the stripes go on below the single real row.
        QCOMPARE(shot.pixelColor(shot.width() - 3, 8), QColor(231, 248, 237));
        QCOMPARE(shot.pixelColor(shot.width() - 3, 40 + 8), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(shot.width() - 3, 80 + 8), QColor(231, 248, 237));

        // Column numbers here count from 1: 0 and 3 are out of range for two columns, and 2 sets
        // column 1.
        SetListColumnWidth(&list, 0, 999); // out of range: ignored
        SetListColumnWidth(&list, 3, 999);
        QCOMPARE(list.columnWidth(0), 50);
        SetListColumnWidth(&list, 2, 80);
        QCOMPARE(list.columnWidth(1), 80);
        // Fits each column to the wider of its contents and its header.
        AutoSizeListColumns(&list, kFitContentsAndHeader);
        QVERIFY(list.columnWidth(0) >=
                list.fontMetrics().horizontalAdvance(QStringLiteral("a rather long file name.pdf")));
    }

    // Fitted to what a few rows (or none) hold, columns that share the list's width go on filling it,
    // each in proportion to what it holds.
    void fittedColumnsStillFillTheList_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("no rows") << QStringList();
        QTest::newRow("short rows") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("a long row") << QStringList{QString(40, QLatin1Char('x'))};
    }
    void fittedColumnsStillFillTheList()
    {
        QFETCH(QStringList, titles);
        ReportList list;
        list.addColumn(QStringLiteral("标题"), 300);
        list.addColumn(QStringLiteral("类型"), 50);
        list.addColumn(QStringLiteral("保存路径"), 200);
        // Columns 0 and 2 share the list's width between them.
        list.shareWidthAmong({0, 2});
        for (const QString& title : std::as_const(titles))
            list.addRow(title, title);
        list.resize(700, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        AutoSizeListColumns(&list, kFitContentsAndHeader);
        const int total = list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2);
        // The three widths must add up exactly to the viewport's width after fitting, leaving no
        // gap and no overflow.
        QCOMPARE(total, list.viewport()->width());
        if (!titles.isEmpty())
            QVERIFY(list.columnWidth(0) >= list.fontMetrics().horizontalAdvance(titles.constFirst()));
    }

    // A status bar's panels: a caption (rank 2), the current action and a reason (rank 0), the
    // counts (rank 1); what must be read has its room first, the shorter of two whole first, else
    // an even part each.
    void panelsShareTheBar_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("room for every text") << 1000 << QList<int>{150, 450, 200, 200};
        QTest::newRow("the others yield") << 600 << QList<int>{50, 300, 200, 50};
        QTest::newRow("the counts before the caption") << 700 << QList<int>{50, 300, 200, 150};
        // After 50 each for the rank 1 and rank 2 panels, 450 is left: the 200 text fits whole and
        // the 300 text takes the remaining 250.
        QTest::newRow("the shorter text whole first") << 550 << QList<int>{50, 250, 200, 50};
        // Only 300 is left for the two rank 0 texts, neither can be whole, so each gets 150.
        QTest::newRow("too little for both") << 400 << QList<int>{50, 150, 150, 50};
        QTest::newRow("less than the least") << 100 << QList<int>{50, 50, 50, 50};
    }
    void panelsShareTheBar()
    {
        QFETCH(int, room);
        QFETCH(QList<int>, widths);
        // Where room is left over, as with 1000 against the 750 wanted, the spare 250 goes by the
        // last field, 1:3:0:1, as 50, 150, 0 and 50.
        const QList<PanelClaim> claims = {{50, 100, 2, 1}, {50, 300, 0, 3}, {50, 200, 0, 0}, {50, 150, 1, 1}};
        // Each panel keeps its 50 even past the room: at 100 all four still get 50.
        QCOMPARE(SharePanelRoom(claims, room), widths);
    }

    void controlExists()
    {
        QPointer<QObject> slot;
        QVERIFY(!ControlExists(slot));
        auto* object = new QObject;
        slot = object;
        QVERIFY(ControlExists(slot));
        // Deleting the object clears the QPointer, so the check then sees null.
        delete object;
        QVERIFY(!ControlExists(slot));
        QVERIFY(!ControlExists(static_cast<QObject*>(nullptr)));
    }
};

LUNOVEX_TEST_MAIN(ControlHelpersTest)
#include "tst_controlhelpers.moc"
