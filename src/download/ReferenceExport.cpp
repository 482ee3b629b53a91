// The list into a reference manager: every finished PDF row, in list order, as RIS or BibTeX, each
// with its title as harvested, what its PDF says of it (authors, journal, year, pages, ...), its DOI,
// its address and its file, so that the manager attaches the PDFs with complete references.

#include "download/ReferenceExport.h"

#include "download/FetchedLibrary.h"
#include "download/fFileDownload.h"
#include "library/LibraryReferences.h"
#include "pdf/PdfReader.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "widgets/ReportList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace Lunovex {

Task<QList<ReferenceEntry>> FinishedArticles(const fFileDownload* window)
{
    // The rows as plain data first: the list may change while the PDF helper reads.
    struct Candidate
    {
        QString title;    // as harvested
        QString baseName; // the file's name, the title of last resort
        QString doi;      // the address's
        QString address;
        QString path;
        QDate written;
        std::optional<ArticleMetadata> article; // as the library recorded it
    };
    QList<Candidate> candidates;
    for (int row = 0; row < window->list()->count(); ++row) {
        const DownloadItem item = window->item(row);
        if (item.state() != Finished ||
            item.Extension().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            continue;
        const QFileInfo file(ItemFilePath(item));
        if (!file.isFile()) continue; // skipped as too large, or gone since
        const QString path = file.absoluteFilePath();
        const std::optional<LibraryRecord> record = window->fetchedRecord(item);
        std::optional<ArticleMetadata> article;
        if (record && record->filePath == path && !record->sha256.isEmpty()) article = record->article;
        candidates.append({item.Title(), item.BaseName(), ArticleDoi(item), ArticleWebAddress(item), path,
                           file.lastModified().date(), article});
    }
    // A file the library has not (yet) recorded is read now, by the PDF helper.
    for (Candidate& candidate : candidates)
        if (!candidate.article) candidate.article = (co_await PdfReader::shared().examine(candidate.path)).article;

    QList<ReferenceEntry> entries;
    QSet<QString> seen;
    for (const Candidate& c : candidates) {
        const QString doi = c.doi.isEmpty() ? c.article->doi : c.doi;
        // Two rows of one article (two addresses of the same DOI) make one reference.
        const QString identity = doi.isEmpty() ? c.path : doi.toLower();
        if (seen.contains(identity)) continue;
        seen.insert(identity);
        entries.append({ArticleTitleOf(c.title, *c.article, c.baseName), doi, c.address, c.path, c.written,
                        *c.article});
    }
    co_return entries;
}

Task<> ExportReferences(fFileDownload* window, ReferenceFormat format)
{
    if (window->list()->count() == 0) co_return;
    const QList<ReferenceEntry> entries = co_await FinishedArticles(window);
    if (entries.isEmpty()) {
        MsgBox(window,
               QCoreApplication::translate("Lunovex::fFileDownload",
                                           "列表中还没有下载完成的PDF文件，没有可导出的文献。"),
               PromptIcon::Information);
        co_return;
    }
    SaveReferences(window, format, entries);
}

} // namespace Lunovex
