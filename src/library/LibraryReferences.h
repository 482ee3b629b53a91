#pragma once

#include "store/LibraryStore.h"
#include "util/ReferenceFormats.h"

class QDate;
class QWidget;

namespace Lunovex {

// The title an article goes by: as harvested; else as its PDF gives it; else the name it was
// saved under.
QString ArticleTitleOf(const QString& harvested, const ArticleMetadata& article, const QString& savedName);

// A library record as a reference manager takes it in.
ReferenceEntry ReferenceEntryOf(const LibraryRecord& record);

// The name an export proposes: the name (a library's, an article's title, cut when long) with the
// date and the format's extension, safe as a file's name.
QString ProposedExportName(const QString& name, const QDate& date, ReferenceFormat format);

// The extension a format's file has ("ris", "bib", "json").
QString ReferenceExtension(ReferenceFormat format);

// Asks owner's user for a file (the save dialog captioned 导出RIS / 导出BibTeX / 导出CSL-JSON, proposing
// name, or the first entry's title, with the date) and writes the entries into it in UTF-8, beside the file
// and then over it; says where it went, or why it could not.
void SaveReferences(QWidget* owner, ReferenceFormat format, const QList<ReferenceEntry>& entries,
                    const QString& name = {});

} // namespace Lunovex
