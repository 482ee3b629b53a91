/*
 * Exercises ReportList, a list widget whose rows carry a key, a text, cells, a tag, an icon index,
 * a selection mark and a row id, both through its own methods and through its item model. Most
 * slots build a fresh list with the two columns that fill adds. They check key uniqueness and
 * lookup, deferred dataChanged signals, and that removal and one-shot sorts carry keys, ids and
 * marks with their rows. Others check the click and header signals, how shared columns split the
 * viewport width, and the bars painted behind percentages. The geometry and painting slots show
 * the widget and wait for it to be exposed before measuring, since widths and pixels settle only
 * once the view is laid out.
 */
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QHeaderView>
#include <QSignalSpy>

using namespace Lunovex;

namespace {

// Reads text(i) for rows 0 to count()-1 in display order, so removal and sort results can be
// compared in one step; an empty list gives an empty QStringList.
QStringList texts(const ReportList& list)
{
    QStringList t;
    for (int i = 0; i < list.count(); ++i)
        t.append(list.text(i));
    return t;
}

// A list with the columns of a download list and rows "k<n>" / text.
void fill(ReportList& list, const QStringList& rowTexts)
{
    // Columns are added only on the first call, so fill can be called again on a list that keeps
    // its columns (rowIdsFollowTheirRows does so after removing every row) without doubling them;
    // the right alignment of column 1 is what fieldsAreReadBackAtOnce reads through
    // TextAlignmentRole.
    if (list.columnCount() == 0) {
        list.addColumn(QStringLiteral("文件名"), 200);
        list.addColumn(QStringLiteral("大小"), 80, Qt::AlignRight);
    }
    // Text t becomes the row with key "k"+t, so "a" is looked up as "ka"; a repeated text would
    // give a repeated key, which addRow refuses with -1.
    for (const QString& text : rowTexts)
        list.addRow(QStringLiteral("k") + text, text);
}

} // namespace

