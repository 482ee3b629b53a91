// The list into a reference manager: every finished PDF row, in list order, as RIS or BibTeX, each
// with its title as harvested, its DOI, its address and its file, so that the manager attaches the
// PDFs instead of guessing their metadata.

#include "download/ReferenceExport.h"

#include "download/FetchedLibrary.h"
#include "download/fFileDownload.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "widgets/ReportList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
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
        const QString doi = ArticleDoi(item);
        const QString path = file.absoluteFilePath();
        // Two rows of one article (two addresses of the same DOI) make one reference.
        if (const QString identity = doi.isEmpty() ? path : doi.toLower(); !seen.contains(identity))
            seen.insert(identity);
        else
            continue;
        entries.append({ArticleTitle(item), doi, ArticleWebAddress(item), path, file.lastModified().date()});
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
    const bool ris = format == ReferenceFormat::Ris;
    QString path =
        AskSaveFileName(window, QStringLiteral("referenceExport"),
                        ris ? QCoreApplication::translate("Lunovex::fFileDownload", "导出RIS")
                            : QCoreApplication::translate("Lunovex::fFileDownload", "导出BibTeX"),
                        QString(), ris ? QStringLiteral("RIS (*.ris)") : QStringLiteral("BibTeX (*.bib)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ris ? QStringLiteral(".ris") : QStringLiteral(".bib");

    const QByteArray text = (ris ? RisText(entries) : BibTeXText(entries)).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        MsgBox(window, file.errorString(), PromptIcon::Critical);
}

} // namespace Lunovex
