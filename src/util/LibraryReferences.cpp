/*
 * Turns library records into reference-manager entries and writes a list of them to a RIS or
 * BibTeX file the user picks. ReferenceEntryOf takes its title through ArticleTitleOf and prefers
 * each record field over what the PDF gave. SaveReferences asks for a path, adds a missing
 * extension, and then writes the UTF-8 text through QSaveFile.
 */
#include "util/LibraryReferences.h"

#include "platform/DialogFolders.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Lunovex {

QString ArticleTitleOf(const QString& harvested, const ArticleMetadata& article, const QString& savedName)
{
    // A harvested title is rejected only when it is all blanks, and it is returned untrimmed.
    if (!harvested.trimmed().isEmpty()) return harvested;
    if (!article.title.isEmpty()) return article.title;
    return savedName;
}

ReferenceEntry ReferenceEntryOf(const LibraryRecord& record)
{
    ReferenceEntry e;
    // The fallback is the file's complete base name: "/lib/a.b.pdf" gives "a.b".
    e.title = ArticleTitleOf(record.title, record.article, QFileInfo(record.filePath).completeBaseName());
    e.doi = record.doi.isEmpty() ? record.article.doi : record.doi;
    // The article page is preferred, and the PDF address is used only when the record has no page.
    e.address = record.articleAddress.isEmpty() ? record.pdfAddress : record.articleAddress;
    e.filePath = record.filePath;
    e.downloaded = record.fetchedAt.toLocalTime().date();
    e.article = record.article;
    return e;
}

void SaveReferences(QWidget* owner, ReferenceFormat format, const QList<ReferenceEntry>& entries)
{
    const bool ris = format == ReferenceFormat::Ris;
    QString path =
        AskSaveFileName(owner, QStringLiteral("referenceExport"),
                        ris ? QCoreApplication::translate("Lunovex::fFileDownload", "导出RIS")
                            : QCoreApplication::translate("Lunovex::fFileDownload", "导出BibTeX"),
                        QString(), ris ? QStringLiteral("RIS (*.ris)") : QStringLiteral("BibTeX (*.bib)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The extension is added only to a name without a suffix: "refs" becomes "refs.ris", while
    // "refs.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += ris ? QStringLiteral(".ris") : QStringLiteral(".bib");
        // The dialog asked about the name typed, not about the one with its extension.
        if (QFileInfo::exists(path) &&
            AskQuestion(owner, QCoreApplication::translate("Lunovex::SaveReferences", "%1 已存在，要替换吗？")
                                   .arg(QDir::toNativeSeparators(path))) != PromptAnswer::Yes)
            return;
    }

    const QByteArray text = (ris ? RisText(entries) : BibTeXText(entries)).toUtf8();
    QSaveFile file(path);
    // A short write counts as a failure. QSaveFile then never commits, so the existing file stays
    // untouched and its error text is shown.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        MsgBox(owner, file.errorString(), PromptIcon::Critical);
}

} // namespace Lunovex
