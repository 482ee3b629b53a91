/*
 * Builds the sample publisher site the tests run against. Static pages and the plain PDF are read
 * from the fixture folder into routes, while article pages and some PDFs are generated from one
 * table of articles. install registers everything on a FixtureServer: login cookies gate the PDF
 * routes and, when unruly, handlers answer some PDF requests with 429 or a truncated file.
 * fullTextArticles and articlePages are the shared source of truth. articlePages takes its titles
 * from fullTextArticles by the number in each PDF path, and the routes and pdfBody derive their
 * addresses from the same zero-padded article numbers.
 */
#include "SampleSite.h"

#include "FixtureServer.h"
#include "PdfFiles.h"

#include <QFile>
#include <QHash>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace Lunovex::Test {

namespace {

// Reads the whole file. On failure it sets *ok to false and returns an empty array, but it never
// sets the flag back to true, so callers start with ok true and one flag collects the result of
// many reads.
QByteArray readFile(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    return file.readAll();
}

// A route serving folder/name with the given Content-Type; a missing file leaves an empty body and
// clears *ok, which is how install reports a missing fixture.
Route fileRoute(const QString& folder, const char* name, const QByteArray& type, bool* ok)
{
    Route route;
    route.body = readFile(folder + QLatin1Char('/') + QString::fromLatin1(name), ok);
    route.headers = {{"Content-Type", type}};
    return route;
}

// The article's PDF address with its number padded to three digits: 7 gives
// /doi/pdf/10.5555/mv.007?needAccess=true. Routes are registered under the part before '?', while
// pdfBody and fullTextArticles use the whole string.
QString doiPdfPath(int number)
{
    return QStringLiteral("/doi/pdf/10.5555/mv.%1?needAccess=true").arg(number, 3, 10, QLatin1Char('0'));
}

// The DOI with the same padding, 7 giving 10.5555/mv.007; the page routes, articlePage and
// doiPdfPath all build on it.
QString doiOf(int number)
{
    return QStringLiteral("10.5555/mv.%1").arg(number, 3, 10, QLatin1Char('0'));
}

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// One meta tag; only the content is escaped, so name must be plain text without quotes.
QByteArray meta(const char* name, const QString& content)
{
    return "<meta name=\"" + QByteArray(name) + "\" content=\"" + escaped(content) + "\">\n";
}

// The article's page as a publisher's platform serves it: the title and authors, and in its head the
// tags citation indexes and reference managers read.
QByteArray articlePage(const SampleSite::ArticlePage& a)
{
    const QString doi = doiOf(a.number);
    const QString journal = QStringLiteral("Marlow & Vance Journal of Research");
    // The day is always 12 and the month is zero-padded: year 2024, month 2 give 2024/02/12 here
    // and 2024-02-12 in isoDate, which the Dublin Core and PRISM tags use.
    const QString date = QStringLiteral("%1/%2/%3").arg(a.year).arg(a.month, 2, 10, QLatin1Char('0')).arg(12);
    const QString isoDate =
        QStringLiteral("%1-%2-%3").arg(a.year).arg(a.month, 2, 10, QLatin1Char('0')).arg(12);
    QByteArray head;
    // Each tag set states the same facts in its own names; None leaves the head with none of them.
    switch (a.tags) {
    case SampleSite::Tags::Highwire:
        head += meta("citation_title", a.title);
        for (const QString& author : a.authors)
            head += meta("citation_author", author);
        head += meta("citation_journal_title", journal);
        head += meta("citation_publisher", QStringLiteral("Marlow & Vance"));
        head += meta("citation_publication_date", date);
        head += meta("citation_volume", QString::number(a.volume));
        head += meta("citation_issue", QString::number(a.issue));
        head += meta("citation_firstpage", QString::number(a.firstPage));
        // Every article spans twelve pages: article 1 starts at 117 and ends at 128.
        head += meta("citation_lastpage", QString::number(a.firstPage + 11));
        head += meta("citation_doi", doi);
        head += meta("citation_issn", QStringLiteral("2049-3630"));
        break;
    case SampleSite::Tags::DublinCore:
        head += meta("DC.title", a.title);
        for (const QString& author : a.authors)
            head += meta("DC.creator", author);
        head += meta("DC.date", isoDate);
        head += meta("DC.publisher", QStringLiteral("Marlow & Vance"));
        head += meta("DC.identifier", QStringLiteral("doi:") + doi);
        head += meta("DC.source", journal);
        break;
    case SampleSite::Tags::Prism:
        head += meta("dc.title", a.title);
        for (const QString& author : a.authors)
            head += meta("dc.creator", author);
        head += meta("prism.publicationName", journal);
        head += meta("prism.publicationDate", isoDate);
        head += meta("prism.volume", QString::number(a.volume));
        head += meta("prism.number", QString::number(a.issue));
        head += meta("prism.startingPage", QString::number(a.firstPage));
        head += meta("prism.endingPage", QString::number(a.firstPage + 11));
        head += meta("prism.doi", doi);
        head += meta("prism.issn", QStringLiteral("2049-3630"));
        break;
    case SampleSite::Tags::None:
        break;
    }
    QByteArray byline;
    for (const QString& author : a.authors)
        byline += (byline.isEmpty() ? "" : ", ") + escaped(author);
    // The PDF link carries the full address, query included, while install registers the route
    // under the path without the query.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + escaped(a.title) +
           " - Marlow &amp; Vance</title>\n" + head +
           "<link rel=\"stylesheet\" href=\"/site.css\"></head>\n<body>\n"
           "<header><a class=\"brand\" href=\"/\">Marlow &amp; Vance</a></header>\n<main>\n<h1>" +
           escaped(a.title) + "</h1>\n<p class=\"authors\">" + byline + "</p>\n<p>" + escaped(journal) +
           ", " + QByteArray::number(a.year) + ", doi:" + doi.toUtf8() + "</p>\n<p><a href=\"" +
           doiPdfPath(a.number).toUtf8() + "\">PDF</a></p>\n</main>\n</body></html>\n";
}

// A PDF that says some of its article of itself in an XMP packet: its title, authors and a journal
// name of its own, and a year that is not the page's (the cover date of the issue before).
QByteArray pdfWithXmp(const SampleSite::ArticlePage& a)
{
    QByteArray creators;
    for (const QString& author : a.authors)
        creators += "<rdf:li>" + escaped(author) + "</rdf:li>";
    // Only AuthorsAndYear adds a cover date, one year before the page's: article 10, dated 2025 on
    // its page, says 2024-12-30 here.
    const QByteArray properties =
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escaped(a.title) +
        "</rdf:li></rdf:Alt></dc:title>\n<dc:creator><rdf:Seq>" + creators +
        "</rdf:Seq></dc:creator>\n<prism:publicationName>M&amp;V J. Res.</prism:publicationName>" +
        (a.pdf == SampleSite::PdfSays::AuthorsAndYear
             ? "\n<prism:coverDate>" + QByteArray::number(a.year - 1) + "-12-30</prism:coverDate>"
             : QByteArray());
    // A two-page PDF carrying the properties as its XMP packet, built anew on each call.
    return MakePdf({.pages = 2, .xmp = XmpPacket(properties)});
}

} // namespace

