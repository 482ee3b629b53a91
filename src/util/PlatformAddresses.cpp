#include "util/PlatformAddresses.h"

#include "util/Doi.h"

#include <QUrl>

namespace Lunovex {

namespace {

QString siteHost(const QUrl& url)
{
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host;
}

} // namespace

QString PdfAddressFromArticleLink(const QString& href)
{
    QString address = href;
    address.replace(QStringLiteral("/full/"), QStringLiteral("/pdf/"), Qt::CaseInsensitive);
    address.replace(QStringLiteral("/abs/"), QStringLiteral("/pdf/"), Qt::CaseInsensitive);
    address += QStringLiteral("?needAccess=true");
    address.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return address;
}

QString ArticleAddressOfDoi(const QString& home, const QString& doi)
{
    const QUrl site(home);
    QString root = site.scheme() + QStringLiteral("://") + site.authority();
    // Only the characters a path holds as they are stay; "?", "#", "%", spaces and the rest of what a
    // DOI may hold are encoded.
    return root + QStringLiteral("/doi/full/") +
           QString::fromLatin1(QUrl::toPercentEncoding(doi, "/()._-;:"));
}

QString SearchPageAddress(const QString& home, const QString& title)
{
    // Control characters (a line break, a NUL) are no words; runs of spaces are one.
    QString words;
    words.reserve(title.size());
    for (const QChar c : title)
        words.append(c.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : c);
    words = words.simplified();
    if (words.size() > kLongestSearchWords) {
        // Cut at the last space before the ceiling where there is one, never inside a character.
        qsizetype cut = words.lastIndexOf(QLatin1Char(' '), kLongestSearchWords);
        if (cut <= 0) {
            cut = kLongestSearchWords;
            if (words.at(cut - 1).isHighSurrogate()) --cut;
        }
        words.truncate(cut);
    }
    const QUrl site(home);
    return site.scheme() + QStringLiteral("://") + site.authority() +
           QStringLiteral("/action/doSearch?AllField=") + QString::fromLatin1(QUrl::toPercentEncoding(words));
}

bool IsPlatformAddress(const QString& address, const QString& home)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && siteHost(url) == siteHost(QUrl(home));
}

bool IsPlatformDoi(const QString& doi, const QStringList& prefixes)
{
    const QString prefix = doi.section(QLatin1Char('/'), 0, 0);
    return !prefix.isEmpty() && doi.contains(QLatin1Char('/')) &&
           prefixes.contains(prefix, Qt::CaseInsensitive);
}

PlacedReference PlaceReference(const ReadReference& reference, const QString& home,
                               const QStringList& prefixes)
{
    PlacedReference placed;
    const QString fromAddress =
        IsPlatformAddress(reference.address, home) ? DoiFromAddress(reference.address) : QString();
    placed.doi = fromAddress.isEmpty() ? reference.doi : fromAddress;
    if (placed.doi.isEmpty()) return placed;
    // A "." or ".." between the slashes would lead the address that is made of the DOI to another
    // of the platform's pages (a logout, an account's), fetched with the user's session: no article's
    // DOI holds one.
    const QStringList segments = placed.doi.split(QLatin1Char('/'));
    const bool walks = segments.contains(QLatin1String(".")) || segments.contains(QLatin1String(".."));
    if (walks || (fromAddress.isEmpty() && !IsPlatformDoi(placed.doi, prefixes))) {
        placed.place = ReferencePlace::NotPlatform;
        return placed;
    }
    placed.place = ReferencePlace::Platform;
    // DOIs are the same whatever their letter case; the platform writes them in small letters.
    placed.articleAddress = ArticleAddressOfDoi(home, placed.doi.toLower());
    placed.pdfAddress = PdfAddressFromArticleLink(placed.articleAddress);
    return placed;
}

} // namespace Lunovex
