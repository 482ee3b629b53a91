#pragma once

#include "store/LibraryStore.h"
#include "util/ReferenceFormats.h"

class QWidget;

namespace Lunovex {

// The title an article goes by: as harvested; else as its PDF gives it; else the name it was
// saved under.
QString ArticleTitleOf(const QString& harvested, const ArticleMetadata& article, const QString& savedName);

// A library record as a reference manager takes it in.
ReferenceEntry ReferenceEntryOf(const LibraryRecord& record);

// Asks owner's user for a file (the save dialog captioned 导出RIS / 导出BibTeX) and writes the
// entries into it in UTF-8, beside the file and then over it; says why when it cannot.
void SaveReferences(QWidget* owner, ReferenceFormat format, const QList<ReferenceEntry>& entries);

} // namespace Lunovex
