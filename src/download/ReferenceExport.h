#pragma once

#include "util/ReferenceFormats.h"

namespace Lunovex {

class fFileDownload;

// The list's finished PDF rows whose file is there, in list order, each article once, with what
// their PDFs say of them (as the library recorded it, else read from the file now).
QList<ReferenceEntry> FinishedArticles(const fFileDownload* window);

// "导出名称" ▸ RIS / BibTeX: asks for a file and writes the finished articles into it, in UTF-8.
void ExportReferences(fFileDownload* window, ReferenceFormat format);

} // namespace Lunovex
