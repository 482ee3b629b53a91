/*
 * Provides a flat, keyed report list on top of QTreeView. A private table model owns the rows and
 * indexes them both by normalised key and by a per-model id. A delegate gives rows their fixed
 * height and draws percentage bars. Writes to a cell, key, tag or icon only widen a dirty row
 * range, and one dataChanged covers that range when the single-shot timer fires, when the
 * outermost batch ends or when flushChanges is called. Removing, clearing and reordering flush
 * first. Chosen columns share whatever viewport width the other columns leave, in proportion to
 * remembered parts, and this is redone on each resize.
 */
#include "widgets/ReportList.h"

#include <QTextLayout>
#include <cmath>

#include "platform/Clock.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Lunovex {

namespace {

struct Row
{
    QString key;
    QStringList cells; // one per column, column 0 is the row's text
    QVariant tag;
    int icon = -1;
    // This is the row's current index, which renumberFrom keeps in step. indexOf and indexOfId
    // return it.
    int position = 0;
    // Ids come from nextId and are never reused, not even after removeAll, so they stay valid
    // across sorting and removals. 0 means no row.
    quint64 id = 0;
};

struct Column
{
    QString caption;
    Qt::Alignment alignment;
};

} // namespace

class ReportList::Model final : public QAbstractTableModel
{
public:
    explicit Model(QObject* parent) : QAbstractTableModel(parent)
    {
        repaint_.setSingleShot(true);
        connect(&repaint_, &QTimer::timeout, this, &Model::flush);
    }

    // The rows vector owns each Row, and both hashes point into it. Each removal must take a row
    // out of the hashes before it is erased.
    std::vector<std::unique_ptr<Row>> rows;
    QHash<QString, Row*> byKey;
    QHash<quint64, Row*> byId;
    quint64 nextId = 1;
    QList<Column> columns;
    QList<QIcon> icons;
    // This only changes the lookup key in byKey. The stored key keeps its own case.
    bool caseInsensitive = false;

    QString normalisedKey(const QString& key) const { return caseInsensitive ? key.toLower() : key; }

    Row* rowAt(int row) const
    {
        // Every accessor below relies on this null for an out-of-range row.
        return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].get() : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row* row = rowAt(index.row());
        if (!row || index.column() >= columns.size()) return {};
        switch (role) {
        case Qt::DisplayRole:
            return row->cells.value(index.column());
        case Qt::ToolTipRole: {
            // A row's note (why it failed) is told over each of its cells, under the cell's own text.
            const QString text = row->cells.value(index.column());
            // For example, a cell "foo" with the note "timeout" shows "foo\ntimeout". In the note
            // column itself, or over an empty cell, the note shows alone.
            QString note = noteColumn >= 0 ? row->cells.value(noteColumn) : QString();
            if (!note.isEmpty() && noteWords) note = noteWords(note);
            if (note.isEmpty()) return text;
            return text.isEmpty() || index.column() == noteColumn ? note : text + QLatin1Char('\n') + note;
        }
        case Qt::DecorationRole:
            // An icon index outside the icon list shows no icon.
            if (index.column() == 0 && row->icon >= 0 && row->icon < icons.size()) return icons[row->icon];
            return {};
        case Qt::TextAlignmentRole:
            return QVariant(columns[index.column()].alignment | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // The attention callback is asked once for each painted cell of a row.
            if (attention && attention(index.row())) return QBrush(attentionText);
            return {};
        default:
            return {};
        }
    }

