// What a PDF says of its article: its XMP packet as publishers write it, its information dictionary,
// the two together, and files Poppler opens or refuses. Every PDF is made here.

#include "support/PdfFiles.h"
#include "support/TestEnvironment.h"
#include "util/PdfMetadata.h"

#include <QTest>

using namespace Lunovex;
using Lunovex::Test::MakePdf;
using Lunovex::Test::PdfParts;
using Lunovex::Test::PdfText;
using Lunovex::Test::XmpPacket;

Q_DECLARE_METATYPE(Lunovex::ArticleMetadata)

namespace {

// The packet a publisher's PDF carries.
const QByteArray kPublisherXmp =
    XmpPacket("\n"
              "  <dc:title><rdf:Alt><rdf:li xml:lang='en'>English title</rdf:li>\n"
              "    <rdf:li xml:lang='x-default'>Coastal erosion: models &amp; "
              "measurements</rdf:li></rdf:Alt></dc:title>\n"
              "  <dc:creator><rdf:Seq><rdf:li>Ann Müller</rdf:li><rdf:li>王小明</rdf:li><rdf:li>Smith, "
              "John</rdf:li></rdf:Seq></dc:creator>\n"
              "  <dc:publisher><rdf:Bag><rdf:li>Marlow &amp; Vance</rdf:li></rdf:Bag></dc:publisher>\n"
              "  <dc:identifier>doi:10.5555/dc.identifier</dc:identifier>\n"
              "  <dc:date><rdf:Seq><rdf:li>2018-01-01</rdf:li></rdf:Seq></dc:date>\n"
              "  <prism:publicationName>Journal of Coastal Research</prism:publicationName>\n"
              "  <prism:volume>34</prism:volume>\n"
              "  <prism:number>2</prism:number>\n"
              "  <prism:startingPage>123</prism:startingPage>\n"
              "  <prism:endingPage>145</prism:endingPage>\n"
              "  <prism:doi>10.5555/mv.2019.001</prism:doi>\n"
              "  <prism:issn>0749-0208</prism:issn>\n"
              "  <prism:coverDate>2019-03-04</prism:coverDate>");

ArticleMetadata publisherFields()
{
    ArticleMetadata m;
    m.title = QStringLiteral("Coastal erosion: models & measurements");
    m.authors = {QStringLiteral("Ann Müller"), QStringLiteral("王小明"), QStringLiteral("Smith, John")};
    m.publisher = QStringLiteral("Marlow & Vance");
    m.journal = QStringLiteral("Journal of Coastal Research");
    m.volume = QStringLiteral("34");
    m.issue = QStringLiteral("2");
    m.firstPage = QStringLiteral("123");
    m.lastPage = QStringLiteral("145");
    m.doi = QStringLiteral("10.5555/mv.2019.001");
    m.issn = QStringLiteral("0749-0208");
    m.year = 2019;
    m.date = QDate(2019, 3, 4);
    return m;
}

void compareFields(const ArticleMetadata& got, const ArticleMetadata& expected)
{
    QCOMPARE(got.title, expected.title);
    QCOMPARE(got.authors, expected.authors);
    QCOMPARE(got.journal, expected.journal);
    QCOMPARE(got.volume, expected.volume);
    QCOMPARE(got.issue, expected.issue);
    QCOMPARE(got.firstPage, expected.firstPage);
    QCOMPARE(got.lastPage, expected.lastPage);
    QCOMPARE(got.year, expected.year);
    QCOMPARE(got.date, expected.date);
    QCOMPARE(got.doi, expected.doi);
    QCOMPARE(got.issn, expected.issn);
    QCOMPARE(got.publisher, expected.publisher);
    QCOMPARE(got.pageCount, expected.pageCount);
}

} // namespace

class PdfMetadataTest : public QObject
{
    Q_OBJECT

    QString dir;

    QString write(const QString& name, const QByteArray& content)
    {
        return Test::writeFile(dir + QLatin1Char('/') + name, content);
    }

private slots:
    void initTestCase() { dir = Test::freshFolder(QStringLiteral("pdfs")); }

