// The harvest list survives a crash or a closed window: kept in a file as it changes, offered back
// when the search window opens again.

#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "store/ListKeeper.h"
#include "widgets/KeptReportList.h"

#include <algorithm>

namespace Lunovex {

namespace {

const QString kHarvestListKind = QStringLiteral("fWebSearch/ListView1");

// Each entry's state, its text written anew in the interface's language (the list may have been
// kept in the other); an analysis the run did not finish is not done.
KeptList EntriesToResume(KeptList kept)
{
    for (KeptRow& row : kept.rows) {
        HandOffState state = KeptHandOffState(row.cells);
        if (state == HandOffState::Analysing) state = HandOffState::None;
        while (row.cells.size() <= HarvestHandOff)
            row.cells.append(QString());
        row.cells[HarvestHandOff] = QString::number(int(state));
        row.cells[HarvestStatus] = HandOffStatusText(state);
    }
    return kept;
}

} // namespace

void fWebSearch::keepList()
{
    const QString path = ListKeeper::keptListPath(QStringLiteral("harvest-list.dat"));
    KeptListOffer offer;
    if (ListKeeper::enabled()) offer = restoreKeptList(path);
    listKeeper_ = KeepRowsOf(ListView1, path, kHarvestListKind);
    if (offer.answer == KeptListOffer::Answer::Later) listKeeper_->carry(std::move(offer.rows));
}

KeptListOffer fWebSearch::restoreKeptList(const QString& path)
{
    KeptListOffer offer = TakeKeptList(
        this, path, kHarvestListKind, tr("保存的待下载列表已损坏，未能恢复，文件已移到："),
        [](const KeptList& kept) {
            // Asked about the entries still to hand to the download window, if any.
            const auto waiting = std::count_if(kept.rows.cbegin(), kept.rows.cend(), [](const KeptRow& row) {
                return KeptHandOffState(row.cells) != HandOffState::Done;
            });
            return waiting == 0 ? QString()
                                : tr("上次的待下载列表中有%n项，要恢复吗？", nullptr, int(waiting));
        });
    if (offer.answer != KeptListOffer::Answer::Restore) return offer;
    AppendKeptRows(ListView1, EntriesToResume(std::move(offer.rows)));
    updateCountLabel();
    return {};
}

} // namespace Lunovex