    // Rows that ended other than they should have, told apart by colour.
    std::function<bool(int row)> attention;
    QColor attentionText;
    int noteColumn = -1;
    std::function<QString(const QString&)> noteWords;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return {};
        if (role == Qt::DisplayRole) return columns[section].caption;
        if (role == Qt::TextAlignmentRole) return QVariant(columns[section].alignment | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // A written row waits for the next repaint tick.
    void markChanged(int row)
    {
        // The range only grows. For example, writes to rows 5 and then 2 give the range 2..5, and
        // the timer starts only if it is not already running, so every write in one tick leads to
        // one signal.
        dirtyFirst_ = std::min(dirtyFirst_, row);
        dirtyLast_ = std::max(dirtyLast_, row);
        if (!repaint_.isActive()) repaint_.start(Timing::current().listRepaint);
    }

    void flush()
    {
        repaint_.stop();
        // Rows may have been removed since they were marked. For example, a range of 3..10 over
        // six rows emits 3..5.
        const int last = std::min(dirtyLast_, int(rows.size()) - 1);
        if (dirtyFirst_ <= last && !columns.isEmpty())
            emit dataChanged(index(dirtyFirst_, 0), index(last, int(columns.size()) - 1));
        // This resets the range to empty (first above last), so a flush with nothing marked emits
        // nothing.
        dirtyFirst_ = std::numeric_limits<int>::max();
        dirtyLast_ = -1;
    }

    void appendColumn(const Column& column)
    {
        const int at = int(columns.size());
        beginInsertColumns({}, at, at);
        columns.append(column);
        // Each existing row gets an empty cell, which keeps each row's cell count equal to the
        // column count.
        for (auto& row : rows)
            row->cells.append(QString());
        endInsertColumns();
    }

    void appendRow(std::unique_ptr<Row> row)
    {
        const int at = int(rows.size());
        row->position = at;
        row->id = nextId++;
        byId.insert(row->id, row.get());
        beginInsertRows({}, at, at);
        // Rows without a key are not indexed, so any number of them may exist. Callers must check
        // for a duplicate key first, because insert would replace the entry.
        if (!row->key.isEmpty()) byKey.insert(normalisedKey(row->key), row.get());
        rows.push_back(std::move(row));
        endInsertRows();
    }

    // Removes rows first..last; positions after them are renumbered only when asked, so a batch
    // of removals pays for it once.
    void removeRange(int first, int last, bool renumber)
    {
        // Flushing first keeps the deferred dataChanged from naming positions that are about to
        // shift or vanish.
        flush();
        beginRemoveRows({}, first, last);
        for (int i = first; i <= last; ++i) {
            if (!rows[size_t(i)]->key.isEmpty()) byKey.remove(normalisedKey(rows[size_t(i)]->key));
            byId.remove(rows[size_t(i)]->id);
        }
        // The Rows are destroyed here, after the hashes no longer point to them.
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        if (renumber) renumberFrom(first);
        endRemoveRows();
    }

    void removeAll()
    {
        flush();
        // nextId is not reset, so ids given after a clear never repeat earlier ones.
        beginResetModel();
        rows.clear();
        byKey.clear();
        byId.clear();
        endResetModel();
    }

    void renumberFrom(int first)
    {
        // Positions from first onward are set to their vector index. A negative first starts at 0.
        for (size_t i = size_t(std::max(first, 0)); i < rows.size(); ++i)
            rows[i]->position = int(i);
    }

    // Reorders the rows as order says (order[new] = old position), keeping selections and the
    // current row on the same rows.
    void reorder(const std::vector<int>& order)
    {
        flush();
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // This inverts order: for order {2,0,1}, old row 2 goes to 0, old 0 goes to 1 and old 1
        // goes to 2. Order must be a permutation of every row.
        std::vector<int> newPosition(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            newPosition[size_t(order[i])] = int(i);
        std::vector<std::unique_ptr<Row>> sorted(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            sorted[i] = std::move(rows[size_t(order[i])]);
        rows = std::move(sorted);
        renumberFrom(0);
        // Persistent indexes (selection, current row) still carry old row numbers, and each one is
        // moved to its row's new position.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(index.isValid() ? this->index(newPosition[size_t(index.row())], index.column())
                                         : QModelIndex());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    QTimer repaint_;
    int dirtyFirst_ = std::numeric_limits<int>::max();
    int dirtyLast_ = -1;
};

// Gives every row the list's fixed height when one is set, and draws the progress bars.
class ReportList::Delegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Zero leaves the height to the style's size hint.
    int rowHeight = 0;
    int textHeight = 0; // what one line of the list's font needs, fallback fonts included
    int progressColumn = -1;
    std::function<bool(int row)> attention;
    QColor attentionBar;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == progressColumn) {
            const QString text = index.data().toString();
            bool ok = false;
            // Only text such as "42%" draws a bar. Text without a trailing percent sign, text that
            // is not a whole number, and zero or less draw none, and values above 100 fill the
            // cell.
            const int percent = text.endsWith(QLatin1Char('%')) ? text.chopped(1).toInt(&ok) : 0;
            if (ok && percent > 0) {
                QRect bar = option.rect.adjusted(2, 2, -2, -2);
                // For example, a 104-pixel cell gives a 100-pixel inner rect, and 42% gives a
                // 42-pixel bar.
                bar.setWidth(bar.width() * std::min(percent, 100) / 100);
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                const bool problem = attention && attention(index.row());
                // A row needing attention gets its own bar colour. Otherwise the bar is green when
                // complete and blue while running.
                painter->setBrush(problem ? attentionBar
                                          : (percent >= 100 ? QColor(158, 214, 178) : QColor(160, 196, 240)));
                painter->drawRoundedRect(bar, 2, 2);
                painter->restore();
            }
        }
        // The base paint comes after the bar, so the text is drawn on top of it.
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A fixed height never goes below what one line of text needs, fallback fonts included.
        size.setHeight(std::max(rowHeight > 0 ? rowHeight : size.height(), textHeight));
        return size;
    }
};

