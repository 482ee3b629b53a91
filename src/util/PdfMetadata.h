#pragma once

#include "store/ArticleMetadata.h"

#include <QDateTime>
#include <QString>

namespace Lunovex {

// What a PDF says of its article, read with Poppler: its XMP packet (Dublin Core, PRISM, and the DOI
// publishers add under pdfx: and crossmark:), then its information dictionary for what the packet
// lacks. Everything read from a file is outside input: each text is one line of bounded length,
// numbers are kept only when sane (a year the article may have, positive pages), a DOI only when it
// is one (PlainDoi), an ISSN only with its check digit right.

// The document information dictionary's entries that count.
struct PdfInfo
{
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QDateTime created;
};

// The fields an XMP packet gives (an RDF/XML text); nothing for a text that is no XMP.
ArticleMetadata MetadataFromXmp(const QString& xmp);
// The fields an information dictionary gives: its title, its authors (split at ";" or "；", at " and ",
// or at "," between names of more than one word), a DOI named in its subject or keywords, and, when nothing
// better is known, the year it was made.
ArticleMetadata MetadataFromInfo(const PdfInfo& info);
// The packet's fields, each one it lacks from the dictionary.
ArticleMetadata MergedMetadata(const ArticleMetadata& fromXmp, const ArticleMetadata& fromInfo);

// Whether Poppler opens the file as a PDF with at least one page.
bool IsReadablePdf(const QString& path);
// What the PDF at path says of its article, its number of pages included; nothing when Poppler
// cannot open it. Each call opens the file anew, so two threads may read two files at once.
ArticleMetadata ReadPdfMetadata(const QString& path);

} // namespace Lunovex