    // Each row: an XMP packet and what comes of it. Values from a file are outside input: what is
    // not sane is left out, never kept half.
    void xmp_data()
    {
        QTest::addColumn<QByteArray>("xmp");
        QTest::addColumn<ArticleMetadata>("expected");

        QTest::newRow("a publisher's packet") << kPublisherXmp << publisherFields();

        ArticleMetadata attributes;
        attributes.doi = QStringLiteral("10.1016/j.x.2019.01.002");
        attributes.journal = QStringLiteral("Cell Reports");
        attributes.volume = QStringLiteral("7");
        attributes.year = 2020;
        QTest::newRow("values as the description's attributes")
            << QByteArray("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                          "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                          "                 <rdf:Description rdf:about='' "
                          "xmlns:prism='http://prismstandard.org/namespaces/basic/3.0/'\n"
                          "                   xmlns:pdfx='http://ns.adobe.com/pdfx/1.3/' "
                          "pdfx:doi='10.1016/j.x.2019.01.002'\n"
                          "                   prism:publicationName='Cell Reports' prism:volume='7' "
                          "prism:coverDate='2020'/></rdf:RDF></x:xmpmeta>")
            << attributes;

        ArticleMetadata fallbacks;
        fallbacks.doi = QStringLiteral("10.5555/from.identifier");
        fallbacks.authors = {QStringLiteral("Ann Author"), QStringLiteral("Bob Writer")};
        fallbacks.firstPage = QStringLiteral("e1001234");
        fallbacks.year = 2017;
        fallbacks.date = QDate(2017, 11, 30);
        fallbacks.issue = QStringLiteral("S1");
        QTest::newRow("identifier, one creator naming two, page range, dc:date")
            << XmpPacket(
                   "<dc:identifier><rdf:Bag><rdf:li>urn:isbn:x</rdf:li>\n"
                   "                 "
                   "<rdf:li>https://doi.org/10.5555/from.identifier</rdf:li></rdf:Bag></dc:identifier>\n"
                   "                 <dc:creator><rdf:Seq><rdf:li>Ann Author; Bob "
                   "Writer</rdf:li></rdf:Seq></dc:creator>\n"
                   "                 "
                   "<prism:pageRange>e1001234</prism:pageRange><prism:issueIdentifier>S1</"
                   "prism:issueIdentifier>\n"
                   "                 <dc:date>2017-11-30T08:00:00+08:00</dc:date>")
            << fallbacks;

        ArticleMetadata sane;
        sane.title = QString(1000, QLatin1Char('t'));
        sane.authors = {QStringLiteral("Line break")};
        sane.firstPage = QStringLiteral("12");
        QTest::newRow("nothing insane kept")
            << XmpPacket("<dc:title>" + QByteArray(5000, 't') +
                         "</dc:title>"
                         "<dc:creator><rdf:Seq><rdf:li>Line\nbreak</rdf:li><rdf:li> "
                         "</rdf:li></rdf:Seq></dc:creator>"
                         "<prism:coverDate>0999-01-01</prism:coverDate><dc:date>3000</dc:date>"
                         "<prism:startingPage>12</prism:startingPage><prism:endingPage>-3</prism:endingPage>"
                         "<prism:doi>10.5555/a\xE2\x80\xA8"
                         "b</prism:doi><pdfx:doi>10.5555/c\xE2\x80\xA9"
                         "d</pdfx:doi>"
                         "<prism:issn>0749-0209</prism:issn><prism:volume></prism:volume>")
            << sane;

        ArticleMetadata cut;
        cut.title = QStringLiteral("Kept");
        QTest::newRow("a packet broken part of the way keeps what came before")
            << XmpPacket("<dc:title>Kept</dc:title><prism:volume>3</prism:vol") << cut;
        QTest::newRow("no XML at all") << QByteArray("\x01\x02 not xml <<<") << ArticleMetadata();
        QTest::newRow("empty") << QByteArray() << ArticleMetadata();
    }
    void xmp()
    {
        QFETCH(QByteArray, xmp);
        QFETCH(ArticleMetadata, expected);
        compareFields(MetadataFromXmp(QString::fromUtf8(xmp)), expected);
    }