ReportList::ReportList(QWidget* parent)
    : QTreeView(parent), model_(new Model(this)), delegate_(new Delegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // With uniform heights the view takes every row's height from one row, which matches the
    // delegate's fixed height.
    setUniformRowHeights(true);
    measureTextHeight();
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    // The last section does not stretch, because the shared columns fill the width instead.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &ReportList::columnHeaderClicked);
    // A shared column's width set from outside (the user's drag, a fit to its contents): the shared
    // columns' widths as they now stand are their new parts.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // shareWidth's own resizes set sharing_ and are ignored here. When the user resizes a
        // shared column, every shared column's current width, at least 1, becomes its part.
        if (sharing_ || !sharedColumns_.contains(column) || width <= 0) return;
        for (auto it = sharedColumns_.begin(); it != sharedColumns_.end(); ++it)
            it.value() = std::max(1, columnWidth(it.key()));
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit rowClicked(index.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row()); });
}

ReportList::~ReportList() = default;

int ReportList::addColumn(const QString& caption, int width, Qt::Alignment alignment)
{
    const int column = int(model_->columns.size());
    model_->appendColumn({caption, alignment});
    // A caption longer than the width it was given (a translation, a larger font) shows whole.
    setColumnWidth(column, width > 0 ? std::max(width, header()->sectionSizeHint(column)) : width);
    return column;
}

void ReportList::shareWidthAmong(const QList<int>& columns)
{
    // The new set replaces any earlier one, and each column's part starts as its current width, at
    // least 1.
    sharedColumns_.clear();
    for (int column : columns)
        sharedColumns_[column] = std::max(1, columnWidth(column));
    shareWidth();
}

void ReportList::setFirstClaim(int column)
{
    firstClaim_ = column;
    shareWidth();
}

int ReportList::narrowestShare(int column) const
{
    // A shared column never goes below its header's hint or eight average characters.
    return std::max(header()->sectionSizeHint(column), fontMetrics().averageCharWidth() * 8);
}

