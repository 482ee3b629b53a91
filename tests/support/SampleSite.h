#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Lunovex::Test {

class FixtureServer;

// A small stand-in for the publisher's platform, served from tests/fixtures/sample-site: a search
// page, thirty results on three pages linked by their pager (some without full-text access, one
// article on two pages, one linked by its abstract), PDFs behind the PDF addresses that need the
// session cookie the result pages set and the login cookie of an account or an IP login, and one
// PDF address that answers with a sign-in page whatever the session. Each article has a page of its
// own (/doi/full/…, /doi/abs/…) that says who wrote it, where and when: Highwire's citation_* tags
// on most, Dublin Core's DC.* on some, PRISM's prism.* on others, none on one; a few PDFs say some
// of it themselves in XMP, one with a year the page does not give.
class SampleSite
{
public:
    static constexpr const char* kSessionCookie = "MVSESSION=sample-7f3a";
    static constexpr const char* kLoginCookie = "MVAUTH=sample-reader";
    // The login pages: an account form (the account is demo / demo) and an IP login.
    static QString accountLoginPath() { return QStringLiteral("/action/login"); }
    static QString ipLoginPath() { return QStringLiteral("/action/ipLogin"); }

    struct Article
    {
        QString title;
        QString pdfPath; // path and query of the PDF address the harvest works out
    };

    // How an article's page says what it is.
    enum class Tags { Highwire, DublinCore, Prism, None };
    // What its PDF says of it: nothing (the plain sample PDF), or in XMP its title, authors and a
    // journal name, with or without a year (the year before the page's).
    enum class PdfSays { Nothing, AuthorsOnly, AuthorsAndYear };
    struct ArticlePage
    {
        int number = 0;
        QString title;
        QStringList authors; // "Family, Given", or a Chinese name whole
        Tags tags = Tags::Highwire;
        PdfSays pdf = PdfSays::Nothing;
        int year = 0;
        int month = 1;
        int volume = 0;
        int issue = 0;
        int firstPage = 0;
    };

    // Installs the routes on server from the site's folder; false when a file is missing.
    // unruly: the site misbehaves as busy publishers do: every fourth PDF request is answered 429 with
    // "Retry-After: 5", and the last full-text article's PDF is cut short.
    static bool install(FixtureServer& server, const QString& folder, bool unruly = false);

    static QString homePath() { return QStringLiteral("/"); }
    static QString resultsPath(int page) { return QStringLiteral("/action/doSearch?page=%1").arg(page); }

    // The full-text articles in page order, each once, as a harvest of all three pages finds them.
    static QList<Article> fullTextArticles();
    // Every article's page as the site serves it (the full-text article's sign-in page aside).
    static QList<ArticlePage> articlePages();
    // The path of an article's page, as its title links to it.
    static QString articlePath(int number);
    // The PDF address that answers with the sign-in page.
    static QString signInPdfPath();
    // The contents of the plain PDF most PDF addresses answer with.
    static QByteArray pdfBody(const QString& folder);
    // The contents of the PDF behind pdfPath (path and query): one of its own where it says who
    // wrote it, else the one above.
    static QByteArray pdfBody(const QString& folder, const QString& pdfPath);
};

} // namespace Lunovex::Test
