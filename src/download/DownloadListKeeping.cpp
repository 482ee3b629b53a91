// The download list survives a crash or a closed window: its rows are kept in a file as they
// change, and when the window opens again it offers the unfinished ones back.

#include "download/DownloadListKeeping.h"

#include "download/DownloadItem.h"
#include "download/FailureReason.h"
#include "download/fFileDownload.h"
#include "userfiles/FileGate.h"
#include "util/PathNames.h"
#include "widgets/KeptReportList.h"
#include "widgets/ReportList.h"

#include <QFileInfo>

namespace Lunovex {

namespace {

ItemState stateOf(const KeptRow& row)
{
    return ItemState(row.icon + 1);
}

// The words a row says, written anew in the interface's language, whichever language kept them. A row
// kept before rows kept their words is read from its texts.
void sayWordsInUse(KeptRow& row)
{
    while (row.cells.size() <= ColumnProgressWord)
        row.cells.append(QString());
    for (const auto& [text, kept] :
         {std::pair{ColumnSize, ColumnSizeWord}, std::pair{ColumnProgress, ColumnProgressWord}}) {
        RowWord word = RowWordFromCode(row.cells[kept]);
        if (word == RowWord::None) word = RowWordOf(row.cells[text]);
        if (word == RowWord::None) continue;
        row.cells[text] = RowWordText(word);
        row.cells[kept] = RowWordCode(word);
    }
}

// A failed row kept by a version that left the last percentage in "百分比" says why it failed there
// instead, as a row that fails now does; a stopped one keeps its percentage, unless it reads as a
// whole file.
void sayWhyFailed(KeptRow& row)
{
    if (stateOf(row) != Failed || !row.cells[ColumnProgressWord].isEmpty()) return;
    const QString code = row.cells.value(ColumnFailureReason);
    RowWord word = code.isEmpty() ? RowWord::None : FailureReasonWord(code);
    if (word == RowWord::None && row.cells[ColumnProgress] == QLatin1String("100%"))
        word = code.isEmpty() ? RowWord::OtherFault : RowWord::DownloadCancelled;
    if (word == RowWord::None) return;
    row.cells[ColumnProgress] = RowWordText(word);
    row.cells[ColumnProgressWord] = RowWordCode(word);
}

} // namespace

int CountUnfinishedRows(const KeptList& kept)
{
    int count = 0;
    for (const KeptRow& row : kept.rows)
        if (stateOf(row) != Finished) ++count;
    return count;
}

KeptList RowsToResume(KeptList kept)
{
    for (KeptRow& row : kept.rows) {
        sayWordsInUse(row);
        sayWhyFailed(row);
        // What the row's transfer made is gone by now (RemoveLeftovers).
        if (row.cells.size() > ColumnMadeFiles) row.cells[ColumnMadeFiles].clear();
        if (stateOf(row) != Downloading) continue;
        row.icon = Waiting - 1;
        for (int column : {ColumnSize, ColumnReceived, ColumnProgress, ColumnSizeWord, ColumnProgressWord})
            row.cells[column].clear();
    }
    return kept;
}

QStringList FilesMadeByRows(const KeptList& kept)
{
    QStringList made;
    for (const KeptRow& row : kept.rows) {
        const QFileInfo own(ItemFilePath(row.cells.value(ColumnFolder), row.cells.value(ColumnName),
                                         row.cells.value(ColumnType)));
        if (own.fileName().isEmpty()) continue;
        // A list an earlier version kept says nothing of what its transfers made that could be told
        // from a file of the user's: nothing of it is removed.
        const QString entries = row.cells.value(ColumnMadeFiles);
        if (entries.isEmpty()) continue;
        // A transfer makes files under its row's name or beside it, nowhere else: a list changed
        // since it was kept names no other file for removal.
        for (const QString& entry : entries.split(QLatin1Char('\n'))) {
            const QFileInfo file(MadeFilePath(entry));
            if (IsSamePath(file.absolutePath(), own.absolutePath()) &&
                (file.fileName() == own.fileName() ||
                 file.fileName().startsWith(own.fileName() + QLatin1Char('.'))))
                made << entry;
        }
    }
    return made;
}

void fFileDownload::keepList()
{
    const QString path = ListKeeper::keptListPath(kDownloadListFile);
    KeptListOffer offer;
    if (ListKeeper::enabled()) offer = restoreKeptList(path);
    listKeeper_ = KeepRowsOf(ListView3, path, kDownloadListKind);
    if (offer.answer == KeptListOffer::Answer::Later) listKeeper_->carry(std::move(offer.rows));
}

KeptListOffer fFileDownload::restoreKeptList(const QString& path)
{
    KeptListOffer offer =
        TakeKeptList(this, path, kDownloadListKind, tr("保存的下载列表已损坏，未能恢复，文件已移到："),
                     [](const KeptList& rows) {
                         const int unfinished = CountUnfinishedRows(rows);
                         return unfinished == 0
                                    ? QString()
                                    : tr("上次的下载列表中有%n项没有完成，要恢复吗？", nullptr, unfinished);
                     });
    // What a run that ended before its rows did left beside their files goes, whether the rows come
    // back or not: exactly the files its transfers made, nothing found by its name.
    if (offer.answer == KeptListOffer::Answer::Restore || offer.answer == KeptListOffer::Answer::Declined)
        RemoveLeftovers(FilesMadeByRows(offer.rows));
    if (offer.answer != KeptListOffer::Answer::Restore) return offer;
    AppendKeptRows(ListView3, RowsToResume(std::move(offer.rows)));
    UpdateStatusCounts();
    return {};
}

} // namespace Lunovex