void ReportList::shareWidth()
{
    // Each shared column's part: the width it was given or the user last gave it, not the width a
    // narrow moment left it (the list is small before its window is laid out).
    QHash<int, int> open;
    // Room is the viewport width less every visible column that does not share. Hidden columns
    // take no part.
    int room = viewport()->width();
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnHidden(column)) continue;
        if (sharedColumns_.contains(column))
            open[column] = sharedColumns_[column];
        else
            room -= columnWidth(column);
    }
    // Nothing is done before the viewport has a width, so an early small layout does not overwrite
    // the parts.
    if (open.isEmpty() || viewport()->width() <= 0) return;
    QHash<int, int> widths;
    // The column with the first claim keeps its part where the others can give up theirs.
    if (open.contains(firstClaim_)) {
        qint64 parts = 0;
        int othersNarrowest = 0;
        for (auto it = open.cbegin(); it != open.cend(); ++it) {
            parts += it.value();
            if (it.key() != firstClaim_) othersNarrowest += narrowestShare(it.key());
        }
        // For example, with room 500, a first claim of 400 and two others at 200 with narrowest 80
        // each, the parts total 800. The first claim gets max(its narrowest, min(400, 500−160)) =
        // 340, leaving 160.
        if (parts > room && open.size() > 1) {
            const int first =
                std::max(narrowestShare(firstClaim_), std::min(open[firstClaim_], room - othersNarrowest));
            widths[firstClaim_] = first;
            room -= first;
            open.remove(firstClaim_);
        }
    }
    // A column whose part would be narrower than its narrowest keeps that, and the others share
    // what is left.
    for (bool settled = false; !settled;) {
        settled = true;
        qint64 parts = 0;
        for (auto it = open.cbegin(); it != open.cend(); ++it)
            parts += it.value();
        for (auto it = open.cbegin(); it != open.cend(); ++it) {
            // This is the column's proportional share. For example, with room 300 and parts 100
            // and 500, the shares are 50 and 250. If the narrowest is 80, the first column is
            // pinned at 80 and the loop restarts with 220 for the other column.
            const int share = int(qint64(room) * it.value() / std::max<qint64>(1, parts));
            if (share < narrowestShare(it.key())) {
                widths[it.key()] = narrowestShare(it.key());
                room -= widths[it.key()];
                open.remove(it.key());
                settled = false;
                break;
            }
            widths[it.key()] = share;
        }
    }
    // What rounding left over goes to one of them.
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        room -= widths[it.key()];
    // Integer division leaves a remainder, which goes to the first open column in hash order. For
    // example, 100 split three equal ways gives 33, 33 and 34.
    if (!open.isEmpty()) widths[open.cbegin().key()] += room;
    // While this is set, the sectionResized handler leaves the parts alone.
    const QScopedValueRollback<bool> sharing(sharing_, true);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (columnWidth(it.key()) != it.value()) setColumnWidth(it.key(), it.value());
}

void ReportList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    shareWidth();
}

// This only ever widens a column. Widening a shared column goes through the sectionResized
// handler, which records new parts.
void ReportList::widenColumnFor(int column, const QStringList& texts)
{
    // The cell's text has the style's focus margin and a pixel on each side; a few pixels spare.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    int needed = header()->sectionSizeHint(column);
    for (const QString& text : texts)
        needed = std::max(needed, fontMetrics().horizontalAdvance(text) + margins);
    if (needed <= columnWidth(column)) return;
    setColumnWidth(column, needed);
    // The shared columns give up what this one took.
    if (!sharedColumns_.contains(column)) shareWidth();
}

int ReportList::columnCount() const
{
    return int(model_->columns.size());
}

QString ReportList::columnCaption(int column) const
{
    return column >= 0 && column < model_->columns.size() ? model_->columns[column].caption : QString();
}

void ReportList::setKeysCaseInsensitive(bool insensitive)
{
    model_->caseInsensitive = insensitive;
    model_->byKey.clear();
    for (auto& row : model_->rows)
        if (!row->key.isEmpty()) model_->byKey.insert(model_->normalisedKey(row->key), row.get());
}

int ReportList::count() const
{
    return int(model_->rows.size());
}

int ReportList::addRow(const QString& key, const QString& text, int icon)
{
    // An empty key never conflicts. A key already held, after normalisation, adds nothing and
    // returns -1.
    if (!key.isEmpty() && model_->byKey.contains(model_->normalisedKey(key))) return -1;
    auto row = std::make_unique<Row>();
    row->key = key;
    // There is at least one cell, so a row's text has a place even before any column exists.
    row->cells.resize(std::max<qsizetype>(1, model_->columns.size()));
    row->cells[0] = text;
    row->icon = icon;
    model_->appendRow(std::move(row));
    return count() - 1;
}

int ReportList::indexOf(const QString& key) const
{
    if (key.isEmpty()) return -1;
    const Row* row = model_->byKey.value(model_->normalisedKey(key));
    // This relies on positions being current, which is why removeRowsWhere's drop must not look
    // rows up by key.
    return row ? row->position : -1;
}

quint64 ReportList::rowId(int row) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->id : 0;
}

int ReportList::indexOfId(quint64 id) const
{
    const Row* r = model_->byId.value(id);
    return r ? r->position : -1;
}

QString ReportList::key(int row) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->key : QString();
}