class ReportListTest : public QObject
{
    Q_OBJECT

private slots:
    // A duplicate key is refused with -1 and the row holding it is left as it was; lookup is exact
    // in case by default, and an empty key is never found.
    void keysAreUnique()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(list.addRow(QStringLiteral("ka"), QStringLiteral("again")), -1);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.text(0), QStringLiteral("a")); // untouched
        QCOMPARE(list.indexOf(QStringLiteral("kb")), 1);
        QCOMPARE(list.indexOf(QStringLiteral("KB")), -1); // exact by default
        QCOMPARE(list.indexOf(QString()), -1);

        // Rows without a key are allowed and never found.
        QCOMPARE(list.addRow(QString(), QStringLiteral("nokey")), 2);
        // A second empty key is accepted as well, so empty keys are exempt from uniqueness; the
        // rows take indices 2 and 3 in append order.
        QCOMPARE(list.addRow(QString(), QStringLiteral("nokey2")), 3);

        // setKey refuses a key held by another row and keeps the old one; once row 0 moves from
        // "ka" to "kz", "ka" is free again and a new row can take it at index 4.
        QVERIFY(!list.setKey(0, QStringLiteral("kb")));
        QCOMPARE(list.key(0), QStringLiteral("ka"));
        QVERIFY(list.setKey(0, QStringLiteral("kz")));
        QCOMPARE(list.indexOf(QStringLiteral("kz")), 0);
        QCOMPARE(list.indexOf(QStringLiteral("ka")), -1);
        QCOMPARE(list.addRow(QStringLiteral("ka"), QStringLiteral("reuse")), 4);
    }

    // With case-insensitive keys "KPAPER" collides with "kPaper" and lookup ignores case, yet
    // key() returns the spelling as given; renaming a row to its own key in another case succeeds
    // because the only holder is that row.
    void caseInsensitiveKeys()
    {
        ReportList list;
        list.setKeysCaseInsensitive(true);
        fill(list, {QStringLiteral("Paper")});
        QCOMPARE(list.addRow(QStringLiteral("KPAPER"), QStringLiteral("dup")), -1);
        QCOMPARE(list.indexOf(QStringLiteral("kpaper")), 0);
        QCOMPARE(list.key(0), QStringLiteral("kPaper"));   // stored as given
        QVERIFY(list.setKey(0, QStringLiteral("KPaper"))); // same key in another case
        QCOMPARE(list.key(0), QStringLiteral("KPaper"));
    }

    void fieldsAreReadBackAtOnce()
    {
        ReportList list;
        fill(list, {QStringLiteral("a")});
        list.setCell(0, 1, QStringLiteral("12 KB"));
        list.setText(0, QStringLiteral("renamed.pdf"));
        list.setTag(0, QStringLiteral("https://h/page"));
        // setIcon stores an index into the icon list, so the list needs at least two entries for
        // index 1; null icons are enough for that.
        list.setIconList({QIcon(), QIcon()});
        list.setIcon(0, 1);
        QCOMPARE(list.cell(0, 1), QStringLiteral("12 KB"));
        QCOMPARE(list.text(0), QStringLiteral("renamed.pdf"));
        QCOMPARE(list.tag(0).toString(), QStringLiteral("https://h/page"));
        QCOMPARE(list.icon(0), 1);
        // Out-of-range reads and writes are harmless.
        QCOMPARE(list.cell(5, 0), QString());
        QCOMPARE(list.cell(0, 9), QString());
        list.setCell(5, 0, QStringLiteral("x"));
        list.setCell(0, 9, QStringLiteral("x"));
        QCOMPARE(list.model()->data(list.model()->index(0, 1)).toString(), QStringLiteral("12 KB"));
        // The model serves the alignment given to column 1 in fill; the value is masked because it
        // may also carry vertical flags.
        QCOMPARE(list.model()->data(list.model()->index(0, 1), Qt::TextAlignmentRole).toInt() &
                     Qt::AlignRight,
                 int(Qt::AlignRight));
    }

    void writesReachTheViewCoalesced()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // After 2000 setCell calls nothing has been emitted yet; QTRY_COMPARE then waits in the
        // event loop for exactly one dataChanged spanning rows 0 to 2, so writes are merged into
        // one range. flushChanges delivers the later write at once, giving 2 without waiting.
        QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 1000; ++i) {
            list.setCell(0, 1, QString::number(i));
            list.setCell(2, 1, QString::number(i));
        }
        QCOMPARE(changed.size(), 0);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 2);
        list.setCell(1, 1, QStringLiteral("now"));
        list.flushChanges();
        QCOMPARE(changed.size(), 2);
    }

    void selectionMarks()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        // selectedRows comes back in ascending order whatever the marking order: marking 3 and
        // then 1 reads {1, 3}. isSelected on row 99, past the end, gives false.
        list.setSelected(3, true);
        list.setSelected(1, true);
        QCOMPARE(list.selectedRows(), (QList<int>{1, 3}));
        QVERIFY(list.isSelected(1));
        QVERIFY(!list.isSelected(0));
        list.setSelected(1, false);
        QCOMPARE(list.selectedRows(), QList<int>{3});
        QVERIFY(!list.isSelected(99));
    }

    void removingRowsKeepsKeysAndPositions()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                    QStringLiteral("e")});
        list.setSelected(4, true);
        // Removing row 1 shifts later rows up by one: "c" moves from 2 to 1, "kb" is no longer
        // found, and the mark on "e" follows it from 4 to 3.
        list.removeRow(1);
        QCOMPARE(texts(list), (QStringList{"a", "c", "d", "e"}));
        QCOMPARE(list.indexOf(QStringLiteral("kc")), 1);
        QCOMPARE(list.indexOf(QStringLiteral("kb")), -1);
        QCOMPARE(list.selectedRows(), QList<int>{3}); // still on "e"

        // The predicate reads list.text(row) while removal is under way, so it must be called with
        // indices of rows still in place; only "d" survives, and keys of removed rows such as "ka"
        // become free.
        list.removeRowsWhere([&](int row) { return list.text(row) != QLatin1String("d"); });
        QCOMPARE(texts(list), QStringList{"d"});
        QCOMPARE(list.indexOf(QStringLiteral("kd")), 0);
        QCOMPARE(list.addRow(QStringLiteral("ka"), QStringLiteral("a")), 1); // its key is free again

        // clear empties both the rows and the key lookup; removeRow(0) on the empty list must do
        // nothing.
        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.indexOf(QStringLiteral("kd")), -1);
        list.removeRow(0); // nothing there: harmless
    }

    void rowIdsFollowTheirRows()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Each row has a nonzero id that stays with it through sortOnce and removal, and indexOfId
        // gives -1 once the row is gone; descending by column 0, "c" moves to 0, and after it is
        // removed the order is "b","a", so "a" is at 1.
        const quint64 c = list.rowId(2);
        const quint64 a = list.rowId(0);
        QVERIFY(c != a && c != 0);
        list.sortOnce(0, Qt::DescendingOrder);
        QCOMPARE(list.indexOfId(c), 0);
        list.removeRow(0);
        QCOMPARE(list.indexOfId(c), -1);
        QCOMPARE(list.indexOfId(a), 1);
        list.removeRowsWhere([](int) { return true; });
        QCOMPARE(list.indexOfId(a), -1);
        fill(list, {QStringLiteral("x")});
        list.clear();
        // rowId(0) is read from a cleared list; whatever it returns must not be found as a row.
        QCOMPARE(list.indexOfId(list.rowId(0)), -1);
    }

    void batchRemovalOfAlternateRows()
    {
        ReportList list;
        QStringList many;
        for (int i = 0; i < 1000; ++i)
            many.append(QString::number(i));
        fill(list, many);
        // The 1000 rows "0" to "999" lose every odd number in one pass; the survivors keep their
        // order and all key lookups are rebuilt, e.g. "k998" ends at index 499.
        list.removeRowsWhere([&](int row) { return list.text(row).toInt() % 2 == 1; });
        QCOMPARE(list.count(), 500);
        for (int i = 0; i < 500; ++i) {
            QCOMPARE(list.text(i), QString::number(2 * i));
            QCOMPARE(list.indexOf(QStringLiteral("k") + QString::number(2 * i)), i);
        }
    }

    void sortOnceIsStableAndCaseInsensitive()
    {
        ReportList list;
        // Ascending by column 0 ignores case and keeps tied rows in their earlier order, so "b"
        // (row 0) stays before "B" (row 1); the mark on "a" follows it to row 0.
        fill(list, {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("C")});
        list.setCell(0, 1, QStringLiteral("2"));
        list.setCell(1, 1, QStringLiteral("1"));
        list.setCell(2, 1, QStringLiteral("1"));
        list.setCell(3, 1, QStringLiteral("0"));
        list.setSelected(2, true); // "a"
        list.sortOnce(0, Qt::AscendingOrder);
        QCOMPARE(texts(list), (QStringList{"a", "b", "B", "C"}));
        QCOMPARE(list.indexOf(QStringLiteral("kC")), 3);
        QCOMPARE(list.selectedRows(), QList<int>{0}); // the selection went with "a"

        // After the first sort the cells read a=1, b=2, B=1, C=0; sorting column 1 descending
        // gives b, then a and B tied at "1" in their previous order, then C.
        list.sortOnce(1, Qt::DescendingOrder);
        QCOMPARE(texts(list), (QStringList{"b", "a", "B", "C"}));

        // Rows added later are not kept sorted.
        list.addRow(QStringLiteral("k0"), QStringLiteral("0"));
        QCOMPARE(list.text(4), QStringLiteral("0"));

        // sortOnceBy sorts by a string computed per row, "0" for b and B and "1" for the rest;
        // stability keeps b before B and a, C, 0 as they were.
        list.sortOnceBy([&](int row) { return list.text(row).toLower() == QLatin1String("b") ? "0" : "1"; },
                        Qt::AscendingOrder);
        QCOMPARE(texts(list), (QStringList{"b", "B", "a", "C", "0"}));
    }

    void clicksReportTheRow()
    {
        ReportList list;
        fill(list, {QStringLiteral("a"), QStringLiteral("b")});
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Real clicks at the centre of row 1's cell in viewport coordinates; both row signals
        // carry the row index as their first argument and the click makes row 1 current. The
        // header signal is emitted directly, to check that columnHeaderClicked passes on the
        // section index.
        QSignalSpy clicked(&list, &ReportList::rowClicked);
        QSignalSpy doubleClicked(&list, &ReportList::rowDoubleClicked);
        QSignalSpy header(&list, &ReportList::columnHeaderClicked);
        const QRect second = list.visualRect(list.model()->index(1, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(clicked.first().first().toInt(), 1);
        QCOMPARE(doubleClicked.first().first().toInt(), 1);
        QCOMPARE(list.currentRow(), 1);
        emit list.header()->sectionClicked(1);
        QCOMPARE(header.first().first().toInt(), 1);
    }

    // Shared columns take the room the others leave, in their parts (3 to 2 here), whatever the list's
    // width: none left empty, no sideways scrolling, and never narrower than their caption. A part the
    // user drags is kept through the next resizes; a hidden column takes no room.
    // The column with the first claim keeps its part while the other gives its own, down to its
    // narrowest; with room for both parts they share in proportion as before.
    void firstClaimKeepsItsPart()
    {
        ReportList list;
        list.addColumn(QStringLiteral("名称"), 300);
        list.addColumn(QStringLiteral("类型"), 60);
        list.addColumn(QStringLiteral("保存路径"), 200);
        list.shareWidthAmong({0, 2});
        list.setFirstClaim(0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // room is the viewport width minus the fixed 60 of column 1. With room at least 300+200
        // the parts split 3 to 2; between 300 plus the narrowest of column 2 and 500, column 0
        // holds 300 and column 2 takes the rest; below that, column 2 sits at its narrowest and
        // column 0 takes what remains, but not below its own narrowest.
        for (int width : {900, 500, 330, 150}) {
            list.resize(width, 200);
            // Waits until the resize has reached the viewport, which is the list's width less the
            // frame on both sides.
            QTRY_COMPARE(list.viewport()->width(), width - 2 * list.frameWidth());
            const int room = list.viewport()->width() - 60;
            const int name = list.columnWidth(0), folder = list.columnWidth(2);
            if (room >= 500) {
                // A difference of up to 5 between 2·name and 3·folder allows for rounding when the
                // room is split into whole pixels.
                QVERIFY(std::abs(name * 2 - folder * 3) <= 5);
            } else if (room - 300 >= list.narrowestShare(2)) {
                QCOMPARE(name, 300);
                QCOMPARE(folder, room - 300);
            } else {
                QCOMPARE(folder, list.narrowestShare(2));
                QCOMPARE(name, std::max(list.narrowestShare(0), room - folder));
            }
        }
    }

    void sharedColumnsFillTheWidth_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("narrow, then wide, then narrow") << QList<int>{300, 1400, 620};
        // The second sequence starts at a width too small for the narrowest shares, so the parts
        // must still be right once the list grows again.
        QTest::newRow("from a width too small for any part") << QList<int>{40, 900};
    }

    void sharedColumnsFillTheWidth()
    {
        QFETCH(QList<int>, widths);
        ReportList list;
        list.addColumn(QStringLiteral("名称"), 300);
        list.addColumn(QStringLiteral("类型"), 60);
        // A hidden column added with width 0 must stay at 0 and take no room from the shared
        // columns.
        list.setColumnHidden(list.addColumn(QStringLiteral("标题"), 0), true);
        list.addColumn(QStringLiteral("保存路径"), 200);
        list.addColumn(QStringLiteral("百分比"), 80);
        list.shareWidthAmong({0, 3});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Sums the visible columns only, so a full fill means the sum equals the viewport width.
        const auto total = [&] {
            int sum = 0;
            for (int column = 0; column < list.columnCount(); ++column)
                if (!list.isColumnHidden(column)) sum += list.columnWidth(column);
            return sum;
        };
        for (int width : widths) {
            list.resize(width, 200);
            QTRY_COMPARE(list.viewport()->width(), width - 2 * list.frameWidth());
            for (int column : {0, 3})
                QVERIFY(list.columnWidth(column) >= list.narrowestShare(column));
            QCOMPARE(list.columnWidth(1), 60);
            QCOMPARE(list.columnWidth(4), 80);
            // 140 is the fixed 60 + 80 of columns 1 and 4; the fill and the 3 to 2 split are
            // checked only when both shared columns fit at their narrowest.
            if (list.viewport()->width() - 140 >= list.narrowestShare(0) + list.narrowestShare(3)) {
                QCOMPARE(total(), list.viewport()->width());
                QVERIFY(std::abs(list.columnWidth(0) * 2 - list.columnWidth(3) * 3) <= 5);
            }
        }
        list.resize(1000, 200);
        QTRY_COMPARE(total(), list.viewport()->width());
        // The user makes the folder as wide as the name: the two keep sharing one to one.
        list.header()->resizeSection(3, list.columnWidth(0));
        list.resize(700, 200);
        QTRY_COMPARE(total(), list.viewport()->width());
        QVERIFY(std::abs(list.columnWidth(0) - list.columnWidth(3)) <= 1);
        QCOMPARE(list.columnWidth(2), 0);
    }

    // A caption wider than the width given shows whole; a column of no width stays so.
    void captionsShowWhole()
    {
        ReportList list;
        // A width of 10 is raised to at least the header's size hint for the caption, while a
        // width of 0 stays 0.
        const int column = list.addColumn(QStringLiteral("Downloaded before"), 10);
        QVERIFY(list.columnWidth(column) >= list.header()->sectionSizeHint(column));
        QCOMPARE(list.columnWidth(list.addColumn(QStringLiteral("hidden"), 0)), 0);
    }

    // A percentage cell gets a bar of its length behind the text, which stays as written; other
    // texts get none.
    void progressBarsBehindPercentages()
    {
        ReportList list;
        list.addColumn(QStringLiteral("名称"), 40);
        list.addColumn(QStringLiteral("百分比"), 200);
        list.setProgressColumn(1);
        list.setRowHeight(30);
        const QStringList texts = {QStringLiteral("57%"),      QStringLiteral("100%"),
                                   QStringLiteral("下载失败"), QString(),
                                   QStringLiteral("0%"),       QStringLiteral("100%")};
        // The last row ended other than it should have: its whole bar is not the green of a whole file.
        const QColor problem(240, 180, 170);
        // Row 5 is picked by the predicate; the test then expects it to carry a ForegroundRole and
        // its full bar to take the second colour instead of the finished one.
        list.setAttentionRows([](int row) { return row == 5; }, QColor(176, 58, 46), problem);
        for (const QString& text : texts)
            list.setCell(list.addRow(QString(), QStringLiteral("x")), 1, text);
        list.resize(300, 250);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Pending cell writes are delivered before the grab so the painted rows match the texts.
        list.flushChanges();
        const QImage shot = list.viewport()->grab().toImage();
        const auto at = [&](int row, double fraction) {
            // x starts past column 0 (40 wide) plus 2 pixels and moves a fraction of 196 across
            // column 1; y is 4 pixels into a 30-pixel row.
            return shot.pixelColor(40 + 2 + int(196 * fraction), row * 30 + 4);
        };
        // The style may tint a row (the current one): colours count within a small distance.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) <
                   40;
        };
        const QColor running(160, 196, 240), done(158, 214, 178);
        // Row 0 at 57%: 0.3 lies inside the bar and 0.8 outside it; row 1 at 100% is filled to
        // 0.95 with the finished colour.
        QVERIFY(near(at(0, 0.3), running));
        QVERIFY(!near(at(0, 0.8), running));
        QVERIFY(near(at(1, 0.95), done));
        QVERIFY(near(at(5, 0.95), problem) && !near(at(5, 0.95), done));
        QVERIFY(list.model()->index(5, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!list.model()->index(1, 0).data(Qt::ForegroundRole).isValid());
        // A failure text, an empty cell and "0%" get no bar at 5% or at 50% of the column.
        for (int row : {2, 3, 4})
            for (double fraction : {0.05, 0.5})
                QVERIFY(!near(at(row, fraction), running) && !near(at(row, fraction), done));
        // Painting leaves the cell texts exactly as written.
        for (int row = 0; row < texts.size(); ++row)
            QCOMPARE(list.cell(row, 1), texts[row]);
    }
};

LUNOVEX_TEST_MAIN(ReportListTest)
#include "tst_reportlist.moc"
