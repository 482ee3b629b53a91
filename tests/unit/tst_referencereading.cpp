// Reading the references a user brings: BibTeX (one JabRef wrote), RIS as EndNote writes it (a BOM,
// CR LF), CSL-JSON that pandoc wrote, and texts of DOIs and addresses in their usual forms; damaged
// and hostile files say why and take nothing.

#include "support/TestEnvironment.h"
#include "util/PlatformAddresses.h"
#include "util/ReferenceReading.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTest>
#include <QUrlQuery>

using namespace Lunovex;

// Registers ReadReference with Qt's meta-type system so it can be a column of a QTest data table
// (addColumn<ReadReference>) and be taken back out with QFETCH.
Q_DECLARE_METATYPE(Lunovex::ReadReference)

namespace Lunovex {
// QTest looks up a toString overload in the type's own namespace to print the two sides of a
// failed QCOMPARE; this prints title, DOI and address joined by " | ", so a mismatch shows which
// of the three fields differs. QTest::toString allocates the buffer, and QTest frees it after
// printing.
char* toString(const ReadReference& reference)
{
    return QTest::toString(
        QStringList{reference.title, reference.doi, reference.address}.join(QLatin1String(" | ")));
}
} // namespace Lunovex

namespace {

// Keeps one entry per reference in reading order, empty DOIs included, so a comparison also checks
// how many references were read and where the ones without a DOI fall.
QStringList doisOf(const ReferenceReading& reading)
{
    QStringList dois;
    for (const ReadReference& reference : reading.references)
        dois.append(reference.doi);
    return dois;
}

// Three articles as a reference manager holds them: a TeX title with escapes, a Chinese one, one
// without a DOI.
const char* kRis = "TY  - JOUR\r\n"
                   "TI  - Tides & Storms: 50% of Coastal Risk\r\n"
                   "AU  - Smith, Ann\r\n"
                   "DO  - 10.5555/mv.001\r\n"
                   "UR  - https://www.marlow-vance.example/doi/full/10.5555/mv.001\r\n"
                   "ER  - \r\n"
                   "\r\n"
                   "TY  - JOUR\r\n"
                   "TI  - 海岸带风险评估\r\n"
                   "DO  - https://doi.org/10.5555/MV.002\r\n"
                   "ER  - \r\n"
                   "\r\n"
                   "TY  - BOOK\r\n"
                   "T1  - A Book Without a DOI\r\n"
                   "ER  - \r\n";

// The three articles above as a reader takes them, whichever file holds them.
QList<ReadReference> threeArticles()
{
    // Expected results, in file order. The second DOI was written as a resolver address, yet it is
    // read as the bare DOI with its letter case kept and with no address. The book gives only its
    // title, taken from "T1", not "TI". ReadReference compares by value, so QCOMPARE on whole
    // lists checks all three fields of every record.
    return {
        {QStringLiteral("Tides & Storms: 50% of Coastal Risk"), QStringLiteral("10.5555/mv.001"),
         QStringLiteral("https://www.marlow-vance.example/doi/full/10.5555/mv.001")},
        {QStringLiteral("海岸带风险评估"), QStringLiteral("10.5555/MV.002"), {}},
        {QStringLiteral("A Book Without a DOI"), {}, {}},
    };
}

// Blocks for up to 240 seconds. On a timeout or a nonzero exit it only warns and still returns
// whatever standard output it has, so the assertions on that output are what fail the test.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the child a UTF-8 locale whatever the test machine sets, so the tools read and write
    // the non-ASCII titles and paths of these tests as UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(240'000) || process.exitCode() != 0)
        qWarning() << program << "failed:" << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Each slot ending in _data fills a table, and QTest runs the slot of the same name once per row,
// fetching the row's columns with QFETCH.
class ReferenceReadingTest : public QObject
{
    Q_OBJECT

private slots:
    // The addresses column runs parallel to dois: element i is the address of the i-th reference
    // read, empty when that reference has none.
    void doisInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("dois");
        QTest::addColumn<QStringList>("addresses");
        const QString home = QStringLiteral("https://www.marlow-vance.example");
        // Every spelling of one DOI per line: bare, "doi:", "DOI: " with a space, a resolver
        // address, an upper-case resolver host, and an encoded slash (%2F). The DOI's own letter
        // case survives ("MV.005"), and no resolver address is kept as an address.
        QTest::newRow("every form, one a line")
            << QStringLiteral("10.5555/mv.001\ndoi:10.5555/mv.002\nDOI: 10.5555/mv.003\r\n"
                              "https://doi.org/10.5555/mv.004\nHTTPS://DX.DOI.ORG/10.5555/MV.005\n"
                              "http://dx.doi.org/10.5555%2Fmv.006\n")
            << QStringList{"10.5555/mv.001", "10.5555/mv.002", "10.5555/mv.003",
                           "10.5555/mv.004", "10.5555/MV.005", "10.5555/mv.006"}
            << QStringList{{}, {}, {}, {}, {}, {}};
        // Sentence punctuation around a DOI is not part of it: a trailing full stop, enclosing
        // parentheses and brackets, a semicolon, curly quotes and an ideographic full stop all
        // drop. The DOI with its own parentheses keeps them and ends before "<", which cannot
        // occur in a DOI found in text.
        QTest::newRow("punctuation of a sentence and brackets")
            << QStringLiteral(
                   "See 10.5555/mv.001. Also (doi:10.5555/mv.002), [10.5555/mv.003]; "
                   "“10.5555/mv.004”。10.1002/(SICI)1097-4571(199806)49:8<693::AID-ASI4>3.0.CO;2-O")
            << QStringList{"10.5555/mv.001", "10.5555/mv.002", "10.5555/mv.003", "10.5555/mv.004",
                           "10.1002/(SICI)1097-4571(199806)49:8"}
            << QStringList{{}, {}, {}, {}, {}};
        // A platform article address yields its DOI, with %2F decoded, and is also kept whole as
        // the address, query and encoding included. The ", " between the two addresses separates
        // them.
        QTest::newRow("the platform's addresses, whole")
            << home + QStringLiteral("/doi/full/10.5555/mv.007, ") + home +
                   QStringLiteral("/doi/pdf/10.5555%2Fmv.008?needAccess=true\n")
            << QStringList{"10.5555/mv.007", "10.5555/mv.008"}
            << QStringList{home + "/doi/full/10.5555/mv.007",
                           home + "/doi/pdf/10.5555%2Fmv.008?needAccess=true"};
        QTest::newRow("brackets in an address and around it")
            << QStringLiteral("https://doi.org/10.1002/(SICI)1097-4571(1998). "
                              "(https://doi.org/10.5555/mv.(1)), [https://doi.org/10.5555/mv.2]")
            << QStringList{"10.1002/(SICI)1097-4571(1998)", "10.5555/mv.(1)", "10.5555/mv.2"}
            << QStringList{{}, {}, {}};
        // The three spellings name one DOI once letter case is ignored, so only the first, as
        // written, is kept.
        QTest::newRow("each DOI once, letter case aside")
            << QStringLiteral("10.5555/mv.001 10.5555/MV.001 doi:10.5555/mv.001")
            << QStringList{"10.5555/mv.001"} << QStringList{{}};
        // An address in which no DOI is found still becomes a reference, with an empty DOI and the
        // address.
        QTest::newRow("an address without a DOI is kept for its own sake")
            << QStringLiteral("https://example.org/paper.pdf") << QStringList{{}}
            << QStringList{"https://example.org/paper.pdf"};
    }