bool ReportList::setKey(int row, const QString& key)
{
    Row* r = model_->rowAt(row);
    if (!r) return false;
    const QString newKey = model_->normalisedKey(key);
    // A key that is the same apart from case only changes the stored spelling, with no repaint.
    if (newKey == model_->normalisedKey(r->key)) {
        r->key = key;
        return true;
    }
    // A key held by another row is refused. An empty key takes the row out of the index.
    if (!key.isEmpty() && model_->byKey.contains(newKey)) return false;
    if (!r->key.isEmpty()) model_->byKey.remove(model_->normalisedKey(r->key));
    r->key = key;
    if (!key.isEmpty()) model_->byKey.insert(newKey, r);
    model_->markChanged(row);
    return true;
}

QString ReportList::cell(int row, int column) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->cells.value(column) : QString();
}

QStringList ReportList::cells(int row) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->cells : QStringList();
}

void ReportList::setCell(int row, int column, const QString& text)
{
    Row* r = model_->rowAt(row);
    // Cells are only written within the row's existing cells, and unchanged text marks nothing.
    if (!r || column < 0 || column >= r->cells.size() || r->cells[column] == text) return;
    r->cells[column] = text;
    model_->markChanged(row);
}

QVariant ReportList::tag(int row) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->tag : QVariant();
}

void ReportList::setTag(int row, const QVariant& tag)
{
    Row* r = model_->rowAt(row);
    if (!r || r->tag == tag) return;
    r->tag = tag;
    model_->markChanged(row);
}

void ReportList::setIconList(const QList<QIcon>& icons)
{
    model_->icons = icons;
    // New icons repaint column 0 at once rather than waiting for the repaint tick.
    if (count() > 0)
        emit model_->dataChanged(model_->index(0, 0), model_->index(count() - 1, 0), {Qt::DecorationRole});
}

int ReportList::icon(int row) const
{
    const Row* r = model_->rowAt(row);
    return r ? r->icon : -1;
}

void ReportList::setIcon(int row, int icon)
{
    Row* r = model_->rowAt(row);
    if (!r || r->icon == icon) return;
    r->icon = icon;
    model_->markChanged(row);
}

bool ReportList::isSelected(int row) const
{
    return model_->rowAt(row) && selectionModel()->isRowSelected(row, {});
}

