// The list into a reference manager: every finished PDF row, in list order, as RIS or BibTeX, each
// with its title as harvested, what its PDF says of it (authors, journal, year, pages, ...), its DOI,
// its address and its file, so that the manager attaches the PDFs with complete references.

#include "download/ReferenceExport.h"

#include "download/FetchedLibrary.h"
#include "download/fFileDownload.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "util/LibraryReferences.h"
#include "util/PdfMetadata.h"
#include "widgets/ReportList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace Lunovex {

QList<ReferenceEntry> FinishedArticles(const fFileDownload* window)
{
    QList<ReferenceEntry> entries;
    QSet<QString> seen;
    for (int row = 0; row < window->list()->count(); ++row) {
        const DownloadItem item = window->item(row);
        if (item.state() != Finished ||
            item.Extension().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            continue;
        const QFileInfo file(ItemFilePath(item));
        if (!file.isFile()) continue; // skipped as too large, or gone since
        const QString path = file.absoluteFilePath();
        // The library read the file as it recorded it; a file it has not (yet) recorded is read now.
        const std::optional<LibraryRecord> record = window->fetchedRecord(item);
        const ArticleMetadata article = record && record->filePath == path && !record->sha256.isEmpty()
                                            ? record->article
                                            : ReadPdfMetadata(path);
        QString doi = ArticleDoi(item);
        if (doi.isEmpty()) doi = article.doi;
        // Two rows of one article (two addresses of the same DOI) make one reference.
        if (const QString identity = doi.isEmpty() ? path : doi.toLower(); !seen.contains(identity))
            seen.insert(identity);
        else
            continue;
        entries.append({ArticleTitleOf(item.Title(), article, item.BaseName()), doi, ArticleWebAddress(item),
                        path, file.lastModified().date(), article});
    }
    return entries;
}

void ExportReferences(fFileDownload* window, ReferenceFormat format)
{
    if (window->list()->count() == 0) return;
    const QList<ReferenceEntry> entries = FinishedArticles(window);
    if (entries.isEmpty()) {
        MsgBox(window,
               QCoreApplication::translate("Lunovex::fFileDownload",
                                           "列表中还没有下载完成的PDF文件，没有可导出的文献。"),
               PromptIcon::Information);
        return;
    }
    SaveReferences(window, format, entries);
}

} // namespace Lunovex
