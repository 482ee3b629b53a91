/*
 * Turns library records into reference entries and writes them to a file the user picks. A
 * record's title, DOI and address are each taken from the first of its sources that has one, while
 * the proposed file name is built from a title or a given name plus the date and the format's
 * extension. SaveReferences ties these together: it proposes the name, asks for a path, adds a
 * missing extension and asks again about replacing a file that exists, then writes the whole text
 * in one go and reports the outcome in a message box.
 */
#include "library/LibraryReferences.h"

#include "util/CslJson.h"

#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Lunovex {

QString ArticleTitleOf(const QString& harvested, const ArticleMetadata& article, const QString& savedName)
{
    // A harvested title counts only if it is not blank once trimmed, but it is returned untrimmed.
    if (!harvested.trimmed().isEmpty()) return harvested;
    if (!article.title.isEmpty()) return article.title;
    return savedName;
}

ReferenceEntry ReferenceEntryOf(const LibraryRecord& record)
{
    ReferenceEntry e;
    e.title = ArticleTitleOf(record.title, record.article, QFileInfo(record.filePath).completeBaseName());
    // The record's own DOI wins over the one read from the PDF; likewise the article's address
    // over the PDF's.
    e.doi = record.doi.isEmpty() ? record.article.doi : record.doi;
    e.address = record.articleAddress.isEmpty() ? record.pdfAddress : record.articleAddress;
    e.filePath = record.filePath;
    // Converted to local time before the date is taken, so the day matches the user's calendar
    // rather than UTC.
    e.downloaded = record.fetchedAt.toLocalTime().date();
    e.article = record.article;
    return e;
}

QString ProposedExportName(const QString& name, const QDate& date, ReferenceFormat format)
{
    // A long title is cut at a word where there is one; the date and the extension always show.
    constexpr int kLongest = 60;
    QString base = name.simplified();
    if (base.size() > kLongest) {
        // Cut to 60 characters, or 59 when the 60th is the first half of a surrogate pair, so no
        // character is split.
        base.truncate(base[kLongest - 1].isHighSurrogate() ? kLongest - 1 : kLongest);
        // Only a space past the 30th character is cut at: a 100-letter title whose last space in
        // the first 60 is at 45 keeps 45 letters, one whose only space is at 12 keeps all 60.
        if (const qsizetype space = base.lastIndexOf(QLatin1Char(' ')); space > kLongest / 2)
            base.truncate(space);
    }
    base = SafeFileName(base).trimmed();
    // A name that is empty after cleaning leaves the date alone, with no leading space.
    const QString dated = (base.isEmpty() ? QString() : base + QLatin1Char(' ')) + date.toString(Qt::ISODate);
    return dated + QLatin1Char('.') + ReferenceExtension(format);
}

QString ReferenceExtension(ReferenceFormat format)
{
    switch (format) {
    case ReferenceFormat::Ris:
        return QStringLiteral("ris");
    case ReferenceFormat::BibTeX:
        return QStringLiteral("bib");
    case ReferenceFormat::CslJson:
        return QStringLiteral("json");
    }
    return {};
}

void SaveReferences(QWidget* owner, ReferenceFormat format, const QList<ReferenceEntry>& entries,
                    const QString& name)
{
    // A given name wins; without one, the first entry's title; with no entries either, the empty
    // name leaves just the date.
    const QString proposed = ProposedExportName(
        !name.isEmpty() || entries.isEmpty() ? name : entries.first().title, QDate::currentDate(), format);
    QString caption;
    switch (format) {
    case ReferenceFormat::Ris:
        caption = QCoreApplication::translate("Lunovex::fFileDownload", "导出RIS");
        break;
    case ReferenceFormat::BibTeX:
        caption = QCoreApplication::translate("Lunovex::fFileDownload", "导出BibTeX");
        break;
    case ReferenceFormat::CslJson:
        caption = QCoreApplication::translate("Lunovex::fFileDownload", "导出CSL-JSON");
        break;
    }
    const QString filter =
        QStringLiteral("%1 (*.%2)").arg(ReferenceFormatName(format), ReferenceExtension(format));
    QString path = AskSaveFileName(owner, QStringLiteral("referenceExport"), caption, proposed, filter);
    if (path.isEmpty()) return;
    // The extension is added only when the chosen path has no suffix at all; a path ending in
    // another suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + ReferenceExtension(format);
        // The dialog asked about the name typed, not about the one with its extension.
        if (QFileInfo::exists(path) &&
            AskQuestion(owner, QCoreApplication::translate("Lunovex::SaveReferences", "%1 已存在，要替换吗？")
                                   .arg(QDir::toNativeSeparators(path))) != PromptAnswer::Yes)
            return;
    }

    const QByteArray text = (format == ReferenceFormat::Ris      ? RisText(entries)
                             : format == ReferenceFormat::BibTeX ? BibTeXText(entries)
                                                                 : CslJsonText(entries))
                                .toUtf8();
    QSaveFile file(path);
    // A failed open, a short write or a failed commit leaves any existing file untouched, and the
    // file's error text is shown.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        MsgBox(owner, file.errorString(), PromptIcon::Critical);
        return;
    }
    // %n picks the count's plural form from the number of entries.
    MsgBox(owner,
           QCoreApplication::translate("Lunovex::SaveReferences", "已导出%n条文献到：%1", nullptr,
                                       int(entries.size()))
               .arg(QDir::toNativeSeparators(path)),
           PromptIcon::Information);
}

} // namespace Lunovex
