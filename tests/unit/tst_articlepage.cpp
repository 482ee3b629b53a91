// What an article's own page says of it (its citation_*, prism.* and DC.* tags) and how that fills
// what the article's PDF does not say: pages as publishers write them, a sign-in page, and pages
// made to mislead or exhaust the reading.

#include "download/ArticlePage.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Lunovex;

// Lets ArticleMetadata be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Lunovex::ArticleMetadata)

namespace {

// The head fragment is wrapped in a page that declares UTF-8 and carries a <title>. Rows expecting
// no title show that <title> is never taken as the article's title.
QByteArray page(const QByteArray& head, const QByteArray& body = "<p>Full text</p>")
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>An article</title>\n" + head +
           "</head><body>" + body + "</body></html>";
}

// The record the Highwire row must give. The merge test also uses it as the page's side.
ArticleMetadata full()
{
    ArticleMetadata m;
    m.title = QStringLiteral("Coastal erosion: models & measurements");
    m.authors = {QStringLiteral("Okafor, Chidi"), QStringLiteral("Lindqvist, Maja")};
    m.journal = QStringLiteral("Journal of Coastal Research");
    m.volume = QStringLiteral("34");
    m.issue = QStringLiteral("2");
    m.firstPage = QStringLiteral("123");
    m.lastPage = QStringLiteral("145");
    m.year = 2019;
    m.date = QDate(2019, 3, 4);
    m.doi = QStringLiteral("10.5555/mv.001");
    m.issn = QStringLiteral("0749-0208");
    m.publisher = QStringLiteral("Marlow & Vance");
    return m;
}

} // namespace

class ArticlePageTest : public QObject
{
    Q_OBJECT

private slots:
    void pageToRecord_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<ArticleMetadata>("expected");
        QTest::addColumn<bool>("signIn");

        // Entities are decoded (&amp; becomes &), the "doi:" prefix is dropped, and "2019/03/04"
        // gives both year 2019 and the full date.
        QTest::newRow("Highwire")
            << page("\n"
                    "<meta name=\"citation_title\" content=\"Coastal erosion: models &amp; measurements\">\n"
                    "<meta name=\"citation_author\" content=\"Okafor, Chidi\">\n"
                    "<meta name=\"citation_author\" content=\"Lindqvist, Maja\">\n"
                    "<meta name=\"citation_journal_title\" content=\"Journal of Coastal Research\">\n"
                    "<meta name=\"citation_publication_date\" content=\"2019/03/04\">\n"
                    "<meta name=\"citation_volume\" content=\"34\"><meta name=\"citation_issue\" "
                    "content=\"2\">\n"
                    "<meta name=\"citation_firstpage\" content=\"123\"><meta name=\"citation_lastpage\" "
                    "content=\"145\">\n"
                    "<meta name=\"citation_doi\" content=\"doi:10.5555/mv.001\">\n"
                    "<meta name=\"citation_issn\" content=\"0749-0208\">\n"
                    "<meta name=\"citation_publisher\" content=\"Marlow &amp; Vance\">")
            << full() << false;

        ArticleMetadata dc;
        dc.title = QStringLiteral("基于深度学习的蛋白质结构预测");
        dc.authors = {QStringLiteral("张伟"), QStringLiteral("李娜")};
        dc.journal = QStringLiteral("Journal of Coastal Research");
        dc.year = 2021;
        dc.date = QDate(2021, 5, 12);
        dc.doi = QStringLiteral("10.5555/mv.004");
        dc.publisher = QStringLiteral("Marlow & Vance");
        // Tag names match whatever their case (META NAME, DC.Creator), unquoted values are read, "
        // 李娜 " is trimmed, the doi.org link is reduced to the bare DOI, and DC.source becomes the
        // journal.
        QTest::newRow("Dublin Core only, Chinese, in capitals and attributes unquoted")
            << page("\n"
                    "<META NAME=DC.title CONTENT=\"基于深度学习的蛋白质结构预测\">\n"
                    "<meta name=\"DC.creator\" content=\"张伟\"><meta name=\"DC.Creator\" content=\" 李娜 "
                    "\">\n"
                    "<meta name=\"DC.date\" content=\"2021-05-12\"><meta name=\"DC.publisher\" "
                    "content=\"Marlow &amp; Vance\">\n"
                    "<meta name=\"DC.identifier\" content=\"https://doi.org/10.5555/mv.004\">\n"
                    "<meta name=\"DC.source\" content=\"Journal of Coastal Research\">")
            << dc << false;

