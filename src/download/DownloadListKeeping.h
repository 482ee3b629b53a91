#pragma once

#include "store/ListKeeper.h"

#include <QStringList>

namespace Lunovex {

// What the download list's file says of a run that ended before its rows did.

// The file's kind, so that no other list's file is taken for it.
inline const QString kDownloadListKind = QStringLiteral("fFileDownload/ListView3");
// Its name in the per-user data folder.
inline const QString kDownloadListFile = QStringLiteral("download-list.dat");

// Rows that did not finish (waiting, downloading, failed).
int CountUnfinishedRows(const KeptList& kept);

// The rows as they go on: a row that was downloading waits again, its progress emptied; every word a
// row says is said in the interface's language.
KeptList RowsToResume(KeptList kept);

// The files the rows' transfers said they made and held when the list was last kept (the bodies
// beside their names, each with what it was made as): what a run that ended before its rows did may have left.
// Only a row's own name and the names beside it count.
QStringList FilesMadeByRows(const KeptList& kept);

} // namespace Lunovex