bool SampleSite::install(FixtureServer& server, const QString& folder, bool unruly)
{
    // Shared by every fileRoute call below: any missing fixture file turns it false for good,
    // while the remaining routes are still installed.
    bool ok = true;
    server.route(homePath(), fileRoute(folder, "index.html", "text/html; charset=utf-8", &ok));
    server.route(QStringLiteral("/site.css"), fileRoute(folder, "site.css", "text/css", &ok));
    server.route(QStringLiteral("/templates/jsp/images/sfxbutton.gif"),
                 fileRoute(folder, "sfxbutton.gif", "image/gif", &ok));
    // Three results pages, each setting the session cookie as it is served.
    for (int page = 1; page <= 3; ++page) {
        const QByteArray name = "results-" + QByteArray::number(page) + ".html";
        Route results = fileRoute(folder, name.constData(), "text/html; charset=utf-8", &ok);
        results.setCookie = QByteArray(kSessionCookie) + "; Path=/";
        server.route(resultsPath(page), results);
        // A search from the form ("?q=…") shows the first page.
        if (page == 1) server.route(QStringLiteral("/action/doSearch"), results);
    }

    const Route accountLogin = fileRoute(folder, "account-login.html", "text/html; charset=utf-8", &ok);
    server.route(accountLoginPath(), accountLogin);
    server.route(ipLoginPath(), fileRoute(folder, "ip-login.html", "text/html; charset=utf-8", &ok));
    const Route loggedIn = fileRoute(folder, "logged-in.html", "text/html; charset=utf-8", &ok);
    // A login succeeds only by POST, with either the demo account or via=ip. Anything else,
    // including a GET with the right fields, gets the account login page again. Success serves the
    // logged-in page with the login cookie the PDF routes require.
    server.handle(
        QStringLiteral("/action/doLogin"), [accountLogin, loggedIn](const ReceivedRequest& request) {
            // As a real platform, the forms are sent by POST: an account in the address would stay in
            // the browser's history and cache.
            const bool posted = request.method == "POST";
            const bool account = posted &&
                                 request.formValue(QStringLiteral("username")) == QLatin1String("demo") &&
                                 request.formValue(QStringLiteral("password")) == QLatin1String("demo");
            if (!account && !(posted && request.formValue(QStringLiteral("via")) == QLatin1String("ip")))
                return accountLogin;
            Route welcome = loggedIn;
            welcome.setCookie = QByteArray(kLoginCookie) + "; Path=/";
            return welcome;
        });

    // The maker's side for the demo: a version file naming a newer release, and the product page.
    server.route(QStringLiteral("/Lunovex/newver.txt"), Route::html("9.0.0"));
    server.route(
        QStringLiteral("/Lunovex/"),
        Route::html("<html><head><meta charset='utf-8'><title>Lunovex</title></head>"
                    "<body><h1>Lunovex 9.0.0</h1><p>The sample site's stand-in for the maker's page.</p>"
                    "</body></html>"));

    // The full texts need the login; without it the platform answers with its sign-in page.
    const Route signIn = fileRoute(folder, "login.html", "text/html; charset=utf-8", &ok);
    // The plain PDF, given only to requests carrying the login cookie; other requests get the
    // sign-in page's body instead.
    Route pdf = fileRoute(folder, "article.pdf", "application/pdf", &ok);
    pdf.requireCookie = kLoginCookie;
    pdf.deniedBody = signIn.body;
    // Numbers 1 to 29 share this route, each registered under its path without the query. The
    // exception is 29, the sign-in address, which gets the sign-in page itself with no cookie
    // rule.
    for (int number = 1; number <= 29; ++number) {
        const QString path = doiPdfPath(number);
        server.route(path.left(path.indexOf(QLatin1Char('?'))), path == signInPdfPath() ? signIn : pdf);
    }
    // Each article's own page, under the address its title links to and its abstract's; an article
    // for institutions only shows the sign-in page there too. Some PDFs say who wrote them.
    for (const ArticlePage& article : articlePages()) {
        // Article 29's own pages are the sign-in page. articlePages has 30 rows, so article 30
        // gets pages here but no PDF route from the loop above.
        const Route page = article.number == 29 ? signIn : Route::html(articlePage(article));
        for (const char* kind : {"full", "abs"})
            server.route(QStringLiteral("/doi/%1/").arg(QLatin1String(kind)) + doiOf(article.number), page);
        // Articles whose PDF says something (2, 10, 19 and 20 in the table) get a PDF of their own
        // under the same path, registered after the plain one. It keeps the plain route's cookie
        // rule and denied body.
        if (article.pdf == PdfSays::Nothing || article.number == 29) continue;
        Route own = pdf;
        own.body = pdfWithXmp(article);
        const QString path = doiPdfPath(article.number);
        server.route(path.left(path.indexOf(QLatin1Char('?'))), own);
    }
    // The handlers below are added only for unruly.
    if (!unruly) return ok;

    Route cut = pdf;
    // Half the plain PDF's bytes, so the file ends early.
    cut.body = pdf.body.left(pdf.body.size() / 2);
    // One counter shared by all 28 handlers and kept alive by them after install returns. The
    // count therefore runs across addresses: the 4th, 8th and 12th PDF request overall, and so on,
    // are refused, whichever article each one is for.
    auto asked = std::make_shared<int>(0);
    for (int number = 1; number <= 28; ++number) {
        const QString path = doiPdfPath(number);
        // Article 28 gets the cut PDF, the others the plain route with its cookie rule; number 29
        // gets no handler.
        const Route answer = number == 28 ? cut : pdf;
        server.handle(path.left(path.indexOf(QLatin1Char('?'))), [asked, answer](const ReceivedRequest&) {
            // Three requests in four pass; every fourth is answered 429 with Retry-After: 5
            // instead.
            if (++*asked % 4 != 0) return answer;
            Route busy = Route::html(
                "<html><head><title>Too many requests</title></head><body>slow down</body></html>");
            busy.status = 429;
            busy.reason = "Too Many Requests";
            busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
            return busy;
        });
    }
    return ok;
}

