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

// Files that interrupted transfers left under the rows' names: the file of a row that was
// downloading, a transfer's two-byte placeholder, a PDF cut short under a row that did not finish,
// and the temporary files written beside a target. A whole file, or one of a finished row, stays.
QStringList LeftoversOfInterruptedRows(const KeptList& kept);

} // namespace Lunovex
