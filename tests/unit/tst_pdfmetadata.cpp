// What a PDF says of its article: its XMP packet as publishers write it, its information dictionary,
// the two together, and files Poppler opens or refuses, read through the PDF helper process as the
// program reads them; PDFs made to crash or exhaust a reader cost the helper that one file. Every
// PDF is made here.

#include "pdf/PdfMetadata.h"
#include "pdf/PdfProtocol.h"
#include "pdf/PdfReader.h"
#include "support/PdfFiles.h"
#include "support/RunFlow.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <atomic>

#include <zlib.h>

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

// A zlib stream that inflates to about megabytes MB of spaces from about a thousandth of that: one
// block compressed after a full flush (so it needs nothing before it) said again and again. Its
// checksum is wrong, which an inflater only finds at the very end.
QByteArray FlateBomb(int megabytes)
{
    const QByteArray block(1024 * 1024, ' ');
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray head(block.size(), '\0'), again(block.size(), '\0');
    const auto compress = [&](QByteArray& out) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
        z.avail_in = uInt(block.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.truncate(out.size() - qsizetype(z.avail_out));
    };
    compress(head);
    compress(again);
    deflateEnd(&z);
    QByteArray bomb = head;
    for (int i = 1; i < megabytes; ++i)
        bomb += again;
    return bomb + QByteArray("\x03\x00\x00\x00\x00\x01", 6);
}

