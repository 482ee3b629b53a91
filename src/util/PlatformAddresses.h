#pragma once

#include "util/ReferenceReading.h"

#include <QString>
#include <QStringList>

namespace Lunovex {

// The publisher's addresses: where an article's PDF is, which article an address or a DOI is.

// The PDF address of an article link: "/full/" and "/abs/" become "/pdf/" (any letter case),
// "?needAccess=true" is appended, "&amp;" becomes "&".
QString PdfAddressFromArticleLink(const QString& href);

// The platform's page of the article with this DOI: the home page's site, "/doi/full/" and the DOI
// (what no path holds as it is percent-encoded, so DoiFromAddress reads the DOI back whole).
QString ArticleAddressOfDoi(const QString& home, const QString& doi);

// The most characters of a title a search asks for: enough to find an article by, and an address
// (of up to nine bytes a character once encoded) that every server takes.
constexpr qsizetype kLongestSearchWords = 256;

// The platform's search page for a title: the home page's site, "/action/doSearch", the title as
// the words of the search ("AllField"), percent-encoded whole, so that "&", "#", "?" and "%" stay
// words: its control characters as spaces, spaces run together, cut to kLongestSearchWords at a
// space where there is one (the entries found are compared with the whole title).
QString SearchPageAddress(const QString& home, const QString& title);

// An address on the platform's site: the home page's host, letter case and a leading "www." aside,
// over http or https.
bool IsPlatformAddress(const QString& address, const QString& home);

// A DOI the platform gives out: its prefix ("10.5555" of "10.5555/mv.001") is one of prefixes.
bool IsPlatformDoi(const QString& doi, const QStringList& prefixes);

// Where a reference leads on the platform.
enum class ReferencePlace {
    Platform,    // one of the platform's articles: its page and its PDF address are known
    NotPlatform, // a DOI another publisher gave out (or one that names no page: "10.5555/../x")
    WithoutDoi,  // neither a DOI nor an address on the platform
};
struct PlacedReference
{
    ReferencePlace place = ReferencePlace::WithoutDoi;
    QString doi;
    QString articleAddress; // the platform's page of the article (ArticleAddressOfDoi)
    QString pdfAddress;     // as a harvest makes it of that page (PdfAddressFromArticleLink)
};

// An address on the platform names its article by the DOI in it (DoiFromAddress), whatever else
// the reference says; else the reference's DOI is the platform's when its prefix is. Every article
// is addressed the same way, from its DOI, so the same article read from two files, or harvested
// from a result page, is one row.
PlacedReference PlaceReference(const ReadReference& reference, const QString& home,
                               const QStringList& prefixes);

} // namespace Lunovex
