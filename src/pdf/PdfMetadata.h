#pragma once

#include "store/ArticleMetadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Lunovex {

// What a PDF says of its article: its XMP packet (Dublin Core, PRISM, and the DOI publishers add
// under pdfx: and crossmark:), then its information dictionary for what the packet lacks. These are
// the pure rules; the PDF itself is opened only by the PDF helper process (pdfhelper/), never here. Everything read from a file is outside input: each text is one line of bounded length,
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

// An XMP packet's bytes as text: UTF-16 by its byte-order mark, else UTF-8, else Latin-1; nothing
// for a packet longer than LongestXmp().
QString XmpText(const QByteArray& packet);
// The longest XMP packet read at all (a packet with thumbnails is a few hundred KB).
qsizetype LongestXmp();
// The fields within the bounds a file's are held to (one line each of bounded length, a sane year,
// positive pages, a DOI that is one, an ISSN with its check digit right): what comes back from the
// PDF helper is held to them again on this side.
ArticleMetadata BoundedMetadata(const ArticleMetadata& read);

} // namespace Lunovex