void ReportList::setSelected(int row, bool selected)
{
    // An index needs at least one column, and the Rows flag selects or clears the whole row.
    if (!model_->rowAt(row) || columnCount() == 0) return;
    selectionModel()->select(model_->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

QList<int> ReportList::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Rows come back in ascending order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ReportList::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void ReportList::setCurrentRow(int row)
{
    if (model_->rowAt(row) && columnCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

void ReportList::removeRow(int row)
{
    // Positions after the row are renumbered at once.
    if (model_->rowAt(row)) model_->removeRange(row, row, true);
}

void ReportList::removeRowsWhere(const std::function<bool(int row)>& drop)
{
    // Walk from the end so each removal leaves the positions still to be tested alone, and remove
    // runs of neighbours in one step. drop() may read the rows it is asked about, but not look rows
    // up by key: positions are renumbered once at the end.
    int row = count() - 1;
    while (row >= 0) {
        if (!drop(row)) {
            --row;
            continue;
        }
        const int last = row;
        // For example, if rows 7, 6 and 5 all drop, they go in one removeRange(5, 7).
        while (row - 1 >= 0 && drop(row - 1))
            --row;
        model_->removeRange(row, last, false);
        --row;
    }
    model_->renumberFrom(0);
}

void ReportList::clear()
{
    model_->removeAll();
}

void ReportList::sortOnce(int column, Qt::SortOrder order)
{
    sortOnceBy([this, column](int row) { return cell(row, column); }, order);
}

void ReportList::sortOnceBy(const std::function<QString(int row)>& sortKey, Qt::SortOrder order)
{
    // Each row's sort key is computed once before sorting, not once per comparison.
    std::vector<QString> keys(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        keys[size_t(i)] = sortKey(i);
    std::vector<int> permutation(keys.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    // The sort is stable and case-insensitive, so rows with equal keys keep their order in both
    // directions. Rows added later are not placed into the order.
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        const int c = QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    model_->reorder(permutation);
}

void ReportList::reorderRows(const std::vector<int>& newOrder)
{
    // newOrder[new] gives the old position, as in Model::reorder.
    if (int(newOrder.size()) != count()) return;
    std::vector<bool> seen(newOrder.size());
    for (int from : newOrder) {
        if (from < 0 || from >= count() || seen[size_t(from)])
            return; // not a permutation: leave the rows as they are
        seen[size_t(from)] = true;
    }
    model_->reorder(newOrder);
}

void ReportList::setRowHeight(int pixels)
{
    // A negative height becomes zero, which hands the height back to the style. doItemsLayout
    // makes the view ask for size hints again.
    delegate_->rowHeight = std::max(0, pixels);
    doItemsLayout();
}

void ReportList::measureTextHeight()
{
    // Chinese comes from a fallback font that is often taller than the list's own: a laid-out line
    // of both tells the height the primary font's metrics would not.
    QTextLayout layout(QStringLiteral("Ag\u56fd\u5b57"), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Two pixels are added to the laid-out line's height.
    delegate_->textHeight = int(std::ceil(line.height())) + 2;
}

void ReportList::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    // A new font needs the text height measured again.
    if (event->type() == QEvent::FontChange) {
        measureTextHeight();
        doItemsLayout();
    }
}

int ReportList::rowHeight() const
{
    // When rows have no fixed height, the first row's real height is used, and an empty list uses
    // the font's height plus two.
    if (delegate_->rowHeight > 0) return std::max(delegate_->rowHeight, delegate_->textHeight);
    if (count() > 0) return std::max(1, QTreeView::rowHeight(model_->index(0, 0)));
    return fontMetrics().height() + 2;
}

void ReportList::setProgressColumn(int column)
{
    // A column of -1 turns the bars off.
    delegate_->progressColumn = column;
    viewport()->update();
}

void ReportList::setNoteColumn(int column, std::function<QString(const QString& cell)> words)
{
    model_->noteColumn = column;
    model_->noteWords = std::move(words);
}

void ReportList::setAttentionRows(const std::function<bool(int row)>& attention, const QColor& text,
                                  const QColor& bar)
{
    // The same callback colours both the text (through the model) and the bar (through the
    // delegate).
    model_->attention = attention;
    model_->attentionText = text;
    delegate_->attention = attention;
    delegate_->attentionBar = bar;
    viewport()->update();
}

void ReportList::setStripes(const QColor& upper, const QColor& lower)
{
    // The stripes are painted only while both colours are valid, so an invalid QColor turns them
    // off.
    stripeUpper_ = upper;
    stripeLower_ = lower;
    viewport()->update();
}

void ReportList::beginBatch()
{
    // Repaints are held back rather than the list hidden, so the window's layout does not jump.
    if (batchDepth_++ == 0) {
        wasVisibleBeforeBatch_ = updatesEnabled();
        setUpdatesEnabled(false);
    }
}

void ReportList::endBatch()
{
    // An endBatch without a matching beginBatch is ignored.
    if (batchDepth_ > 0 && --batchDepth_ == 0) {
        // Every change held back during the batch goes out in one signal before painting resumes.
        model_->flush();
        setUpdatesEnabled(wasVisibleBeforeBatch_);
    }
}

void ReportList::flushChanges()
{
    model_->flush();
}

void ReportList::paintEvent(QPaintEvent* event)
{
    if (stripeUpper_.isValid() && stripeLower_.isValid()) {
        // Bands line up with the rows: find the first visible row and paint outwards from its top.
        const int height = rowHeight();
        int firstRow = 0;
        int top = 0;
        const QModelIndex first = indexAt(QPoint(0, 0));
        if (first.isValid()) {
            // Parity comes from the row's index, not its screen position, so each band stays with
            // its row while scrolling.
            firstRow = first.row();
            top = visualRect(first).top();
        } else if (count() > 0) {
            const QRect last = visualRect(model_->index(count() - 1, 0));
            firstRow = count();
            top = last.bottom() + 1;
        }
        QPainter painter(viewport());
        int rowIndex = firstRow;
        // Every band is given the same height, which holds because rows have uniform heights.
        for (int y = top; y < viewport()->height(); y += height, ++rowIndex)
            painter.fillRect(QRect(0, y, viewport()->width(), height),
                             rowIndex % 2 == 0 ? stripeUpper_ : stripeLower_);
    }
    QTreeView::paintEvent(event);
}

void ReportList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    // The row is -1 when the click is not over a row, and the global position is passed on for
    // placing a menu.
    emit contextMenuRequestedAt(index.isValid() ? index.row() : -1, event->globalPos());
}

} // namespace Lunovex
