/*
 * Moves a ReportList's rows to and from a ListKeeper. SnapshotOf copies each row's key, tag text,
 * icon and cells into a KeptList. AppendKeptRows adds kept rows back inside one batch. KeepRowsOf
 * builds a ListKeeper whose row source reads the list through lambdas, and connects the list
 * model's change signals to the keeper's changed slot.
 */
#include "widgets/KeptReportList.h"

#include "widgets/ReportList.h"

namespace Lunovex {

KeptList SnapshotOf(const ReportList* list, const QString& kind)
{
    KeptList kept;
    kept.kind = kind;
    kept.columns = list->columnCount();
    kept.rows.reserve(size_t(list->count()));
    for (int row = 0; row < list->count(); ++row)
        kept.rows.push_back({list->key(row), list->tag(row).toString(), list->icon(row), list->cells(row)});
    return kept;
}

void AppendKeptRows(ReportList* list, const KeptList& kept)
{
    list->beginBatch();
    for (const KeptRow& r : kept.rows) {
        // A key the list already holds makes addRow return -1, and that row is skipped. The first
        // kept cell becomes the row's text.
        const int row = list->addRow(r.key, r.cells.value(0), r.icon);
        if (row < 0) continue;
        // Kept cells beyond the list's current column count are dropped.
        for (int column = 1; column < r.cells.size() && column < list->columnCount(); ++column)
            list->setCell(row, column, r.cells[column]);
        if (!r.tag.isEmpty()) list->setTag(row, r.tag);
    }
    // The written rows reach the view in one dataChanged here, not one signal per row.
    list->endBatch();
}

ListKeeper* KeepRowsOf(ReportList* list, const QString& path, const QString& kind)
{
    KeptRowSource source;
    // Each lambda holds the list's raw pointer, so it must not run after the list is gone.
    source.flush = [list] { list->flushChanges(); };
    source.rows = [list, kind] { return SnapshotOf(list, kind); };
    source.holds = [list](const QString& key) { return list->contains(key); };
    auto* keeper = new ListKeeper(list, std::move(source), path, kind);
    // The model tells of written rows at most at each repaint tick, so this costs nothing per chunk.
    QAbstractItemModel* model = list->model();
    // Together these cover every way the rows change: cell, key, tag and icon writes (the deferred
    // dataChanged), additions, removals, sorting (layoutChanged) and clear (modelReset).
    QObject::connect(model, &QAbstractItemModel::dataChanged, keeper, &ListKeeper::changed);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, keeper, &ListKeeper::changed);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, keeper, &ListKeeper::changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, keeper, &ListKeeper::changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, keeper, &ListKeeper::changed);
    return keeper;
}

} // namespace Lunovex
