#pragma once

#include "flow/Task.h"
#include "util/ReferenceFormats.h"

namespace Lunovex {

class fFileDownload;

// The list's finished PDF rows whose file is there, in list order, each article once, with what
// their PDFs say of them (as the library recorded it, else asked of the PDF helper now).
Task<QList<ReferenceEntry>> FinishedArticles(const fFileDownload* window);

// "导出名称" ▸ RIS / BibTeX: asks for a file and writes the finished articles into it, in UTF-8. A
// flow of the window's: it ends with it.
Task<> ExportReferences(fFileDownload* window, ReferenceFormat format);

} // namespace Lunovex