        // "2019-07" gives year 2019 but no date, since it has no day. The e-number start page is
        // kept as it stands, and lastPage stays empty.
        ArticleMetadata prism;
        prism.authors = {QStringLiteral("Silva, Beatriz")};
        prism.journal = QStringLiteral("Journal of Coastal Research");
        prism.year = 2019;
        prism.volume = QStringLiteral("14");
        prism.issue = QStringLiteral("1");
        prism.firstPage = QStringLiteral("e1001234");
        prism.doi = QStringLiteral("10.5555/mv.008");
        prism.issn = QStringLiteral("0749-0208");
        QTest::newRow("PRISM only")
            << page("\n"
                    "<meta name=\"dc.creator\" content=\"Silva, Beatriz\">\n"
                    "<meta name=\"prism.publicationName\" content=\"Journal of Coastal Research\">\n"
                    "<meta name=\"prism.publicationDate\" content=\"2019-07\">\n"
                    "<meta name=\"prism.volume\" content=\"14\"><meta name=\"prism.number\" content=\"1\">\n"
                    "<meta name=\"prism.startingPage\" content=\"e1001234\">\n"
                    "<meta name=\"prism.doi\" content=\"10.5555/mv.008\"><meta name=\"prism.issn\" "
                    "content=\"0749-0208\">")
            << prism << false;

        // The Highwire tag wins over the others for the same field.
        ArticleMetadata mixed;
        // Highwire wins for the journal (over DC.source and prism.publicationName) and for the
        // year (citation_year 2020 over DC.date 1999).
        mixed.journal = QStringLiteral("Highwire's name");
        mixed.year = 2020;
        QTest::newRow("Highwire before PRISM and DC")
            << page("\n"
                    "<meta name=\"dc.source\" content=\"DC's name\"><meta name=\"prism.publicationName\" "
                    "content=\"PRISM's name\">\n"
                    "<meta name=\"citation_journal_title\" content=\"Highwire's name\">\n"
                    "<meta name=\"DC.date\" content=\"1999\"><meta name=\"citation_year\" content=\"2020\">")
            << mixed << false;

        // A page with only unrelated meta tags gives an empty record.
        QTest::newRow("no tags") << page("<meta name=\"viewport\" content=\"width=device-width\">")
                                 << ArticleMetadata() << false;
        // Only real head tags count. One inside a comment, one written by a script and one in the
        // body all leave the record empty.
        QTest::newRow("tags in the body, a comment or a script do not count")
            << page("<!-- <meta name=\"citation_author\" content=\"Commented, Out\"> -->"
                    "<script>document.write('<meta name=\"citation_year\" content=\"2001\">')</script>",
                    "<meta name=\"citation_author\" content=\"In, Body\">")
            << ArticleMetadata() << false;
        // The password field in the body marks a sign-in page. The record is then empty even
        // though the head names an author and a year.
        QTest::newRow("sign-in page") << page("\n"
                                              "<meta name=\"citation_author\" content=\"Okafor, "
                                              "Chidi\"><meta name=\"citation_year\" content=\"2019\">",
                                              "<form action=/login><input name=user>"
                                              "<input type=\"password\" name=pass></form>")
                                      << ArticleMetadata() << true;

        // Hostile values: the format controls go, a line break is a space, TeX stays text (the
        // exports escape it), a year no article has is none, a DOI or ISSN that is none is none, a
        // page that is no page is none.
        ArticleMetadata hostile;
        // The title loses U+202E, and &#10; becomes a space, giving "Safe title \input{...}
        // $x^2$". The zero-width-space author becomes empty and is dropped, leaving two authors.
        // The 99999 date gives neither year nor date. The braced DOI, the ISSN 1234-5678 and the
        // last page -4 are dropped, while first page 12 stays.
        hostile.title = QStringLiteral("Safe title \\input{/etc/passwd} $x^2$");
        hostile.authors = {QStringLiteral("Evil, Eve"), QStringLiteral("Mallory")};
        hostile.journal = QStringLiteral("J. Reversed");
        hostile.firstPage = QStringLiteral("12");
        QTest::newRow("hostile values")
            << page("<meta name=\"citation_title\" content=\"Safe \u202Etitle&#10;\\input{/etc/passwd} "
                    "$x^2$\">"
                    "<meta name=\"citation_author\" content=\"Evil,\u2066 Eve\">"
                    "<meta name=\"citation_author\" content=\"&#x200B;\"><meta name=\"citation_author\" "
                    "content=\"Mallory\">"
                    "<meta name=\"citation_journal_title\" content=\"J.\u200F Reversed\">"
                    "<meta name=\"citation_publication_date\" content=\"99999/01/01\">"
                    "<meta name=\"citation_doi\" content=\"10.5555/{\\evil}\">"
                    "<meta name=\"citation_issn\" content=\"1234-5678\">"
                    "<meta name=\"citation_firstpage\" content=\"12\"><meta name=\"citation_lastpage\" "
                    "content=\"-4\">")
            << hostile << false;