QList<SampleSite::Article> SampleSite::fullTextArticles()
{
    // Numbers absent here (3, 6, 9, 12, 15, 18, 22, 25, 30) get a title made from their number in
    // articlePages.
    const QList<QPair<int, const char*>> articles = {
        {1, "Cell migration in three-dimensional matrices"},
        {2, "Mitochondrial dynamics under oxidative stress"},
        {4, "Protein folding intermediates observed by NMR"},
        {5, "Coastal erosion: models and measurements"},
        {7, "基于深度学习的蛋白质结构预测"},
        {8, "Long-term trends in urban air quality"},
        {10, "Catalysis on single-atom platinum sites"},
        {11, "Ribosome stalling and quality control"},
        {13, "Topological insulators at room temperature"},
        {14, "Gut microbiota and host metabolism"},
        {16, "CRISPR screens in primary T cells"},
        {17, "Phase transitions in active matter"},
        {19, "Perovskite solar cells: stability & efficiency"},
        {20, "Circadian clocks in peripheral tissues"},
        {21, "Deep-sea hydrothermal vent communities"},
        {23, "Antibiotic resistance genes in wastewater"},
        {24, "Sleep and synaptic homeostasis"},
        {26, "Epigenetic memory of cold exposure"},
        {27, "Graphene membranes for water desalination"},
        {28, "Social learning in wild primates"},
        {29, "Sign-in required: institutional access article"},
    };
    QList<Article> list;
    // Each title becomes an Article with its full PDF address; fromUtf8 keeps the non-ASCII title
    // intact.
    for (const auto& [number, title] : articles)
        list.append({QString::fromUtf8(title), doiPdfPath(number)});
    return list;
}

