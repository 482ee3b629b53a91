#pragma once

#include "store/ArticleMetadata.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Lunovex {

// What an article's own web page says of it, for the library when the article's PDF says too little:
// publishers give citation indexes and reference managers the authors, the journal and the date in
// the page's head, as <meta> tags (Highwire's citation_*, PRISM's prism.*, Dublin Core's DC.* or
// dc.*). These are the pure rules; the download window fetches the page (ArticlePageReading.cpp).
// Everything a page says is outside input: it is read from a bounded part of the page, without a
// script, and held to the bounds of what a PDF says (BoundedMetadata).

// The address of the article's own page: the one its title linked to where the row keeps it, else
// the PDF's with its "/pdf/" (or "/epdf/", "/pdfdirect/", "/pdfplus/") made "/full/" and its query
// left out; empty when neither names a page (a PDF address of another shape).
QString ArticlePageAddress(const QString& articleAddress, const QString& pdfAddress);

// Whether the library's record wants what the page says: the PDF's own lacks the authors or the year.
bool WantsArticlePage(const ArticleMetadata& fromPdf);

// The longest part of a page that is read for its tags: they stand in its head, which ends long before.
qsizetype LongestPageHead();

// A page's <meta> tags as (name in lower case, content) pairs, in order: those in the part of the
// page before its <body> (and within LongestPageHead()), at most a few thousand of them. The text is
// decoded by charset (the answer's, every one Qt knows) when given and known, else by what the page
// declares, else as UTF-8.
QList<QPair<QString, QString>> PageMetaTags(const QByteArray& page, const QByteArray& charset = {});

// The charset a Content-Type names ("text/html; charset=GBK"), empty when none or not a name.
QByteArray CharsetOfContentType(const QString& contentType);

// What the tags say, bounded: for each field the Highwire tag first, then PRISM's, then Dublin
// Core's. Authors are each citation_author (or dc.creator) in order, at most as many as a PDF may
// name; a date in any of the forms publishers write ("2021/03/04", "2021-03", "2021") gives the year,
// and the day when it names one.
ArticleMetadata MetadataFromPageTags(const QList<QPair<QString, QString>>& tags);

struct ArticlePageMeta
{
    ArticleMetadata article;
    bool signIn = false; // a sign-in page: it says nothing of the article
};

// What the page says: nothing from a sign-in page, whatever its tags. contentType: the answer's
// Content-Type, whose charset comes first.
ArticlePageMeta ReadArticlePage(const QByteArray& page, const QString& contentType = {});

// The PDF's own values first, each field it lacks from the page. A page that names another DOI than
// the article's (the row's, else the PDF's own; another article after a redirect) adds nothing.
ArticleMetadata MergedWithPage(const ArticleMetadata& fromPdf, const ArticleMetadata& fromPage,
                               const QString& articleDoi);

} // namespace Lunovex