    // Text needs no file name and no format detection: ReadReferenceText scans it for DOIs and
    // addresses. Each row must read without error, and both DOIs and addresses must match in
    // order.
    void doisInText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, dois);
        QFETCH(QStringList, addresses);
        const ReferenceReading reading = ReadReferenceText(text);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(doisOf(reading), dois);
        QStringList read;
        for (const ReadReference& reference : reading.references)
            read.append(reference.address);
        QCOMPARE(read, addresses);
    }

    // The name ends in ".txt", so the RIS records are recognised from their content rather than
    // the extension; the BOM must not spoil the first tag, and CR LF must not leave a CR on any
    // value.
    void risAsEndNoteWritesIt()
    {
        // A BOM, CR LF, a DOI given as an address, a record with "T1" and no DOI.
        const QByteArray file = QByteArray("\xEF\xBB\xBF") + kRis;
        const ReferenceReading reading = ReadReferenceFile(QStringLiteral("endnote.txt"), file);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.references, threeArticles());
    }

    // Needs the jabref executable: it reads in.bib and writes out.bib. Where it does not run,
    // out.bib is missing and the jabref-meta check fails first.
    void bibTeXJabRefWrote()
    {
        // JabRef reads a BibTeX file of the same three articles and writes it again in its own way
        // (its escapes, its @Comment{jabref-meta: ...}, its field layout).
        const QString folder = Test::freshFolder(QStringLiteral("jabref"));
        const QString in = Test::writeFile(
            folder + QStringLiteral("/in.bib"),
            "@article{smith2019, title = {Tides \\& Storms: 50\\% of Coastal Risk}, author = {Smith, Ann},\n"
            " doi = {10.5555/mv.001}, url = {https://www.marlow-vance.example/doi/full/10.5555/mv.001}}\n"
            "@article{li2020, title = {海岸带风险评估}, author = {Li, Wei}, doi = {10.5555/MV.002}}\n"
            "@book{book, title = {A Book Without a {DOI}}, year = 2001}\n");
        const QString bib = folder + QStringLiteral("/out.bib");
        // The output of run is not used: JabRef's result is the file it writes.
        run(QStringLiteral("jabref"), {QStringLiteral("-n"), QStringLiteral("-i"),
                                       in + QStringLiteral(",bibtex"), QStringLiteral("-o"), bib});
        const QByteArray written = Test::readFile(bib);
        // in.bib holds no "jabref-meta", so finding it shows that out.bib is JabRef's output and
        // not a copy of the input.
        QVERIFY2(written.contains("jabref-meta"), written.constData());
        const ReferenceReading reading = ReadReferenceFile(bib, written);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.references, threeArticles());
    }

    // Each row holds one entry, and "first" is the single reference it must give. The rows
    // exercise BibTeX syntax that a reference manager may not write but a person might.
    void bibTeXByHand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ReadReference>("first");
        // A "%" line holding "@" is a comment, not an entry. @String defines a macro and @Comment
        // is skipped. A quoted value is joined by "#" to a braced one, and its line break turns
        // into one space. Grouping braces ("{Tides}", "{S}") vanish, "\&" and "\%" become "&" and
        // "%", "\_" in the DOI becomes "_", bare macros (jcr, mar) and numbers are accepted, and a
        // trailing comma before "}" is allowed.
        QTest::newRow("braces, quotes, escapes, concatenation")
            << QStringLiteral(
                   "% comment @ here\n@String{jcr = \"J. Coastal Res.\"}\n@Comment{jabref-meta: x;}\n"
                   "@Article{smith2019,\n  title = \"{Tides} \\& {S}torms: 50\\% of\n  Coastal \" # {Risk},\n"
                   "  journal = jcr, month = mar, year = 2019,\n  doi = {10.5555/mv\\_001},\n}\n")
            << ReadReference{QStringLiteral("Tides & Storms: 50% of Coastal Risk"),
                             QStringLiteral("10.5555/mv_001"),
                             {}};
        // Parentheses may delimit the entry. Field names are case-insensitive. \emph keeps only
        // its argument, \textbraceleft and \textbraceright give literal braces, and "~" with
        // spaces around it gives one space, so the title reads "On {x} y". The "doi:" prefix is
        // dropped, and the URL, which names the same DOI, is kept as the address.
        QTest::newRow("parentheses, commands, url")
            << QStringLiteral("@misc(k, TITLE={\\emph{On} {\\textbraceleft}x\\textbraceright{} ~ y}, "
                              "URL = {https://www.marlow-vance.example/doi/abs/10.5555/mv.009}, "
                              "DOI={doi:10.5555/mv.009})")
            << ReadReference{QStringLiteral("On {x} y"), QStringLiteral("10.5555/mv.009"),
                             QStringLiteral("https://www.marlow-vance.example/doi/abs/10.5555/mv.009")};
        QTest::newRow("TeX's accents and named letters")
            << QStringLiteral("@article{a, title = {Caf\\'{e} Na\\\"{\\i}ve {M}\\\"uller \\c{c}a \\v Skoda "
                              "Stra\\ss{}e \\o\\ \\AA ngstr\\\"{o}m \\~{n}}, doi = {10.5555/mv.010}}")
            << ReadReference{QStringLiteral("Café Naïve Müller ça Škoda Straße ø Ångström ñ"),
                             QStringLiteral("10.5555/mv.010"),
                             {}};
        // @string and @STRING(...) are the same command in either delimiter; a macro name stands
        // for its value wherever "#" joins pieces, including in the DOI.
        QTest::newRow("@string names stand for their values")
            << QStringLiteral("@string{pre = \"10.5555\"}\n@STRING(part = {Coastal})\n"
                              "@article{a, title = part # \" Risk\", doi = pre # \"/mv.011\"}")
            << ReadReference{QStringLiteral("Coastal Risk"), QStringLiteral("10.5555/mv.011"), {}};
        // With no doi field, the DOI comes from a resolver address in url, %2F decoded, and the
        // url is kept as written.
        QTest::newRow("a DOI's address in url only")
            << QStringLiteral("@article{a, title = {T}, url = {https://doi.org/10.5555%2Fmv.012}}")
            << ReadReference{QStringLiteral("T"), QStringLiteral("10.5555/mv.012"),
                             QStringLiteral("https://doi.org/10.5555%2Fmv.012")};
    }

    // Calls the BibTeX reader directly, so the format is not guessed; every row must yield exactly
    // one reference.
    void bibTeXByHand()
    {
        QFETCH(QString, text);
        QFETCH(ReadReference, first);
        const ReferenceReading reading = ReadBibTeX(text);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.references.size(), 1);
        QCOMPARE(reading.references.first(), first);
    }

    // RIS and CSL-JSON name a DOI's address where BibTeX's url does.
    void aDoiAddressGivesItsDoi()
    {
        // A RIS record without a DO tag gets its DOI from a resolver address in UR.
        const ReferenceReading ris = ReadReferenceFile(
            QStringLiteral("a.ris"), "TY  - JOUR\r\nUR  - https://dx.doi.org/10.5555/mv.013\r\nER  - \r\n");
        QCOMPARE(doisOf(ris), QStringList{QStringLiteral("10.5555/mv.013")});
        // In CSL-JSON only a resolver host counts: a DOI-shaped path on another host gives no DOI,
        // which shows as an empty second element.
        const ReferenceReading json =
            ReadReferenceFile(QStringLiteral("a.json"),
                              "[{\"title\": \"x\", \"URL\": \"https://doi.org/10.5555/mv.014\"},\n"
                              " {\"title\": \"y\", \"URL\": \"https://example.org/10.5555/mv.015\"}]");
        // The list sits in parentheses so that the comma inside its braces does not split
        // QCOMPARE's macro arguments.
        QCOMPARE(doisOf(json), (QStringList{QStringLiteral("10.5555/mv.014"), QString()}));
    }

    // Only the platform's articles are placed on it, each at the address made of its DOI on the
    // platform's own site, whatever host or path the reference wrote.
    void referencesArePlaced_data()
    {
        // The place is compared as an int, and an empty pdfAddress means the reference is not
        // placed on the platform.
        QTest::addColumn<ReadReference>("reference");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("pdfAddress");
        // The address every platform row must give. Any spelling of the DOI ("10.5555/MV.1", an
        // abs page with a query and fragment) ends up as this one lower-case DOI on the platform's
        // pdf page with needAccess=true.
        const QString pdf =
            QStringLiteral("https://www.marlow-vance.example/doi/pdf/10.5555/mv.1?needAccess=true");
        // Builds a reference that has only an address, with title and DOI empty.
        const auto at = [](const char* address) { return ReadReference{{}, {}, QString::fromUtf8(address)}; };
        QTest::newRow("the platform's DOI, any letter case")
            << ReadReference{{}, QStringLiteral("10.5555/MV.1"), {}} << int(ReferencePlace::Platform) << pdf;
        QTest::newRow("another publisher's DOI") << ReadReference{{}, QStringLiteral("10.1000/mv.1"), {}}
                                                 << int(ReferencePlace::NotPlatform) << QString();
        QTest::newRow("the platform's page, a query and a fragment")
            << at("HTTPS://Marlow-Vance.example/doi/abs/10.5555/mv.1?x=1#y") << int(ReferencePlace::Platform)
            << pdf;
        // User information before "@" is not part of the host, so the host is the platform's and
        // the address is placed.
        QTest::newRow("a user's name before the platform's host")
            << at("https://evil.example@www.marlow-vance.example/doi/full/10.5555/mv.1")
            << int(ReferencePlace::Platform) << pdf;
        for (const char* address :
             {"https://www.marlow-vance.example.evil.example/doi/full/10.5555/mv.1",
              "https://www.marlow-vance.example@evil.example/doi/full/10.5555/mv.1",
              "https://evil-marlow-vance.example/doi/full/10.5555/mv.1",
              "https://evil.example/?next=https://www.marlow-vance.example/doi/full/10.5555/mv.1",
              "file:///www.marlow-vance.example/doi/full/10.5555/mv.1"})
            QTest::newRow(address) << at(address) << int(ReferencePlace::WithoutDoi) << QString();
        // DOIs under the platform's prefix whose suffix holds "." or ".." segments would climb out
        // of the /doi/pdf/ path if pasted in, so they are not placed.
        for (const char* doi : {"10.5555/../../action/doLogout", "10.5555/./x", "10.5555/.."})
            QTest::newRow(doi) << ReadReference{{}, QString::fromUtf8(doi), {}}
                               << int(ReferencePlace::NotPlatform) << QString();
        // The same dot segments hidden as %2F inside a platform address are seen once decoded, and
        // that reference is not placed either.
        QTest::newRow("a dot segment through the platform's own address")
            << at("https://www.marlow-vance.example/doi/full/10.5555%2F..%2F..%2Faction%2FdoLogout")
            << int(ReferencePlace::NotPlatform) << QString();
    }

    // The platform's base address, with its trailing slash, and its only DOI prefix decide every
    // row.
    void referencesArePlaced()
    {
        QFETCH(ReadReference, reference);
        QFETCH(int, place);
        QFETCH(QString, pdfAddress);
        const PlacedReference placed = PlaceReference(
            reference, QStringLiteral("https://www.marlow-vance.example/"), {QStringLiteral("10.5555")});
        QCOMPARE(int(placed.place), place);
        QCOMPARE(placed.pdfAddress, pdfAddress);
    }

    // A title is asked for as one query parameter, whatever it holds, and in an address of bounded
    // length.
    void searchPageAddresses_data()
    {
        // "words" is the AllField value expected once the query is fully decoded.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("words");
        QTest::newRow("plain") << QStringLiteral("Cell migration") << QStringLiteral("Cell migration");
        // Every character that separates query parts or starts a fragment (&, #, ?, %, +, =, /)
        // must come back as text inside the one parameter.
        QTest::newRow("what a query holds apart")
            << QStringLiteral("R&D #1? 100% + a=b/c") << QStringLiteral("R&D #1? 100% + a=b/c");
        // Line breaks, the NUL and the tab become single spaces: "and\r\n" followed by NUL then
        // "homeostasis" gives "and homeostasis", and the tab before "!" gives " !".
        QTest::newRow("line breaks, a NUL, a tab")
            << QStringLiteral("Sleep\nand\r\n%1homeostasis\t!").arg(QChar(0))
            << QStringLiteral("Sleep and homeostasis !");
        // A right-to-left mark in a title is kept, encoded, rather than dropped.
        QTest::newRow("Chinese and a right-to-left mark")
            << QStringLiteral("海岸带\u200f风险评估") << QStringLiteral("海岸带\u200f风险评估");
        // 200 copies of "migration " make 2,000 characters; the expected value holds as many whole
        // copies as fit in kLongestSearchWords, with its trailing space trimmed, so the cut falls
        // between words.
        const QString word = QStringLiteral("migration ");
        QTest::newRow("2,000 letters in words")
            << word.repeated(200) << word.repeated(kLongestSearchWords / word.size()).trimmed();
        // Each emoji takes two UTF-16 units, so 1,000 of them are 2,000 units; keeping
        // kLongestSearchWords / 2 whole emoji shows the cut never leaves half a surrogate pair.
        const QString emoji = QStringLiteral("\U0001F9EC");
        QTest::newRow("2,000 letters without a space, none cut in half")
            << emoji.repeated(1000) << emoji.repeated(kLongestSearchWords / 2);
    }

    // The address must parse in StrictMode. The search page replaces the base's "/journals" path
    // with "/action/doSearch", has no fragment, carries exactly one query item, AllField, holding
    // the words, and stays under 4,000 characters in all.
    void searchPageAddresses()
    {
        QFETCH(QString, title);
        QFETCH(QString, words);
        const QString address =
            SearchPageAddress(QStringLiteral("https://www.marlow-vance.example/journals"), title);
        const QUrl url(address, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(address));
        QCOMPARE(url.host(), QStringLiteral("www.marlow-vance.example"));
        QCOMPARE(url.path(), QStringLiteral("/action/doSearch"));
        QVERIFY(!url.hasFragment());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("AllField"), QUrl::FullyDecoded), words);
        QVERIFY2(address.size() < 4000, qPrintable(QString::number(address.size())));
    }

    // The encodings reference files come in; a JabRef file says its own.
    void encodings_data()
    {
        // Each row is the raw bytes of a .bib file and the title it must give.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        // "%1" is replaced by already encoded bytes, so each row holds the title in exactly one
        // encoding.
        const QByteArray entry = "@article{a, title = {%1}, doi = {10.5555/mv.1}}\n";
        const QString german = QStringLiteral("Schönheit der Müller-Straße");
        const QString chinese = QStringLiteral("海岸带风险评估");
        QStringEncoder latin1(QStringConverter::Latin1);
        // JabRef's own header names the encoding. The bytes are Latin-1, and a blank line follows
        // the header.
        QTest::newRow("Latin-1, as JabRef names it")
            << "% Encoding: ISO8859_1\n\n" +
                   QByteArray(entry).replace("%1", QByteArray(latin1.encode(german)))
            << german;
        // For ö, ü and ß, windows-1252 and Latin-1 share their byte values, so the same bytes
        // serve under this name.
        QTest::newRow("windows-1252, as JabRef names it")
            << "% Encoding: windows-1252\n" +
                   QByteArray(entry).replace("%1", QByteArray(latin1.encode(german)))
            << german;
        QTest::newRow("UTF-8") << QByteArray(entry).replace("%1", german.toUtf8()) << german;
        QStringEncoder gb18030("GB18030");
        // No header names GB18030, so reading the title right depends on the reader recognising
        // these bytes by itself.
        QTest::newRow("GB18030, unnamed")
            << QByteArray(entry).replace("%1", QByteArray(gb18030.encode(chinese))) << chinese;
        // An encoding name nobody knows is passed over and the bytes are read as UTF-8.
        QTest::newRow("an encoding named wrongly: UTF-8 read")
            << "% Encoding: no-such-encoding\n" + QByteArray(entry).replace("%1", german.toUtf8()) << german;
    }

    void encodings()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        const ReferenceReading reading = ReadReferenceFile(QStringLiteral("refs.bib"), data);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        // value(0) gives an empty reference when nothing was read, so an empty result fails the
        // comparison rather than reading past the list.
        QCOMPARE(reading.references.value(0).title, title);
    }

    // Needs pandoc, which turns a .bib file into CSL-JSON. The doubly braced title must come back
    // without braces, and the second entry, which has only a url, keeps it as its address with no
    // DOI.
    void cslJsonPandocWrote()
    {
        const QString folder = Test::freshFolder(QStringLiteral("pandoc"));
        const QString bib = Test::writeFile(folder + QStringLiteral("/in.bib"),
                                            "@article{a, title = {{Tides and Storms}}, author = {Smith, "
                                            "Ann}, year = 2019, doi = {10.5555/mv.001}}\n"
                                            "@article{b, title = {海岸带风险评估}, author = {Li, Wei}, year "
                                            "= 2020, url = {https://example.org/b}}\n");
        const QString json = run(QStringLiteral("pandoc"), {bib, QStringLiteral("-s"), QStringLiteral("-t"),
                                                            QStringLiteral("csljson")});
        const ReferenceReading reading = ReadReferenceFile(QStringLiteral("refs.json"), json.toUtf8());
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const QList<ReadReference> expected{
            {QStringLiteral("Tides and Storms"), QStringLiteral("10.5555/mv.001"), {}},
            {QStringLiteral("海岸带风险评估"), {}, QStringLiteral("https://example.org/b")},
        };
        QCOMPARE(reading.references, expected);
    }

    // "says" is a fragment the error must contain. The messages are in Chinese: "第 N 行" names line
    // N, "过深" too deep, "太大" too large, "不是文本文件" not a text file, "空" empty, "不存在" does not exist.
    void damagedFilesSayWhy_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("says");
        QTest::newRow("entry never closes")
            << "a.bib" << QByteArray("@article{a,\n title = {x},\n\n doi = {10.5555/mv.001}\n") << "第 1 行";
        QTest::newRow("value never closes")
            << "a.bib" << QByteArray("@article{a,\n title = {x\n") << "第 2 行";
        QTest::newRow("field without =")
            << "a.bib" << QByteArray("@article{a,\n\n title {x}}\n") << "第 3 行";
        // 100,000 opening braces must end in an error about depth rather than in a reading.
        QTest::newRow("braces too deep")
            << "a.bib" << QByteArray("@article{a, title = ") + QByteArray(100000, '{') << "过深";
        QTest::newRow("no entries") << "a.bib" << QByteArray("just some words\n") << "BibTeX";
        QTest::newRow("RIS without records") << "a.ris" << QByteArray("hello\r\n") << "RIS";
        QTest::newRow("broken JSON") << "a.json" << QByteArray("[{\"title\": \"x\",\n]") << "第 2 行";
        QTest::newRow("JSON nested too deep") << "a.json" << QByteArray(100000, '[') << "CSL-JSON";
        // One byte over kLargestReferenceFile is refused as too large whatever the bytes are.
        QTest::newRow("too large") << "a.txt" << QByteArray(kLargestReferenceFile + 1, ' ') << "太大";
        // A ".pdf" is refused as not a text file even though a DOI line sits in its bytes.
        QTest::newRow("a PDF") << "paper.pdf" << QByteArray("%PDF-1.4\n10.5555/mv.001\n%%EOF\n")
                               << "不是文本文件";
        // The length, 22, is given because the literal holds a NUL that would otherwise end it.
        // The control bytes make the data binary, and the DOI inside is not taken.
        QTest::newRow("binary with a DOI inside")
            << "a.txt" << QByteArray("\x01\x00\x02 doi:10.5555/mv.001", 22) << "不是文本文件";
        // Only white space in a .bib, or in a .json only the three-byte UTF-8 mark, counts as
        // empty.
        QTest::newRow("empty .bib") << "a.bib" << QByteArray(" \r\n") << "空";
        QTest::newRow("empty .json, a mark of UTF-8 only") << "a.json" << QByteArray("\xef\xbb\xbf") << "空";
        QTest::newRow("text without a DOI") << "a.txt" << QByteArray("no references here") << "DOI";
    }

    // Every damaged file yields no references at all, not a partial list, together with the
    // reason.
    void damagedFilesSayWhy()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, data);
        QFETCH(QString, says);
        const ReferenceReading reading = ReadReferenceFile(fileName, data);
        QVERIFY(reading.references.isEmpty());
        QVERIFY2(reading.error.contains(says), qPrintable(reading.error));
    }

    // What a path may name besides a reference file: each is refused in words, without waiting on
    // a pipe or reading a device or a file too large.
    void filesAtPaths()
    {
        // The folder name holds a space. A FIFO with no writer would block a reader that opened
        // it, and /dev/zero never ends, so both must be refused from what the path is and not by
        // reading it.
        const QString folder = Test::freshFolder(QStringLiteral("at paths"));
        const QString pipe = folder + QStringLiteral("/pipe.bib");
        // Mode 0600; the call must succeed, or the pipe row would test nothing.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString large = folder + QStringLiteral("/large.txt");
        {
            QFile sparse(large);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(kLargestReferenceFile + 1));
        }
        const QString good =
            Test::writeFile(folder + QStringLiteral("/good.ris"), "TY  - JOUR\nDO  - 10.5555/mv.1\nER  - \n");
        // Each path and the word its refusal must contain: a missing file, a file in missing
        // folders, a folder, the FIFO, a character device and the oversized file.
        const QList<std::pair<QString, QString>> refused = {
            {folder + QStringLiteral("/missing.bib"), QStringLiteral("不存在")},
            {folder + QStringLiteral("/missing/in/a/file.bib"), QStringLiteral("不存在")},
            {folder, QStringLiteral("文件夹")},
            {pipe, QStringLiteral("管道")},
            {QStringLiteral("/dev/zero"), QStringLiteral("设备")},
            {large, QStringLiteral("太大")},
        };
        for (const auto& [path, says] : refused) {
            const ReferenceReading reading = ReadReferenceFileAt(path);
            QVERIFY2(reading.error.contains(says), qPrintable(path + QStringLiteral(": ") + reading.error));
            QVERIFY(reading.references.isEmpty());
        }
        // A RIS file with LF line ends, not CR LF, must still read.
        const ReferenceReading read = ReadReferenceFileAt(good);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(doisOf(read), QStringList{QStringLiteral("10.5555/mv.1")});
    }

    // kMostReferences + 5 distinct DOIs, one a line: exactly kMostReferences are kept, and "cut"
    // tells the caller that the rest were dropped.
    void manyReferencesAreCut()
    {
        QByteArray text;
        for (int i = 0; i < kMostReferences + 5; ++i)
            text += "10.5555/n." + QByteArray::number(i) + '\n';
        const ReferenceReading reading = ReadReferenceFile(QStringLiteral("dois.txt"), text);
        QCOMPARE(reading.references.size(), kMostReferences);
        QVERIFY(reading.cut);
    }

    // Two titles are one article's when only letter case, spaces and punctuation tell them apart.
    void titlesMatch_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("same");
        // Adds one row: the two titles as UTF-8 and whether they must count as one article's.
        const auto row = [](const char* name, const char* a, const char* b, bool same) {
            QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
        };
        row("identical", "Cell migration", "Cell migration", true);
        // Letter case, a hyphen against a space, doubled spaces, a colon, parentheses and a final
        // full stop all make no difference.
        row("case, spaces, punctuation", "CELL-MIGRATION:  in 3D (matrices).",
            "cell migration in 3d matrices", true);
        // Curly quotes and an en dash are punctuation too.
        row("quotes and dashes", "\u201cSleep\u201d \u2013 and homeostasis", "sleep and homeostasis", true);
        // Full-width colon, comma and full stop, and a space between Chinese words, make no
        // difference.
        row("full-width Chinese punctuation", "基于深度学习的蛋白质结构预测：综述。",
            "基于深度学习的 蛋白质结构预测，综述", true);
        // A precomposed é and an "E" followed by a combining acute accent count as one letter, so
        // the titles are compared after Unicode normalisation as well as case folding.
        row("an accent apart from its letter", "Caf\u00e9 society", "CAFE\u0301 SOCIETY", true);
        row("a word more", "Cell migration in matrices", "Cell migration in 3D matrices", false);
        row("a letter other", "Sleep and synaptic homeostasis", "Sleep and synaptic homoeostasis", false);
        row("a digit other", "Phase 2 transitions", "Phase 3 transitions", false);
        // "+" is a symbol, so it is kept in the comparison and "A+B" differs from "AB".
        row("a symbol is no punctuation", "A+B", "AB", false);
        // Titles left empty once punctuation is removed never match, not even each other; the
        // empty row below holds the same rule.
        row("nothing but punctuation", "...", "!!!", false);
        row("empty", "", "", false);
    }

    // Both argument orders are checked, so SameTitle must be symmetric.
    void titlesMatch()
    {
        QFETCH(QString, reference);
        QFETCH(QString, found);
        QFETCH(bool, same);
        QCOMPARE(SameTitle(reference, found), same);
        QCOMPARE(SameTitle(found, reference), same);
    }
};

LUNOVEX_TEST_MAIN(ReferenceReadingTest)
#include "tst_referencereading.moc"