    void infoAuthors_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QStringList>("authors");
        QTest::newRow("semicolons") << "Ann Author; Bob Writer;" << QStringList{"Ann Author", "Bob Writer"};
        QTest::newRow("commas between full names")
            << "Ann Author, Bob Writer, and Cy Third" << QStringList{"Ann Author", "Bob Writer", "Cy Third"};
        QTest::newRow("one name, last name first") << "Smith, John" << QStringList{"Smith, John"};
        QTest::newRow("and") << "Ann Author and Bob Writer" << QStringList{"Ann Author", "Bob Writer"};
        QTest::newRow("full-width semicolons") << "王小明；李华" << QStringList{"王小明", "李华"};
        QTest::newRow("none") << "   " << QStringList{};
    }
    void infoAuthors()
    {
        QFETCH(QString, author);
        QFETCH(QStringList, authors);
        PdfInfo info;
        info.author = author;
        QCOMPARE(MetadataFromInfo(info).authors, authors);
    }

    // Made PDFs, read through Poppler: the packet wins, the dictionary fills what it lacks; a file
    // without either gives its pages alone.
    void readFromFiles_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<ArticleMetadata>("expected");

        const QByteArray info =
            "/Title " + PdfText(QStringLiteral("基于深度学习的蛋白质结构预测")) +
            " /Author (Carl Info; Dora Info) /Subject (Journal of Tests 12 \\(2019\\) 1-9. "
            "doi:10.5555/info.subject.) /CreationDate (D:20190304120000Z)";
        ArticleMetadata both = publisherFields();
        both.pageCount = 3;
        QTest::newRow("packet and dictionary") << MakePdf({3, kPublisherXmp, info, true}) << both;

        ArticleMetadata fromInfo;
        fromInfo.title = QStringLiteral("基于深度学习的蛋白质结构预测");
        fromInfo.authors = {QStringLiteral("Carl Info"), QStringLiteral("Dora Info")};
        fromInfo.doi = QStringLiteral("10.5555/info.subject");
        fromInfo.year = 2019;
        fromInfo.pageCount = 1;
        QTest::newRow("the dictionary alone") << MakePdf({1, {}, info, true}) << fromInfo;

        ArticleMetadata partly = fromInfo;
        partly.journal = QStringLiteral("Only a journal");
        partly.pageCount = 2;
        QTest::newRow("a packet that lacks most")
            << MakePdf({2, XmpPacket("<prism:publicationName>Only a journal</prism:publicationName>"), info,
                        true})
            << partly;

        ArticleMetadata bare;
        bare.pageCount = 1;
        QTest::newRow("neither") << MakePdf({}) << bare;
        ArticleMetadata rebuilt = publisherFields();
        rebuilt.pageCount = 1;
        QTest::newRow("no cross-reference table") << MakePdf({1, kPublisherXmp, {}, false}) << rebuilt;
        QTest::newRow("not a PDF") << QByteArray("<html><body>Sign in</body></html>") << ArticleMetadata();
        // Nothing of a locked PDF can be read without its password.
        QTest::newRow("locked by a password")
            << MakePdf({1, kPublisherXmp, info, true, true}) << ArticleMetadata();
    }
    void readFromFiles()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(ArticleMetadata, expected);
        compareFields(ReadPdfMetadata(write(QStringLiteral("read.pdf"), pdf)), expected);
    }

    void readable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        const QByteArray whole = MakePdf({2, kPublisherXmp, {}, true});
        QTest::newRow("a whole PDF") << whole << true;
        QTest::newRow("its cross-reference table rebuilt") << MakePdf({1, {}, {}, false}) << true;
        QTest::newRow("no page") << MakePdf({0, {}, {}, true}) << false;
        QTest::newRow("a header and an end marker, nothing between")
            << QByteArray("%PDF-1.4\n" + QByteArray(3000, 'x') + "\n%%EOF\n") << false;
        QTest::newRow("cut before its page tree, its end put back")
            << whole.left(whole.indexOf("2 0 obj")) + "\n%%EOF\n"
            << false;
        QTest::newRow("a login page")
            << QByteArray("<html><head><title>Sign in</title></head></html>") << false;
        // Whole, though its pages cannot be counted without the password the reader will ask for.
        QTest::newRow("locked by a password") << MakePdf({2, {}, {}, true, true}) << true;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void readable()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QCOMPARE(IsReadablePdf(write(QStringLiteral("check.pdf"), content)), readable);
        QVERIFY(!IsReadablePdf(dir + QStringLiteral("/missing.pdf")));
    }
};

LUNOVEX_TEST_MAIN(PdfMetadataTest)
#include "tst_pdfmetadata.moc"
