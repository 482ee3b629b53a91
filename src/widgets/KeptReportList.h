#pragma once

#include "store/ListKeeper.h"

namespace Lunovex {

class ReportList;

// A report list's rows kept in a file: the list hands them over as plain data (store/ListKeeper), and
// takes kept rows back.

// The rows as plain data, taken in one pass that shares every text with the list (nothing is
// copied until the list writes a cell again).
KeptList SnapshotOf(const ReportList* list, const QString& kind);
// Appends the kept rows (rows whose key the list already holds are left out).
void AppendKeptRows(ReportList* list, const KeptList& kept);
// Keeps the list's rows in the file at path as they change; the keeper ends with the list.
ListKeeper* KeepRowsOf(ReportList* list, const QString& path, const QString& kind);

} // namespace Lunovex
