#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <QTreeView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Lunovex {

// The report-view list control: rows with a unique key, a text (column 0), sub-items (columns
// 1..n-1), a tag and a small state icon, shown in a QTreeView without a tree.
//
// Rows are plain data. Writing a field only marks the row; the view hears of changed rows from one
// coalescing timer, so a transfer may rewrite its row after every chunk without a repaint each time.
// Rows are addressed by their 0-based position; a key finds its position in constant time.
class ReportList : public QTreeView
{
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

    // Columns: caption, width in pixels (at least the caption's, unless 0), alignment of the cells
    // and the caption.
    int addColumn(const QString& caption, int width, Qt::Alignment alignment = Qt::AlignLeft);
    int columnCount() const;
    QString columnCaption(int column) const;
    // Widens a column (never narrows it) so that its caption and each of texts show whole, in the
    // list's font: for columns whose texts are known beforehand, in whatever language they are. The
    // shared columns give up the room it takes.
    void widenColumnFor(int column, const QStringList& texts);

    // These columns share the list's width: as the list is resized they take the room the other
    // columns leave, or give it back, in proportion to their widths and never narrower than their
    // caption or a few characters. A width the user drags stays until the next resize.
    void shareWidthAmong(const QList<int>& columns);
    // This shared column has the first claim: where the list is too narrow for every shared column's
    // part, it keeps its part while the others give theirs, down to their narrowest.
    void setFirstClaim(int column);
    QList<int> sharedColumns() const { return sharedColumns_.keys(); }
    // The narrowest a shared column becomes.
    int narrowestShare(int column) const;

    // Keys compare exactly unless this is set before rows are added.
    void setKeysCaseInsensitive(bool insensitive);

    int count() const;
    // Appends a row; -1 (and nothing added) when the key is already taken. An empty key is no key.
    int addRow(const QString& key, const QString& text, int icon = -1);
    // Position of the row with that key, or -1.
    int indexOf(const QString& key) const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }

    QString key(int row) const;
    // A number that stays with the row for its whole life (sorting and removals leave it alone),
    // and the row's position from it in constant time; -1 once the row is gone.
    quint64 rowId(int row) const;
    int indexOfId(quint64 id) const;
    // False (key unchanged) when another row holds the new key.
    bool setKey(int row, const QString& key);

    QString text(int row) const { return cell(row, 0); }
    void setText(int row, const QString& text) { setCell(row, 0, text); }
    // column 0 is the text, 1..n-1 the sub-items.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Every cell of a row at once, one per column: a copy that costs no more than a pointer.
    QStringList cells(int row) const;

    QVariant tag(int row) const;
    void setTag(int row, const QVariant& tag);

    // Index into the icon list, -1 for none.
    void setIconList(const QList<QIcon>& icons);
    int icon(int row) const;
    void setIcon(int row, int icon);

    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    QList<int> selectedRows() const;
    int currentRow() const;
    void setCurrentRow(int row);

    void removeRow(int row);
    // Removes every row for which drop(row) holds, in one pass.
    void removeRowsWhere(const std::function<bool(int row)>& drop);
    void clear();

    // Sorts once by a column's text, case-insensitively and stably; later rows are not kept sorted.
    void sortOnce(int column, Qt::SortOrder order);
    // Sorts once by a key computed per row (for columns that need their own order).
    void sortOnceBy(const std::function<QString(int row)>& sortKey, Qt::SortOrder order);

    // Puts the rows in a new order: newOrder[i] is the present position of the row that goes to i.
    // Rows keep their ids, keys and selection marks.
    void reorderRows(const std::vector<int>& newOrder);

    // Row height in pixels (0: the font's), raised to what the list's font needs for a line of Latin
    // and Chinese text, so that no text clips at any font size.
    void setRowHeight(int pixels);
    int rowHeight() const;
    // Cells of this column that read "57%" get a bar of that length behind their text.
    void setProgressColumn(int column);

    // A row whose cell in column (usually a hidden one) is not empty shows that text in the tooltip
    // of each of its cells, below the cell's own text; words, when given, turn the cell into the text.
    void setNoteColumn(int column, std::function<QString(const QString& cell)> words = {});

    // Rows for which attention(row) holds (asked as they are drawn) show their text in the first
    // colour and their progress bar in the second: rows that ended other than they should have.
    void setAttentionRows(const std::function<bool(int row)>& attention, const QColor& text,
                          const QColor& bar);

    // Rows alternate between the two colours, also below the last row.
    void setStripes(const QColor& upper, const QColor& lower);

    // Hides the list during a pass over many rows, shows it again after.
    void beginBatch();
    void endBatch();

    // Tells the view about the rows written so far now instead of at the next repaint tick.
    void flushChanges();

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);
    void contextMenuRequestedAt(int row, const QPoint& globalPos);
    void columnHeaderClicked(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    class Delegate;
    Model* model_ = nullptr;
    Delegate* delegate_ = nullptr;
    void measureTextHeight();
    void shareWidth();
    QHash<int, int> sharedColumns_; // column, its part of the width
    int firstClaim_ = -1;
    bool sharing_ = false;
    QColor stripeUpper_, stripeLower_;
    int batchDepth_ = 0;
    bool wasVisibleBeforeBatch_ = false;
};

} // namespace Lunovex