        // A Chinese publisher's page in the charset it declares, by either kind of tag.
        ArticleMetadata chinese;
        // Both rows carry the same non-UTF-8 tag bytes, so only the way the charset is declared
        // differs: <meta charset="gbk"> in one, an http-equiv Content-Type naming gb2312 in the
        // other.
        chinese.authors = {QStringLiteral("王小明")};
        chinese.journal = QStringLiteral("海洋学报");
        chinese.year = 2020;
        const QByteArray gbkTags = "<meta name=\"citation_author\" content=\"\xcd\xf5\xd0\xa1\xc3\xf7\">"
                                   "<meta name=\"citation_journal_title\" content=\"\xba\xa3\xd1\xf3\xd1\xa7"
                                   "\xb1\xa8\"><meta name=\"citation_year\" content=\"2020\">";
        QTest::newRow("GBK, meta charset")
            << "<html><head><meta charset=\"gbk\">" + gbkTags + "</head><body></body></html>" << chinese
            << false;
        QTest::newRow("GB2312, http-equiv")
            << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" +
                   gbkTags + "</head><body></body></html>"
            << chinese << false;

        ArticleMetadata oldYear;
        oldYear.year = 0;
        // A bare citation_date of 1066 gives year 0 and no date.
        QTest::newRow("a year before printing")
            << page("<meta name=\"citation_date\" content=\"1066\">") << oldYear << false;
    }

    // The fields are compared one by one so that a failure names the field that differs, and then
    // as a whole record to catch any field not listed, such as pageCount.
    void pageToRecord()
    {
        QFETCH(QByteArray, html);
        QFETCH(ArticleMetadata, expected);
        QFETCH(bool, signIn);
        const ArticlePageMeta read = ReadArticlePage(html);
        QCOMPARE(read.signIn, signIn);
        QCOMPARE(read.article.title, expected.title);
        QCOMPARE(read.article.authors, expected.authors);
        QCOMPARE(read.article.journal, expected.journal);
        QCOMPARE(read.article.year, expected.year);
        QCOMPARE(read.article.date, expected.date);
        QCOMPARE(read.article.volume, expected.volume);
        QCOMPARE(read.article.issue, expected.issue);
        QCOMPARE(read.article.firstPage, expected.firstPage);
        QCOMPARE(read.article.lastPage, expected.lastPage);
        QCOMPARE(read.article.doi, expected.doi);
        QCOMPARE(read.article.issn, expected.issn);
        QCOMPARE(read.article.publisher, expected.publisher);
        QCOMPARE(read.article, expected);
    }

    // The charset the answer's header names comes first, then the page's own, then UTF-8.
    void headerCharsetComesFirst_data()
    {
        // Each row gives a Content-Type header value, the page bytes, and the one author that must
        // come out.
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("author");
        const QByteArray gbk = "<meta name=\"citation_author\" content=\"\xcd\xf5\xd0\xa1\xc3\xf7\">";
        const QByteArray utf8 = QStringLiteral("<meta name=\"citation_author\" content=\"王小明\">").toUtf8();
        const QString name = QStringLiteral("王小明");
        const QByteArray bare = "<html><head>" + gbk + "</head><body></body></html>";
        QTest::newRow("GBK named in the header only") << "text/html; charset=GBK" << bare << name;
        // A quoted value and an upper-case CHARSET parameter are still understood.
        QTest::newRow("quoted, in upper case") << "text/html;CHARSET=\"gb18030\"" << bare << name;
        // page() declares UTF-8 in its meta, yet the header's gbk decides how the GBK bytes are
        // read.
        QTest::newRow("the header over the page's UTF-8") << "text/html; charset=gbk" << page(gbk) << name;
        // The header's utf-8 overrides the page's own gbk declaration, and the tag bytes here are
        // UTF-8.
        QTest::newRow("the header over the page")
            << "text/html; charset=utf-8" << ("<html><head><meta charset=\"gbk\">" + utf8 + "</head></html>") << name;
        // An unknown header charset is skipped, and the page's meta gbk decides.
        QTest::newRow("a charset no one knows: the page's own")
            << "text/html; charset=x-no-such" << ("<html><head><meta charset=\"gbk\">" + gbk + "</head></html>") << name;
        // With an empty content type, the page's own declaration or UTF-8 is used.
        QTest::newRow("no header: UTF-8") << "" << page(utf8) << name;
    }
    void headerCharsetComesFirst()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, html);
        QFETCH(QString, author);
        // ReadArticlePage takes the header's content type as its second argument, and the
        // one-argument calls elsewhere run with no header.
        QCOMPARE(ReadArticlePage(html, contentType).article.authors, QStringList{author});
    }

    // A page made to exhaust the reader: 10,000 authors, a head of a deep nest of elements, a tag
    // that never ends. The authors kept are bounded, and the reading stays linear.
    void largePagesAreBounded()
    {
        // 10,000 author tags, of which only the first 500 are kept, in page order ("Author, 0"
        // first).
        QByteArray many;
        for (int i = 0; i < 10'000; ++i)
            many += "<meta name=\"citation_author\" content=\"Author, " + QByteArray::number(i) + "\">";
        const ArticleMetadata read = ReadArticlePage(page(many)).article;
        QCOMPARE(read.authors.size(), 500);
        QCOMPARE(read.authors.first(), QStringLiteral("Author, 0"));

        // Deep markup before the tags costs the parser nothing: only the tags go to it.
        const QByteArray deep =
            QByteArray("<div>").repeated(200'000) + "<meta name=\"citation_year\" content=\"2020\">";
        // 200,000 unclosed <div> elements come before the tag, with no </head>, and year 2020 is
        // still read.
        QCOMPARE(ReadArticlePage("<html><head>" + deep).article.year, 2020);

        // A tag that never ends is not read, nor anything after it; what came before is.
        const QByteArray open = page("<meta name=\"citation_year\" content=\"2020\">"
                                     "<meta name=\"citation_author\" content=\"" +
                                     QByteArray(2 * 1024 * 1024, 'x'));
        // The 2 MiB author value never closes its quote. The year before it is still read, and
        // that author is not.
        const ArticleMetadata cut = ReadArticlePage(open).article;
        QCOMPARE(cut.year, 2020);
        QVERIFY(cut.authors.isEmpty());

        // Tags past the first mebibyte are not looked for.
        const QByteArray late = "<html><head>" + QByteArray(LongestPageHead(), ' ') +
                                "<meta name=\"citation_year\" content=\"2020\">";
        // Padding of exactly LongestPageHead() spaces pushes the tag past the head limit, so the
        // year stays 0.
        QCOMPARE(ReadArticlePage(late).article.year, 0);
    }

    // The PDF's own values first; each field it lacks from the page; the pages as one range; a page
    // about another article adds nothing.
    void mergeKeepsThePdfFirst()
    {
        ArticleMetadata pdf;
        pdf.title = QStringLiteral("PDF's title");
        pdf.authors = {QStringLiteral("Schmidt, Anna")};
        pdf.journal = QStringLiteral("M&V J. Res.");
        pdf.firstPage = QStringLiteral("7");
        pdf.pageCount = 12;
        const ArticleMetadata fromPage = full();

        // The row's DOI differs from the page's only in case, and the page is still taken as this
        // article's.
        const ArticleMetadata merged = MergedWithPage(pdf, fromPage, QStringLiteral("10.5555/MV.001"));
        QCOMPARE(merged.title, pdf.title);
        QCOMPARE(merged.authors, pdf.authors);
        QCOMPARE(merged.journal, pdf.journal);
        // The PDF gives a first page but no last, and the page's range 123–145 is taken only as a
        // whole. So first page 7 stays and the last page stays empty rather than becoming 145.
        QCOMPARE(merged.firstPage, QStringLiteral("7"));
        QCOMPARE(merged.lastPage, QString());
        QCOMPARE(merged.year, 2019);
        QCOMPARE(merged.date, QDate(2019, 3, 4));
        QCOMPARE(merged.volume, fromPage.volume);
        QCOMPARE(merged.issn, fromPage.issn);
        QCOMPARE(merged.publisher, fromPage.publisher);
        QCOMPARE(merged.doi, fromPage.doi);
        QCOMPARE(merged.pageCount, 12);

        // A year the PDF gives stays, and takes the page's day only when it is that year's.
        ArticleMetadata dated = pdf;
        // The page says 2019, so the PDF's 2018 stays and the page's 2019-03-04 is not taken as
        // the date.
        dated.year = 2018;
        QCOMPARE(MergedWithPage(dated, fromPage, {}).year, 2018);
        QVERIFY(!MergedWithPage(dated, fromPage, {}).date.isValid());

        // A row DOI naming another article makes the merge give back the PDF's record unchanged.
        QCOMPARE(MergedWithPage(pdf, fromPage, QStringLiteral("10.5555/other")), pdf);
        // Without the row's DOI, the PDF's own tells another article's page.
        ArticleMetadata named = pdf;
        named.doi = QStringLiteral("10.5555/other");
        QCOMPARE(MergedWithPage(named, fromPage, {}), named);

        // A last page the PDF gives without a first stays when the page names no range.
        ArticleMetadata ending = pdf;
        // The PDF gives last page 19 and no first page. Against a page with no range, 19 stays.
        // Against a page with a range, both ends come from the page (123 and 145).
        ending.firstPage.clear();
        ending.lastPage = QStringLiteral("19");
        ArticleMetadata noRange = fromPage;
        noRange.firstPage.clear();
        noRange.lastPage.clear();
        QCOMPARE(MergedWithPage(ending, noRange, {}).lastPage, QStringLiteral("19"));
        QCOMPARE(MergedWithPage(ending, fromPage, {}).firstPage, fromPage.firstPage);
        QCOMPARE(MergedWithPage(ending, fromPage, {}).lastPage, fromPage.lastPage);
        // An empty PDF record takes every field from the page.
        QCOMPARE(MergedWithPage(ArticleMetadata(), fromPage, {}), fromPage);
        // The PDF alone still lacks fields the page could give, and once merged it no longer needs
        // the page.
        QVERIFY(WantsArticlePage(pdf));
        QVERIFY(!WantsArticlePage(merged));
    }

    // Each row gives the title's link, the PDF's address, and the article page address expected,
    // where empty means none.
    void pageAddress_data()
    {
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("expected");
        const QString pdf = QStringLiteral("https://mv.example/doi/pdf/10.5555/mv.001?needAccess=true");
        // A web link from the title is used as it stands.
        QTest::newRow("the title's link")
            << QStringLiteral("https://mv.example/doi/abs/10.5555/mv.001") << pdf
            << QStringLiteral("https://mv.example/doi/abs/10.5555/mv.001");
        // Otherwise, /doi/pdf/ in the PDF address becomes /doi/full/ and the query is dropped.
        QTest::newRow("from the PDF's")
            << QString() << pdf << QStringLiteral("https://mv.example/doi/full/10.5555/mv.001");
        // /doi/epdf/ is rewritten the same way, the http scheme is kept, and the #p2 fragment is
        // dropped.
        QTest::newRow("epdf") << QString() << QStringLiteral("http://mv.example/doi/epdf/10.1002/x.1#p2")
                              << QStringLiteral("http://mv.example/doi/full/10.1002/x.1");
        // A javascript: link is not used, and the address comes from the PDF's instead.
        QTest::newRow("a link that is no web address")
            << QStringLiteral("javascript:void(0)") << pdf
            << QStringLiteral("https://mv.example/doi/full/10.5555/mv.001");
        // A PDF address without the /doi/pdf/ or /doi/epdf/ shape gives no page address.
        QTest::newRow("a PDF address of another shape")
            << QString() << QStringLiteral("https://mv.example/files/a.pdf") << QString();
        // A file: address gives none, even with /doi/pdf/ in its path.
        QTest::newRow("nothing") << QString() << QStringLiteral("file:///doi/pdf/x") << QString();
    }

    void pageAddress()
    {
        QFETCH(QString, article);
        QFETCH(QString, pdf);
        QFETCH(QString, expected);
        QCOMPARE(ArticlePageAddress(article, pdf), expected);
    }
};

// Builds main() so the temporary environment exists before the QApplication is created, then runs
// the test's slots.
LUNOVEX_TEST_MAIN(ArticlePageTest)
#include "tst_articlepage.moc"