QList<SampleSite::ArticlePage> SampleSite::articlePages()
{
    struct Row
    {
        int number;
        Tags tags;
        PdfSays pdf;
        int year;
        const char* authors; // "; " between them
    };
    // Thirty rows, one per article. The author string is split on "; " below, so row 26's empty
    // string gives no authors.
    const QList<Row> rows = {
        {1, Tags::Highwire, PdfSays::Nothing, 2024, "Okafor, Chidi; Lindqvist, Maja"},
        {2, Tags::Highwire, PdfSays::AuthorsOnly, 2023, "Moreau, Élodie; Tanaka, Hiroshi; Reyes, Ana"},
        {3, Tags::Highwire, PdfSays::Nothing, 2022, "Bauer, Jonas"},
        {4, Tags::DublinCore, PdfSays::Nothing, 2021, "Novak, Petra; Haddad, Samir"},
        {5, Tags::Highwire, PdfSays::Nothing, 2026, "Fitzgerald, Siobhán; O'Neill, Ciarán"},
        {6, Tags::Prism, PdfSays::Nothing, 2020, "Kowalski, Jan"},
        {7, Tags::Highwire, PdfSays::Nothing, 2025, "张伟; 李娜; 王芳"},
        {8, Tags::Prism, PdfSays::Nothing, 2019, "Silva, Beatriz; Costa, Rui"},
        {9, Tags::Highwire, PdfSays::Nothing, 2024, "Ivanova, Daria"},
        {10, Tags::Highwire, PdfSays::AuthorsAndYear, 2025, "Schmidt, Anna; Weber, Lukas"},
        {11, Tags::DublinCore, PdfSays::Nothing, 2018, "Andersson, Erik; Nilsson, Karin"},
        {12, Tags::Highwire, PdfSays::Nothing, 2023, "Sharma, Priya"},
        {13, Tags::Highwire, PdfSays::Nothing, 2022, "Müller, Stefan; Rossi, Giulia; Kim, Ji-woo"},
        {14, Tags::Prism, PdfSays::Nothing, 2024, "Dubois, Camille"},
        {15, Tags::Highwire, PdfSays::Nothing, 2021, "Hernández, Luis"},
        {16, Tags::Highwire, PdfSays::Nothing, 2025, "Nguyen, Thi Lan; Park, Min-jun"},
        {17, Tags::DublinCore, PdfSays::Nothing, 2020, "Cohen, David"},
        {18, Tags::Highwire, PdfSays::Nothing, 2019, "Mensah, Kwame"},
        {19, Tags::Highwire, PdfSays::AuthorsOnly, 2024, "Zhang, Wei; Ahmed, Fatima"},
        {20, Tags::Highwire, PdfSays::AuthorsAndYear, 2023, "Larsen, Ingrid"},
        {21, Tags::Highwire, PdfSays::Nothing, 2022, "Papadopoulos, Nikos; Horvat, Ivana"},
        {22, Tags::Prism, PdfSays::Nothing, 2021, "Yilmaz, Emre"},
        {23, Tags::Highwire, PdfSays::Nothing, 2026, "Oduya, Grace; Brennan, Liam"},
        {24, Tags::Highwire, PdfSays::Nothing, 2018, "Sato, Yuki"},
        {25, Tags::Highwire, PdfSays::Nothing, 2020, "Castillo, Marco"},
        {26, Tags::None, PdfSays::Nothing, 2025, ""},
        {27, Tags::Highwire, PdfSays::Nothing, 2024, "Kaur, Harpreet; Eriksen, Ole"},
        {28, Tags::Highwire, PdfSays::Nothing, 2023, "Mbeki, Thabo"},
        {29, Tags::Highwire, PdfSays::Nothing, 2022, "Walsh, Fiona"},
        {30, Tags::Highwire, PdfSays::Nothing, 2021, "Becker, Paul"},
    };
    QHash<int, QString> titles;
    for (const Article& article : fullTextArticles())
        titles.insert(article.pdfPath.section(QLatin1Char('.'), -1).left(3).toInt(), article.title);
    QList<ArticlePage> pages;
    for (const Row& row : rows) {
        ArticlePage page;
        page.number = row.number;
        page.title =
            titles.value(row.number, QStringLiteral("Article %1 of the sample platform").arg(row.number));
        page.authors = QString::fromUtf8(row.authors).split(QStringLiteral("; "), Qt::SkipEmptyParts);
        page.tags = row.tags;
        page.pdf = row.pdf;
        page.year = row.year;
        // Derived fields: month is 1 + number % 12, from 1 to 12 (12 gives 1, 11 gives 12). volume
        // is year - 2005 (2024 gives 19), issue is 1 + number % 4, from 1 to 4, and firstPage is
        // 100 + 17 * number (30 gives 610).
        page.month = 1 + row.number % 12;
        page.volume = row.year - 2005;
        page.issue = 1 + row.number % 4;
        page.firstPage = 100 + 17 * row.number;
        pages.append(page);
    }
    return pages;
}

QString SampleSite::articlePath(int number)
{
    // Only the /doi/full/ form; install serves the same page under /doi/abs/ too.
    return QStringLiteral("/doi/full/") + doiOf(number);
}

QString SampleSite::signInPdfPath()
{
    return doiPdfPath(29);
}

QByteArray SampleSite::pdfBody(const QString& folder, const QString& pdfPath)
{
    // pdfPath must carry the query, as doiPdfPath builds it. A path without ?needAccess=true
    // matches no article and falls through to the plain PDF, as does the sign-in address, whose
    // article says Nothing.
    for (const ArticlePage& article : articlePages())
        if (article.pdf != PdfSays::Nothing && doiPdfPath(article.number) == pdfPath)
            return pdfWithXmp(article);
    return pdfBody(folder);
}

QByteArray SampleSite::pdfBody(const QString& folder)
{
    // Reads the file on each call; the flag is not looked at, so a missing file gives an empty
    // array.
    bool ok = true;
    return readFile(folder + QStringLiteral("/article.pdf"), &ok);
}

} // namespace Lunovex::Test