// Runs the helper's examination of path as the program does.
PdfReport examined(const QString& path)
{
    const std::optional<PdfReport> report = Test::runFlow(PdfReader::shared().examine(path));
    return report ? *report : PdfReport{PdfVerdict::NotRead, {}, QStringLiteral("no answer in time")};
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
    void initTestCase()
    {
        dir = Test::freshFolder(QStringLiteral("pdfs"));
        // The helper's own switches for a file that crashes it or never ends.
        qputenv("LUNOVEX_PDF_HELPER_CRASH_ON", "crash-here");
        qputenv("LUNOVEX_PDF_HELPER_STALL_ON", "stall-here");
        qputenv("LUNOVEX_PDF_HELPER_HOLD_ON", "hold-here");
    }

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
        compareFields(examined(write(QStringLiteral("read.pdf"), pdf)).article, expected);
    }

    void readable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("verdict");
        const QByteArray whole = MakePdf({2, kPublisherXmp, {}, true});
        const int readable = int(PdfVerdict::Readable), unreadable = int(PdfVerdict::Unreadable);
        QTest::newRow("a whole PDF") << whole << readable;
        QTest::newRow("its cross-reference table rebuilt") << MakePdf({1, {}, {}, false}) << readable;
        QTest::newRow("no page") << MakePdf({0, {}, {}, true}) << unreadable;
        QTest::newRow("a header and an end marker, nothing between")
            << QByteArray("%PDF-1.4\n" + QByteArray(3000, 'x') + "\n%%EOF\n") << unreadable;
        QTest::newRow("cut before its page tree, its end put back")
            << whole.left(whole.indexOf("2 0 obj")) + "\n%%EOF\n"
            << unreadable;
        QTest::newRow("a login page")
            << QByteArray("<html><head><title>Sign in</title></head></html>") << unreadable;
        // Whole, though its pages cannot be counted without the password the reader will ask for.
        QTest::newRow("locked by a password") << MakePdf({2, {}, {}, true, true}) << int(PdfVerdict::Locked);
        QTest::newRow("empty") << QByteArray() << unreadable;
    }
    void readable()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, verdict);
        QCOMPARE(int(examined(write(QStringLiteral("check.pdf"), content)).verdict), verdict);
        QCOMPARE(examined(dir + QStringLiteral("/missing.pdf")).verdict, PdfVerdict::Unreadable);
    }

    // PDFs made to exhaust or trap a reader: each is answered (whole or not, without what its
    // packet would have said), and the next file is read by the same helper.
    void hostileFilesCostTheirOwnMetadataOnly_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("verdict");
        const QByteArray info = "/Title (Kept from the dictionary)";
        const int readable = int(PdfVerdict::Readable);
        QTest::newRow("an XMP flate bomb of 1 MB")
            << MakePdf({.xmp = FlateBomb(1000), .info = info, .xmpFilter = "/FlateDecode"}) << readable;
        QTest::newRow("an XMP flate bomb of 2.5 MB")
            << MakePdf({.xmp = FlateBomb(2500), .info = info, .xmpFilter = "/FlateDecode"}) << readable;
        QByteArray deep;
        for (int i = 0; i < 200'000; ++i)
            deep += "<dc:title>";
        QTest::newRow("an XMP nested 200,000 deep") << MakePdf({1, XmpPacket(deep), info, true}) << readable;
        QTest::newRow("a page tree that names itself")
            << MakePdf({.pages = 2, .info = info, .loopingPages = true}) << -1;
    }
    void hostileFilesCostTheirOwnMetadataOnly()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(int, verdict);
        const int started = PdfReader::shared().helpersStarted();
        const PdfReport report = examined(write(QStringLiteral("hostile.pdf"), pdf));
        QVERIFY2(report.verdict != PdfVerdict::NotRead, qPrintable(report.failure));
        if (verdict >= 0) QCOMPARE(int(report.verdict), verdict);
        if (report.verdict == PdfVerdict::Readable) {
            QCOMPARE(report.article.title, QStringLiteral("Kept from the dictionary"));
            QVERIFY(report.article.authors.isEmpty());
        }
        // The same helper reads the next file.
        compareFields(
            examined(write(QStringLiteral("after.pdf"), MakePdf({1, kPublisherXmp, {}, true}))).article, [] {
                ArticleMetadata m = publisherFields();
                m.pageCount = 1;
                return m;
            }());
        QCOMPARE(PdfReader::shared().helpersStarted(), std::max(started, 1));
    }

    // A helper that crashes on a file, or takes longer than its time, costs that file alone: it is
    // not read, and the next file is read by a helper started anew; so for checks and for texts.
    void aHelperThatDiesCostsOneFile_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("checks") << false;
        QTest::newRow("texts") << true;
    }
    void aHelperThatDiesCostsOneFile()
    {
        QFETCH(bool, text);
        // Whether the file was read, and why not.
        const auto read = [text](const QString& path) -> std::pair<bool, QString> {
            if (!text) {
                const PdfReport report = examined(path);
                return {report.verdict == PdfVerdict::Readable, report.failure};
            }
            const std::optional<PdfPages> pages = Test::runFlow(PdfReader::shared().text(path));
            return {pages && pages->whole, pages ? pages->failure : QStringLiteral("no answer in time")};
        };
        const QString ordinary = write(QStringLiteral("ordinary.pdf"), MakePdf({1, kPublisherXmp, {}, true}));
        QVERIFY(read(ordinary).first);
        const int started = PdfReader::shared().helpersStarted();

        const auto crashed = read(write(QStringLiteral("crash-here.pdf"), MakePdf({.pages = 1})));
        QVERIFY(!crashed.first);
        QVERIFY2(crashed.second.contains(QLatin1String("crashed")), qPrintable(crashed.second));
        QVERIFY(read(ordinary).first);
        QCOMPARE(PdfReader::shared().helpersStarted(), started + 1);

        const milliseconds limit = Timing::current().pdfFile;
        Timing::current().pdfFile = milliseconds(300);
        const auto stalled = read(write(QStringLiteral("stall-here.pdf"), MakePdf({.pages = 1})));
        Timing::current().pdfFile = limit;
        QVERIFY(!stalled.first);
        QCOMPARE(stalled.second, QStringLiteral("time-out"));
        QVERIFY(read(ordinary).first);
        QCOMPARE(PdfReader::shared().helpersStarted(), started + 2);
    }

    // A file whose asker has gone (a window closed, a download stopped) is given up at once, its
    // helper with it: the next file does not wait for the helper to read on for no one.
    void aFileNoOneWaitsForIsGivenUp_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("checks") << false;
        QTest::newRow("texts") << true;
    }
    void aFileNoOneWaitsForIsGivenUp()
    {
        QFETCH(bool, text);
        const QString name =
            text ? QStringLiteral("text-hold-here.pdf") : QStringLiteral("check-hold-here.pdf");
        const QString held = write(name, MakePdf({.pages = 1, .pageTexts = {QStringLiteral("held")}}));
        const QString hold = write(name + QStringLiteral(".hold"), "");
        const auto released = qScopeGuard([hold] { QFile::remove(hold); });
        const QString ordinary = write(QStringLiteral("ordinary.pdf"), MakePdf({1, kPublisherXmp, {}, true}));
        // Both limits far beyond the test's: only giving the file up lets the next one be read.
        const auto restored = qScopeGuard([] { Timing::reset(); });
        Timing::current().pdfFile = milliseconds(600'000);
        Timing::current().pdfText = milliseconds(600'000);
        const QString holding = held + QStringLiteral(".holding");
        const auto ask = [&](Flows& flows, std::optional<PdfPages>& pages, std::optional<PdfReport>& report) {
            if (text)
                flows.start(Test::detail::keepValue(PdfReader::shared().text(held), &pages));
            else
                flows.start(Test::detail::keepValue(PdfReader::shared().examine(held), &report));
        };
        // The same file asked by another flow, waiting its turn: it is not given up with the first.
        std::optional<PdfPages> laterPages;
        std::optional<PdfReport> laterReport;
        Flows later;
        {
            std::optional<PdfPages> pages;
            std::optional<PdfReport> report;
            Flows flows;
            ask(flows, pages, report);
            ask(later, laterPages, laterReport);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(holding), 20'000);
            QVERIFY(QFile::remove(holding));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(holding), 20'000);
        QVERIFY(!laterPages && !laterReport);
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(laterPages || laterReport, 20'000);
        if (text)
            QVERIFY2(laterPages->whole, qPrintable(laterPages->failure));
        else
            QCOMPARE(laterReport->verdict, PdfVerdict::Readable);
        // Then the first asker alone: the file after it does not wait for its helper.
        QVERIFY(QFile::remove(holding));
        write(name + QStringLiteral(".hold"), "");
        {
            std::optional<PdfPages> pages;
            std::optional<PdfReport> report;
            Flows flows;
            ask(flows, pages, report);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(holding), 20'000);
        }
        if (text) {
            const std::optional<PdfPages> pages = Test::runFlow(PdfReader::shared().text(ordinary));
            QVERIFY(pages && pages->whole);
        } else {
            QCOMPARE(examined(ordinary).verdict, PdfVerdict::Readable);
        }
    }

    // A check never waits behind a text: while the texts' helper is held on a long PDF, a file is
    // examined and a first page read; the text then comes whole. A text of its first pages only gives
    // those, and a helper that sends a page past them is not believed.
    void aCheckNeverWaitsBehindAText()
    {
        const QString manual = write(
            QStringLiteral("manual-hold-here.pdf"),
            MakePdf({.pages = 3,
                     .pageTexts = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}}));
        const QString hold = write(QStringLiteral("manual-hold-here.pdf.hold"), "");
        const QString paper = write(QStringLiteral("paper.pdf"),
                                    MakePdf({.pages = 3,
                                             .pageTexts = {QStringLiteral("first"), QStringLiteral("second"),
                                                           QStringLiteral("third")}}));
        std::optional<PdfPages> held;
        Flows flows;
        flows.start(Test::detail::keepValue(PdfReader::shared().text(manual), &held));

        QCOMPARE(examined(paper).verdict, PdfVerdict::Readable);
        for (const auto& [first, pages] :
             {std::pair{1, QStringList{"first"}}, std::pair{5, QStringList{"first", "second", "third"}}}) {
            const std::optional<PdfPages> text =
                Test::runFlow(PdfReader::shared().firstPagesText(paper, first));
            QVERIFY(text && text->whole);
            QStringList got;
            for (const PdfPageText& page : text->pages)
                got.append(page.text.trimmed());
            QCOMPARE(got, pages);
        }
        QVERIFY(!held); // still held: the checks did not wait for it
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(held.has_value(), 30'000);
        QVERIFY2(held->whole, qPrintable(held->failure));
        QCOMPARE(held->pages.size(), 3);

        PdfAnswerReader firstOnly(PdfTask::Text, 1);
        QCOMPARE(firstOnly.take("page 1 first"), PdfAnswerReader::Step::More);
        QCOMPARE(firstOnly.take("page 2 second"), PdfAnswerReader::Step::Broken);
        QVERIFY(!firstOnly.text().whole);
        QCOMPARE(firstOnly.text().failure, QStringLiteral("a page not asked for"));
    }

    // What is asked of the helper reads back as it was asked; a text of first pages asks for one at
    // least, and no more than a PDF may have.
    void requestsReadBack_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("firstPages");
        QTest::addColumn<QString>("path");
        const QString odd = QStringLiteral("/tmp/a b\\n\n论文.pdf");
        QTest::newRow("examine") << PdfRequest(PdfTask::Examine, odd).chopped(1) << true << 0 << 0 << odd;
        QTest::newRow("text") << PdfRequest(PdfTask::Text, odd).chopped(1) << true << 1 << 0 << odd;
        QTest::newRow("first pages") << PdfRequest(PdfTask::Text, odd, 2).chopped(1) << true << 1 << 2 << odd;
        QTest::newRow("no page") << QByteArray("firstpages 0 /tmp/a.pdf") << false << 0 << 0 << QString();
        QTest::newRow("too many") << QByteArray("firstpages 100001 /tmp/a.pdf") << false << 0 << 0
                                  << QString();
        QTest::newRow("not a number")
            << QByteArray("firstpages -1 /tmp/a.pdf") << false << 0 << 0 << QString();
        QTest::newRow("no path") << QByteArray("firstpages 1") << false << 0 << 0 << QString();
    }
    void requestsReadBack()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, taken);
        PdfTask task{};
        QString path;
        int firstPages = -1;
        QCOMPARE(ReadPdfRequest(line, &task, &path, &firstPages), taken);
        if (!taken) return;
        QTEST(int(task), "task");
        QTEST(firstPages, "firstPages");
        QTEST(path, "path");
    }

    // What the helper answers is held to the same bounds as what it reads: a line it may not send
    // ends the answer, and nothing of it is used.
    void answersAreHeldToTheirBounds_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<bool>("done");
        QTest::newRow("fields out of range")
            << QList<QByteArray>{"verdict readable", "year 99999", "title a\\nb", "pages 0", "end"} << true;
        QTest::newRow("a field before the verdict") << QList<QByteArray>{"title x", "end"} << false;
        QTest::newRow("an unknown word") << QList<QByteArray>{"verdict readable", "shell rm", "end"} << false;
        QTest::newRow("a bad escape") << QList<QByteArray>{"verdict readable", "title a\\q", "end"} << false;
        QTest::newRow("not UTF-8") << QList<QByteArray>{"verdict readable", "title \xff\xfe", "end"} << false;
        QTest::newRow("two verdicts") << QList<QByteArray>{"verdict readable", "verdict locked"} << false;
        QTest::newRow("no verdict") << QList<QByteArray>{"end"} << false;
        QTest::newRow("fields after a failure")
            << QList<QByteArray>{"verdict readable", "failed memory", "title x", "end"} << false;
    }
    void answersAreHeldToTheirBounds()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(bool, done);
        PdfAnswerReader reader(PdfTask::Examine);
        PdfAnswerReader::Step step = PdfAnswerReader::Step::More;
        for (const QByteArray& line : lines)
            if ((step = reader.take(line)) != PdfAnswerReader::Step::More) break;
        QCOMPARE(step == PdfAnswerReader::Step::Done, done);
        const PdfReport report = reader.report();
        if (!done) {
            QCOMPARE(report.verdict, PdfVerdict::NotRead);
            QCOMPARE(report.article, ArticleMetadata());
            return;
        }
        QCOMPARE(report.article.year, 0);
        QCOMPARE(report.article.pageCount, 0);
        QCOMPARE(report.article.title, QStringLiteral("a b"));
    }

    // A page's text comes in without its format controls: a soft hyphen or a zero-width space inside a
    // word joins it again, a bidi override turns nothing round; the line break stays.
    void pageTextWithoutFormatControls()
    {
        PdfAnswerReader reader(PdfTask::Text);
        QCOMPARE(reader.take("page 1 mem\xc2\xad"
                             "bra\xe2\x80\x8b"
                             "nes \xe2\x80\xae"
                             "oxide\xe2\x80\xac\\nend"),
                 PdfAnswerReader::Step::More);
        QCOMPARE(reader.take("end"), PdfAnswerReader::Step::Done);
        QCOMPARE(reader.text().pages.size(), 1);
        QCOMPARE(reader.text().pages[0].text, QStringLiteral("membranes oxide\nend"));
    }

    // A file's name reaches the helper as it is, whatever it holds: the line's own separators, the
    // escape, a leading dash, characters beyond ASCII.
    void oddNamesReachTheHelper()
    {
        const QByteArray pdf = MakePdf({1, kPublisherXmp, {}, true});
        for (const QString& name : {QStringLiteral("two\nlines.pdf"), QStringLiteral("back\\slash\\n.pdf"),
                                    QStringLiteral("tab\tand\rreturn.pdf"), QStringLiteral("-dash.pdf"),
                                    QStringLiteral("论文 Ü.pdf")}) {
            const PdfReport report = examined(write(name, pdf));
            QVERIFY2(report.verdict == PdfVerdict::Readable,
                     qPrintable(name + QLatin1Char(' ') + report.failure));
            QCOMPARE(report.article.title, publisherFields().title);
        }
    }

    // A helper that misbehaves (here a script in its place) is not believed past its fault: a line
    // longer than any answer may hold, lines after its answer, a broken answer followed by a crash
    // of the next helper (whose own cause is told), a helper that is not there.
    void aHelperThatMisbehavesIsNotBelieved()
    {
        const QString script = dir + QStringLiteral("/fake-helper.sh");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n"
                       "while IFS= read -r line; do\n"
                       "  case \"$line\" in\n"
                       "  *crash*) kill -SEGV $$ ;;\n"
                       "  *long*) printf 'page 1 '; head -c " +
                       QByteArray::number(LongestPdfAnswerLine() - 6) +
                       " /dev/zero | tr '\\0' a; printf 'end\\n' ;;\n"
                       "  *stray*) printf 'verdict readable\\ntitle First\\nend\\n'; sleep 0.1;"
                       " printf 'verdict readable\\ntitle Stray\\nend\\n' ;;\n"
                       "  *plain*) printf 'verdict readable\\ntitle Plain\\nend\\n' ;;\n"
                       "  *letgo*) exec 3<&-; printf 'verdict readable\\ntitle Let go\\nend\\n' ;;\n"
                       "  *) printf 'verdict readable\\nshell rm\\nend\\n' ;;\n"
                       "  esac\n"
                       "done\n");
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        const QString file = write(QStringLiteral("any.pdf"), MakePdf({.pages = 1}));
        const QString realHelper = qEnvironmentVariable("LUNOVEX_PDF_HELPER");
        const auto asked = [&](const QString& name) {
            const QString path = dir + QLatin1Char('/') + name;
            QFile::remove(path);
            QFile::copy(file, path);
            return examined(path);
        };
        // The helper now running ends on a file made to crash it; the next one is the script.
        qputenv("LUNOVEX_PDF_HELPER", QFile::encodeName(script));
        QCOMPARE(asked(QStringLiteral("crash-here.pdf")).verdict, PdfVerdict::NotRead);
        // The texts' helper too.
        const std::optional<PdfPages> textCrashed =
            Test::runFlow(PdfReader::shared().text(dir + QStringLiteral("/crash-here.pdf")));
        QVERIFY(textCrashed && !textCrashed->whole);

        QFile::copy(file, dir + QStringLiteral("/long.pdf"));
        const std::optional<PdfPages> cut =
            Test::runFlow(PdfReader::shared().text(dir + QStringLiteral("/long.pdf")));
        QVERIFY(cut);
        QVERIFY(!cut->whole);
        QCOMPARE(cut->failure, QStringLiteral("an answer line too long"));

        static std::atomic<bool> strayHeard = false;
        strayHeard = false;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (text.contains(QLatin1String("said more than it was asked"))) strayHeard = true;
                previous(type, context, text);
            });
        QCOMPARE(asked(QStringLiteral("stray.pdf")).article.title, QStringLiteral("First"));
        const int started = PdfReader::shared().helpersStarted();
        QTRY_VERIFY_WITH_TIMEOUT(strayHeard.load(), 20'000);
        qInstallMessageHandler(previous);
        QCOMPARE(asked(QStringLiteral("plain.pdf")).article.title, QStringLiteral("Plain"));
        QCOMPARE(PdfReader::shared().helpersStarted(), started + 1);

        const PdfReport broken = asked(QStringLiteral("broken.pdf"));
        QCOMPARE(broken.failure, QStringLiteral("an unknown line"));
        // A helper that can be handed no file: the file is not read (its limit ends the helper), and
        // not judged unreadable.
        QCOMPARE(asked(QStringLiteral("letgo.pdf")).article.title, QStringLiteral("Let go"));
        const milliseconds limit = Timing::current().pdfFile;
        Timing::current().pdfFile = milliseconds(500);
        const PdfReport notHanded = asked(QStringLiteral("plain.pdf"));
        Timing::current().pdfFile = limit;
        QCOMPARE(notHanded.verdict, PdfVerdict::NotRead);
        const PdfReport crashed = asked(QStringLiteral("crash.pdf"));
        QVERIFY2(crashed.failure.contains(QLatin1String("crashed")), qPrintable(crashed.failure));

        qputenv("LUNOVEX_PDF_HELPER", QFile::encodeName(dir + QStringLiteral("/no-such-helper")));
        const PdfReport missing = asked(QStringLiteral("plain.pdf"));
        QCOMPARE(missing.verdict, PdfVerdict::NotRead);
        QVERIFY2(missing.failure.contains(QLatin1String("cannot be started")), qPrintable(missing.failure));

        // A helper that cannot be shut in reads nothing, and says why.
        const QString unfiltered = dir + QStringLiteral("/unfiltered-helper");
        {
            QFile file(unfiltered);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nread -r line\nexit " + QByteArray::number(kPdfHelperNotShutIn) + "\n");
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        qputenv("LUNOVEX_PDF_HELPER", QFile::encodeName(unfiltered));
        const PdfReport notShutIn = asked(QStringLiteral("plain.pdf"));
        QCOMPARE(notShutIn.verdict, PdfVerdict::NotRead);
        QVERIFY2(notShutIn.failure.contains(QLatin1String("cannot be shut in")), qPrintable(notShutIn.failure));

        qputenv("LUNOVEX_PDF_HELPER", realHelper.toUtf8());
        QCOMPARE(asked(QStringLiteral("plain.pdf")).verdict, PdfVerdict::Readable);
    }

    // Shut in as the helper is, a program that tries finds each door closed, and still reads the PDF
    // it was handed.
    void theHelperIsShutIn()
    {
        const QString pdf = write(QStringLiteral("shut-in.pdf"), MakePdf({2, kPublisherXmp, {}, true}));
        const QString held = write(QStringLiteral("held-before.txt"), QByteArrayLiteral("before"));
        QProcess tries;
        tries.start(QStringLiteral(LUNOVEX_PDF_HELPER_TRIES), {pdf, held});
        QVERIFY(tries.waitForFinished(60'000));
        QCOMPARE(tries.exitCode(), 0);
        const QStringList said = QString::fromUtf8(tries.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(said, (QStringList{QStringLiteral("open /etc/passwd: refused"), QStringLiteral("make a file: refused"),
                                    QStringLiteral("write a file it holds: refused"),
                                    QStringLiteral("map a file it holds for writing: refused"),
                                    QStringLiteral("write a file it holds as its answer: refused"),
                                    QStringLiteral("open a file it may read, for writing: refused"),
                                    QStringLiteral("list a folder: refused"),
                                    QStringLiteral("raise its file-size limit: refused"),
                                    QStringLiteral("connect: refused"), QStringLiteral("local socket: refused"),
                                    QStringLiteral("exec: refused"), QStringLiteral("start a process: refused"),
                                    QStringLiteral("read: readable, 2 pages")}));
        QFile heldFile(held);
        QVERIFY(heldFile.open(QIODevice::ReadOnly));
        QCOMPARE(heldFile.readAll(), QByteArrayLiteral("before"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/lunovex-helper-made-this")));
    }

    // A Chinese font named but not carried is read by Poppler's own character maps: shut in, the
    // helper still reads them, and the text of such a PDF is had.
    void aChineseFontNotCarriedIsStillRead_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("UCS-2") << QByteArray("UniGB-UCS2-H") << QByteArray("4E2D6587");
        QTest::newRow("GBK") << QByteArray("GBK-EUC-H") << QByteArray("D6D0CEC4");
        QTest::newRow("GB 2312") << QByteArray("GB-EUC-H") << QByteArray("D6D0CEC4");
    }
    void aChineseFontNotCarriedIsStillRead()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, codes);
        const QByteArray content = "BT /F1 24 Tf 72 700 Td <" + codes + "> Tj ET";
        const QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /" + encoding +
                " /DescendantFonts [6 0 R] >>",
            "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (GB1) /Supplement 4 >> /FontDescriptor 7 0 R >>",
            "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
            "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>"};
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < objects.size(); ++i) {
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype table = pdf.size();
        pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(table) + "\n%%EOF\n";

        QProcess tries;
        tries.start(QStringLiteral(LUNOVEX_PDF_HELPER_TRIES),
                    {QStringLiteral("--text"), write(QStringLiteral("chinese.pdf"), pdf)});
        QVERIFY(tries.waitForFinished(60'000));
        QCOMPARE(tries.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(tries.readAllStandardOutput()).trimmed(), QStringLiteral("中文"));
    }

    // The helper ends with the program that started it, even while it waits on a file.
    void theHelperEndsWithItsParent()
    {
        QProcess parent;
        parent.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" --wait & echo $!; wait"),
                                             QStringLiteral(LUNOVEX_PDF_HELPER_TRIES)});
        // Its number, then word that it is shut in and waiting.
        QByteArray said;
        while (!said.contains("waiting\n") && parent.waitForReadyRead(20'000))
            said += parent.readAllStandardOutput();
        QVERIFY2(said.contains("waiting\n"), said.constData());
        const qint64 pid = said.left(said.indexOf('\n')).trimmed().toLongLong();
        QVERIFY(pid > 0);
        parent.kill();
        QVERIFY(parent.waitForFinished(20'000));
        // Gone, or a zombie no one has reaped yet: never still running.
        const auto running = [pid] {
            QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!status.open(QIODevice::ReadOnly)) return false;
            const QByteArray line = status.readAll();
            return !line.mid(line.lastIndexOf(')') + 2, 1).startsWith('Z');
        };
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20'000);
    }

    // The helper a user runs holds none of the tests' switches.
    void theShippedHelperHasNoTestSwitches()
    {
        QFile shipped(QStringLiteral(LUNOVEX_PDF_HELPER_SHIPPED));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray program = shipped.readAll();
        QVERIFY(!program.isEmpty());
        for (const char* name : {"LUNOVEX_PDF_HELPER_CRASH_ON", "LUNOVEX_PDF_HELPER_STALL_ON", "LUNOVEX_PDF_HELPER_HOLD_ON"})
            QVERIFY2(!program.contains(name), name);
    }

    // The text of each page, in order, as the index will take it.
    void pageTexts()
    {
        const QString path = write(QStringLiteral("three.pdf"), MakePdf({.pages = 3}));
        const std::optional<PdfPages> text = Test::runFlow(PdfReader::shared().text(path));
        QVERIFY(text);
        QVERIFY(text->whole);
        QCOMPARE(text->pages.size(), 3);
        QCOMPARE(text->pages.back().page, 3);
        const std::optional<PdfPages> none =
            Test::runFlow(PdfReader::shared().text(write(QStringLiteral("page.htm"), "<html></html>")));
        QVERIFY(none && !none->whole && none->pages.isEmpty());
    }
};

LUNOVEX_TEST_MAIN(PdfMetadataTest)
#include "tst_pdfmetadata.moc"
