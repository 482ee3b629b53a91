// The download list survives a crash or a closed window: its rows are kept in a file as they
// change, and when the window opens again it offers the unfinished ones back.

#include "download/DownloadListKeeping.h"

#include "download/DownloadItem.h"
#include "download/fFileDownload.h"
#include "util/FileTypeSniff.h"
#include "util/PathNames.h"
#include "widgets/ReportList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace Lunovex {

namespace {

ItemState stateOf(const KeptRow& row)
{
    return ItemState(row.icon + 1);
}

QString pathOf(const KeptRow& row)
{
    return ItemFilePath(row.cells.value(ColumnFolder), row.cells.value(ColumnName),
                        row.cells.value(ColumnType));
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

bool isPlaceholder(const QString& path)
{
    QFile file(path);
    return file.size() == 2 && file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("\x01\x00", 2);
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
        if (stateOf(row) != Downloading) continue;
        row.icon = Waiting - 1;
        for (int column : {ColumnSize, ColumnReceived, ColumnProgress, ColumnSizeWord, ColumnProgressWord})
            row.cells[column].clear();
    }
    return kept;
}

QStringList LeftoversOfInterruptedRows(const KeptList& kept)
{
    // A finished row's file is whole, whatever another row of the same name left: rows put off by a
    // question may meet rows that finished since under their names.
    QSet<QString> finishedFiles;
    for (const KeptRow& row : kept.rows)
        if (stateOf(row) == Finished) finishedFiles.insert(QFileInfo(pathOf(row)).absoluteFilePath());
    QStringList leftovers;
    for (const KeptRow& row : kept.rows) {
        const ItemState state = stateOf(row);
        if (state == Finished) continue;
        const QString path = pathOf(row);
        const QFileInfo info(path);
        if (info.fileName().isEmpty()) continue;
        // The earlier file a re-download was to replace is the user's still.
        const QString earlier = row.cells.value(ColumnEarlierFile);
        const bool isEarlier = !earlier.isEmpty() && IsSamePath(earlier, path);
        if (IsFilePresent(path) && !isEarlier && !finishedFiles.contains(info.absoluteFilePath()) &&
            (state == Downloading || isPlaceholder(path) ||
             (row.cells.value(ColumnType).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 &&
              !IsWholePdf(path))))
            leftovers << path;
        if (state != Downloading) continue;
        // A body being written beside its target ("name.XXXXXX", "name.<8 hex>.part", the latter's
        // own part while a transfer writes it).
        static const QRegularExpression temporary(
            QStringLiteral("^\\.([A-Za-z0-9]{6}|[0-9a-f]{8}\\.part(\\.[0-9a-f]{8}\\.part)?)$"));
        for (const QString& name :
             info.dir().entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
            if (temporary.match(name.mid(info.fileName().size())).hasMatch())
                leftovers << info.dir().filePath(name);
    }
    return leftovers;
}

void fFileDownload::keepList()
{
    const QString path = ListKeeper::keptListPath(kDownloadListFile);
    KeptListOffer offer;
    if (ListKeeper::enabled()) offer = restoreKeptList(path);
    listKeeper_ = new ListKeeper(ListView3, path, kDownloadListKind);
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
    if (offer.answer != KeptListOffer::Answer::Restore) return offer;
    for (const QString& leftover : LeftoversOfInterruptedRows(offer.rows))
        QFile::remove(leftover);
    AppendKeptRows(ListView3, RowsToResume(std::move(offer.rows)));
    UpdateStatusCounts();
    return {};
}

} // namespace Lunovex
