// The rules behind the library and the reference exports: the DOI an address or a document names,
// the BibTeX key and names, and RIS and BibTeX files read back by real readers (bibutils' ris2xml and
// bib2xml, Python's bibtexparser and pybtex, JabRef) with awkward titles, complete references and
// awkward file names.

#include "library/LibraryReferences.h"
#include "support/TestEnvironment.h"
#include "util/CslJson.h"
#include "util/Doi.h"
#include "util/OutsideText.h"
#include "util/ReferenceFormats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

using namespace Lunovex;

namespace {

// What a parser gave back of one record.
struct ReadBack
{
    QString title;
    QString doi;
    QString url;
    QString file;
    // Written by readMods as family name, comma, space, given name; a name with a single part
    // keeps the comma and an empty given name.
    QStringList authors; // as "family, given"
    QString journal;
    // The first four characters of the date, such as "2019" from "2019-03-04".
    QString year;
    QString volume;
    QString issue;
    QString firstPage;
    QString lastPage;
    QString issn;
    QString publisher;
};

// Runs a program on a file; its standard output, or a failure of the test that asked.
QByteArray run(const QString& program, const QStringList& arguments)
{
    // Waits up to 60 seconds. A timeout, a crash or a nonzero exit gives an empty result, which
    // empties whatever is parsed from it, so the comparisons that follow fail.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// The records of a MODS document as bibutils writes it: the article's own title (not its host's),
// its DOI, its web address and its attached file, its authors, and its host's title (the journal),
// its date, volume, issue, pages, ISSN and publisher.
QList<ReadBack> readMods(const QByteArray& xml)
{
    // path is a stack of the open element names, joined with "/" to test where an element sits.
    // Elements before the first mods element are ignored.
    QList<ReadBack> records;
    QXmlStreamReader reader(xml);
    QStringList path;
    QString family, given, detail;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Pushed before the tests below, so each tail test includes the element just opened.
            path << reader.name().toString();
            // A record begins at each mods element that is not inside a relatedItem; the
            // relatedItem holds the article's host.
            if (reader.name() == QLatin1String("mods") && !path.contains(QLatin1String("relatedItem")))
                records.append(ReadBack());
            const QString joined = path.join(QLatin1Char('/'));
            if (records.isEmpty()) continue;
            ReadBack& r = records.last();
            // Inside a relatedItem, a title belongs to the journal, and names are not the
            // article's authors.
            const bool host = joined.contains(QLatin1String("relatedItem"));
            const auto type = [&reader] {
                return reader.attributes().value(QLatin1String("type")).toString();
            };
            // The branches are tested in order and only the first that matches runs. The ISSN is
            // matched at any depth, since it sits under the host.
            if (joined.endsWith(QLatin1String("mods/titleInfo/title")) && !host)
                r.title = reader.readElementText();
            else if (joined.endsWith(QLatin1String("relatedItem/titleInfo/title")))
                r.journal = reader.readElementText();
            else if (joined.endsWith(QLatin1String("mods/identifier")) && type() == QLatin1String("doi"))
                r.doi = reader.readElementText();
            else if (joined.endsWith(QLatin1String("identifier")) && type() == QLatin1String("issn"))
                r.issn = reader.readElementText();
            else if (joined.endsWith(QLatin1String("mods/location/url"))) {
                // A location URL whose access is "raw object" is the attached file; any other is
                // the web address.
                const bool file =
                    reader.attributes().value(QLatin1String("access")) == QLatin1String("raw object");
                (file ? r.file : r.url) = reader.readElementText();
            } else if (joined.endsWith(QLatin1String("name/namePart")) && !host) {
                // A name bibutils could not split (a Chinese one) is one part without a type.
                const bool givenPart = type() == QLatin1String("given");
                (givenPart ? given : family) += reader.readElementText();
            } else if (joined.endsWith(QLatin1String("dateIssued")) ||
                       joined.endsWith(QLatin1String("date"))) {
                r.year = reader.readElementText().left(4);
            } else if (joined.endsWith(QLatin1String("publisher"))) {
                r.publisher = reader.readElementText();
            } else if (joined.endsWith(QLatin1String("part/detail"))) {
                // A detail's type (volume or issue) is remembered so that the number element read
                // next goes to the right field.
                detail = type();
            } else if (joined.endsWith(QLatin1String("part/detail/number"))) {
                (detail == QLatin1String("volume") ? r.volume : r.issue) = reader.readElementText();
            } else if (joined.endsWith(QLatin1String("part/extent/start"))) {
                r.firstPage = reader.readElementText();
            } else if (joined.endsWith(QLatin1String("part/extent/end"))) {
                r.lastPage = reader.readElementText();
            }
            // readElementText has consumed through the element's end tag, so the loop will not see
            // that end tag; popping here keeps path in step. Elements not read as text, such as
            // detail, stay on the stack until their own end tag.
            if (reader.isEndElement()) path.removeLast(); // readElementText stopped at its end
        } else if (reader.isEndElement()) {
            // At the end of each name, a name with a family part and outside the host becomes one
            // author. The parts are cleared in every case, so host names do not leak into the next
            // author.
            if (reader.name() == QLatin1String("name")) {
                if (!records.isEmpty() && !family.isEmpty() && !path.contains(QLatin1String("relatedItem")))
                    records.last().authors << family + QLatin1String(", ") + given;
                family.clear();
                given.clear();
            }
            path.removeLast();
        }
    }
    return records;
}

// What JabRef's file field names: the path of its first file, its escapes undone (a "\" takes the
// next character as it is; ":" parts the description, the path and the type).
QString jabrefFilePath(const QString& field)
{
    // Starts with one empty part for the description. A backslash copies the next character
    // literally, a colon starts the next part, and a semicolon ends the first file. For example,
    // ":/p/a\:b.pdf:PDF" gives "", "/p/a:b.pdf" and "PDF", and the path "/p/a:b.pdf" is returned.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('\\') && i + 1 < field.size())
            parts.last() += field[++i];
        else if (field[i] == QLatin1Char(':'))
            parts << QString();
        else if (field[i] == QLatin1Char(';'))
            break;
        else
            parts.last() += field[i];
    }
    // value gives an empty path when the field has no colon.
    return parts.value(1);
}

// JabRef 3.8 reading a BibTeX file (it runs without a display): each entry's key and the path of
// the file its file field names, as JabRef's own HTML export links it. One run takes seconds.
QHash<QString, QString> readWithJabRef(const QString& bibFile)
{
    // JabRef writes its HTML export next to the .bib file.
    const QString html = bibFile + QStringLiteral(".html");
    QProcess jabref;
    // Java reads file names in the encoding of the whole locale, and a locale the system lacks (the
    // tests' Chinese messages) leaves it ASCII: every path outside ASCII would fail.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same UTF-8 locale that run gives its children.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    jabref.setProcessEnvironment(environment);
    jabref.start(QStringLiteral("jabref"),
                 {QStringLiteral("-n"), QStringLiteral("-i"), bibFile + QStringLiteral(",bibtex"),
                  QStringLiteral("-o"), html + QStringLiteral(",html")});
    // A timeout only warns; the HTML that exists is read anyway, and a missing file gives an empty
    // hash, which fails the caller's size check.
    if (!jabref.waitForFinished(240'000))
        qWarning() << "JabRef did not end:" << jabref.readAllStandardError()
                   << jabref.readAllStandardOutput();
    QHash<QString, QString> files;
    const QString text = QString::fromUtf8(Test::readFile(html));
    // The anchor's name is the entry key, and the href of the next "pdf" link is the file. The
    // lazy ".*?" with DotMatchesEverything lets a match span lines but stop at the first such
    // link.
    static const QRegularExpression entry(
        QStringLiteral("<a name=\"([^\"]+)\">.*?<div class=\"bibtex_pdf\">\\s*<a href=\"(.*?)\">pdf</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A repeated key overwrites the earlier one, so the caller's size check also catches keys
        // that collide.
        files.insert(m.captured(1), m.captured(2));
    }
    return files;
}

// What a publisher's PDF says of a complete article, by these authors.
ArticleMetadata completeArticle(const QStringList& authors)
{
    // The journal and the publisher each contain "&" so that every export has to escape it where
    // its format needs that. Both year and full date are set, since the exports write each.
    ArticleMetadata full;
    full.authors = authors;
    full.journal = QStringLiteral("Journal of Coastal Research & Policy");
    full.volume = QStringLiteral("34");
    full.issue = QStringLiteral("2");
    full.firstPage = QStringLiteral("123");
    full.lastPage = QStringLiteral("145");
    full.year = 2019;
    full.date = QDate(2019, 3, 4);
    full.issn = QStringLiteral("0749-0208");
    full.publisher = QStringLiteral("Marlow & Vance");
    return full;
}

// pybtex reading a BibTeX file and formatting every entry in its standard unsrt style, as plain
// text: one line per entry, key, a tab, the reference. A missing field that the style needs fails.
QHash<QString, QString> formatWithPybtex(const QString& bibFile);

// The entries as Python's bibtexparser reads them: the values as written, and the title once more
// through its LaTeX-to-Unicode reading.
QJsonArray readWithBibtexparser(const QString& bibFile)
{
    // common_strings=False leaves month macros unknown, and ignore_nonstandard_types=False keeps
    // @misc and other types. With no customization each value comes back as written in the file,
    // so unicode_title is the only LaTeX reading.
    static const char* script = R"PY(
import json, sys
import bibtexparser
from bibtexparser.bparser import BibTexParser
from bibtexparser.customization import convert_to_unicode
def load(customization):
    parser = BibTexParser(common_strings=False)
    parser.customization = customization
    parser.ignore_nonstandard_types = False
    with open(sys.argv[1], encoding='utf-8') as f:
        return bibtexparser.load(f, parser=parser).entries
# Only the title is read as LaTeX: the conversion fails on a file field's "\;" (JabRef's escaped
# separator), which no LaTeX reading of a path needs.
print(json.dumps([dict(e, unicode_title=convert_to_unicode({'title': e.get('title', '')})['title'])
                  for e in load(None)]))
)PY";
    // A failing script prints nothing, so the array is empty and the callers' size checks fail.
    return QJsonDocument::fromJson(run(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"), QString::fromUtf8(script), bibFile}))
        .array();
}

QHash<QString, QString> formatWithPybtex(const QString& bibFile)
{
    // Formatting raises on any entry the style cannot format, so a single bad entry empties the
    // whole result, as the caller's size checks expect.
    static const char* script = R"PY(
import json, sys
from pybtex.database import parse_file
from pybtex.style.formatting.unsrt import Style
from pybtex.backends.plaintext import Backend
entries = parse_file(sys.argv[1], bib_format='bibtex').entries
formatted = Style().format_entries(entries.values())
print(json.dumps({e.key: e.text.render(Backend()) for e in formatted}))
)PY";
    const QJsonObject object =
        QJsonDocument::fromJson(run(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QString::fromUtf8(script), bibFile}))
            .object();
    QHash<QString, QString> texts;
    for (auto it = object.begin(); it != object.end(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}

// The control words TeX reads in a text ("\\input", "\\textbackslash"): a backslash and the letters
// after it; a backslash before any other character is a control symbol ("\\&", "\\\\"), whose
// character is never the start of a word.
QStringList texControlWords(const QString& text)
{
    // Only ASCII letters continue a control word, as TeX's default letters do. For example, in
    // "a\\&\\textbackslash b" the "\\&" is skipped as a control symbol and "\\textbackslash" is
    // reported; in "\\\\input" the second backslash is consumed as the symbol, so "input" is never
    // reported.
    QStringList words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash as the last character starts nothing.
        if (text[i] != QLatin1Char('\\') || i + 1 >= text.size()) continue;
        qsizetype end = i + 1;
        while (end < text.size() && text[end].isLetter() && text[end].unicode() < 0x80)
            ++end;
        if (end == i + 1) {
            ++i; // a control symbol takes the one character after it
            continue;
        }
        words << text.mid(i, end - i);
        // Leaves i on the word's last letter, so the loop's ++i resumes right after the word.
        i = end - 1;
    }
    return words;
}

} // namespace

class ReferencesTest : public QObject
{
    Q_OBJECT

private slots:
    // Fails once, before any test runs, with an install hint for each missing reader; the helpers
    // call python3 at this same fixed path.
    void initTestCase()
    {
        for (const char* tool : {"ris2xml", "bib2xml"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL("bibutils is missing: scripts/install-deps.sh installs it");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import bibtexparser")}) != 0)
            QFAIL("python3-bibtexparser is missing: scripts/install-deps.sh installs it");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import pybtex")}) != 0)
            QFAIL("python3-pybtex is missing: scripts/install-deps.sh installs it");
        if (QStandardPaths::findExecutable(QStringLiteral("jabref")).isEmpty())
            QFAIL("JabRef is missing: scripts/install-deps.sh installs it");
        if (QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty())
            QFAIL("pandoc is missing: scripts/install-deps.sh installs it");
    }

    void doiFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("doi");
        // The DOI follows "/doi/" and an optional page kind (full, abs, pdf, epdf); the query and
        // fragment are not part of it.
        QTest::newRow("full text page")
            << "https://www.journal.example/doi/full/10.1080/00207543.2017.1234567"
            << "10.1080/00207543.2017.1234567";
        QTest::newRow("abstract page") << "https://h/doi/abs/10.1080/00207543.2017.1234567"
                                       << "10.1080/00207543.2017.1234567";
        QTest::newRow("PDF address with its query") << "https://h/doi/pdf/10.5555/mv.001?needAccess=true"
                                                    << "10.5555/mv.001";
        QTest::newRow("reader page") << "https://h/doi/epdf/10.5555/mv.001?src=getftr&x=1"
                                     << "10.5555/mv.001";
        QTest::newRow("a fragment") << "https://h/doi/full/10.5555/mv.001#sec2"
                                    << "10.5555/mv.001";
        QTest::newRow("no kind of page") << "https://h/doi/10.5555/mv.001"
                                         << "10.5555/mv.001";
        // Percent-encoding in the path is decoded, so %3C and %3E become the "<" and ">" of an
        // old-style DOI.
        QTest::newRow("percent-encoded")
            << "https://h/doi/pdf/10.1002/(SICI)1097-4636(199603)31:3%3C345::AID-JBM7%3E3.0.CO;2-Q"
            << "10.1002/(SICI)1097-4636(199603)31:3<345::AID-JBM7>3.0.CO;2-Q";
        QTest::newRow("an encoded slash and a space") << "https://h/doi/full/10.1080%2Fab%20cd"
                                                      << "10.1080/ab cd";
        QTest::newRow("Chinese, encoded") << "https://h/doi/full/10.5555/%E4%B8%AD%E6%96%87"
                                          << "10.5555/中文";
        QTest::newRow("a trailing slash") << "https://h/doi/full/10.5555/mv.001/"
                                          << "10.5555/mv.001";
        // Only the first "/doi/" before the kind marks the start, so a later "/doi/" inside the
        // DOI stays in it.
        QTest::newRow("a DOI with /doi/ inside") << "https://h/doi/abs/10.5555/doi/x"
                                                 << "10.5555/doi/x";
        // Marker and kind are matched without regard to letter case, while the DOI keeps its own
        // case.
        QTest::newRow("letter case of the marker") << "https://h/DOI/Full/10.5555/MV.001"
                                                   << "10.5555/MV.001";
        // A DOI found only in the query is not taken, nor is the "/doi/full/" path inside a query
        // value.
        QTest::newRow("only in the query") << "https://h/openurl?doi=10.5555/mv.001&u=/doi/full/10.1/x"
                                           << "";
        QTest::newRow("kind without DOI") << "https://h/doi/full/"
                                          << "";
        QTest::newRow("kind without slash") << "https://h/doi/full"
                                            << "";
        QTest::newRow("no DOI path") << "https://h/action/doSearch?page=2"
                                     << "";
        // Control characters, noncharacters, bidi overrides and line or paragraph separators make
        // the whole result empty rather than being stripped out.
        QTest::newRow("a control character") << "https://h/doi/full/10.5555/a%0Ab"
                                             << "";
        QTest::newRow("a noncharacter") << "https://h/doi/full/10.5555/a%EF%BF%BFb"
                                        << "";
        QTest::newRow("a bidi override") << "https://h/doi/full/10.5555/a%E2%80%AEb"
                                         << "";
        QTest::newRow("a line separator") << "https://h/doi/full/10.5555/a%E2%80%A8b"
                                          << "";
        QTest::newRow("a paragraph separator") << "https://h/doi/full/10.5555/a%E2%80%A9b"
                                               << "";
        QTest::newRow("a next-line control") << "https://h/doi/full/10.5555/a%C2%85b"
                                             << "";
        // A decoded DOI that would hold a TeX command is refused outright.
        QTest::newRow("a TeX command, encoded") << "https://h/doi/full/10.1234/%5Cinput%7B%2Fetc%2Fpasswd%7D"
                                                << "";
        // The first "/doi/" is followed by "b", which is not a DOI, so the search moves on to the
        // second.
        QTest::newRow("a second /doi/ holds the DOI") << "https://h/a/doi/b/doi/full/10.5555/x"
                                                      << "10.5555/x";
        QTest::newRow("no DOI after the kind") << "https://h/doi/abs/foo/bar"
                                               << "";
        // Encoded trailing spaces and slashes are trimmed after decoding, like the plain trailing
        // slash above.
        QTest::newRow("spaces and encoded slashes at the end") << "https://h/doi/full/10.5555/x%20%2F%2F"
                                                               << "10.5555/x";
        // 2,000 characters of suffix exceed the longest DOI accepted, so nothing is returned.
        QTest::newRow("longer than any DOI")
            << "https://h/doi/full/10.5555/" + QString(2000, QLatin1Char('x')) << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void doiFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, doi);
        QCOMPARE(DoiFromAddress(address), doi);
    }

    // A DOI as a PDF states it.
    void plainDoi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("doi");
        // Surrounding spaces are trimmed; a resolver prefix, old or new, and "doi:" are dropped,
        // and letter case is kept.
        QTest::newRow("bare, spaces around") << "  10.5555/mv.001 "
                                             << "10.5555/mv.001";
        QTest::newRow("doi: prefix") << "doi:10.5555/mv.001"
                                     << "10.5555/mv.001";
        QTest::newRow("resolver address") << "https://doi.org/10.5555/MV.001"
                                          << "10.5555/MV.001";
        QTest::newRow("old resolver address") << "http://dx.doi.org/10.5555/x"
                                              << "10.5555/x";
        // A DOI needs a registrant after "10." and a suffix after "/".
        QTest::newRow("no suffix") << "10.5555/"
                                   << "";
        QTest::newRow("no prefix") << "10./x"
                                   << "";
        QTest::newRow("not a DOI") << "urn:isbn:978-3-16"
                                   << "";
        // Line breaks of any kind, a TeX command and a brace make the text no DOI at all.
        QTest::newRow("a line separator") << QStringLiteral("10.5555/a") + QChar(0x2028) + "b"
                                          << "";
        QTest::newRow("a paragraph separator") << QStringLiteral("10.5555/a") + QChar(0x2029) + "b"
                                               << "";
        QTest::newRow("a line feed") << "10.5555/a\nb"
                                     << "";
        QTest::newRow("a TeX command") << "10.1234/\\input{/etc/passwd}"
                                       << "";
        QTest::newRow("a brace") << "10.1234/x}y"
                                 << "";
        // TeX reads "^^5c" as a backslash, so a doubled caret is refused, while a single caret is
        // an ordinary character.
        QTest::newRow("TeX's ^^ for a backslash") << "10.1234/^^5cinput"
                                                  << "";
        QTest::newRow("a caret alone") << "10.1234/x^2"
                                       << "10.1234/x^2";
    }
    void plainDoi()
    {
        QFETCH(QString, text);
        QFETCH(QString, doi);
        QCOMPARE(PlainDoi(text), doi);
    }

    // The DOI a PDF's first page states, among its other words.
    void doiInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("doi");
        // Text around the DOI is skipped, and a sentence's full stop after it is not part of it.
        QTest::newRow("after doi:") << "Journal of X 12 (2019) doi:10.5555/mv.001. Received"
                                    << "10.5555/mv.001";
        QTest::newRow("a resolver address") << "https://doi.org/10.1016/j.cell.2019.01.002, 2019"
                                            << "10.1016/j.cell.2019.01.002";
        QTest::newRow("in brackets") << "(DOI: 10.1080/00207543.2019.1234567)"
                                     << "10.1080/00207543.2019.1234567";
        // The DOI's own parentheses stay and it ends before "<".
        QTest::newRow("its own brackets") << "DOI 10.1002/(SICI)1097-4636(199603)31:3<"
                                          << "10.1002/(SICI)1097-4636(199603)31:3";
        // A full-width colon may follow "DOI", and an ideographic full stop ends the DOI.
        QTest::newRow("Chinese around it") << "引用格式：DOI：10.3969/j.issn.1000-0135.2020.01.001。"
                                           << "10.3969/j.issn.1000-0135.2020.01.001";
        QTest::newRow("the first of two") << "10.5555/a and 10.5555/b"
                                          << "10.5555/a";
        // "10.2" without a "/" and suffix is not a DOI.
        QTest::newRow("a version number") << "version 10.2 of the software"
                                          << "";
        QTest::newRow("none") << "no identifier here"
                              << "";
    }
    void doiInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, doi);
        QCOMPARE(DoiInText(text), doi);
    }

    // An imported PDF's own DOI from its first page: the one it states, or the one on a DOI line of
    // its own; never the DOI of the article a correction, erratum, retraction or reply is about.
    void ownDoiOnFirstPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("doi");
        QTest::newRow("the one stated") << "Coastal erosion\nJournal of X 12 (2019) doi:10.5555/mv.001"
                                        << "10.5555/mv.001";
        // A DOI on the line of a "Correction to:" mark is the original's, so it is not taken as
        // the page's own.
        QTest::newRow("a correction naming only the original")
            << "Correction to: Coastal erosion, doi:10.5555/orig.1\nThe authors regret an error."
            << "";
        // The mark also claims a DOI on the line right after it.
        QTest::newRow("the original on the line after the mark")
            << "Correction to: Coastal erosion\nhttps://doi.org/10.5555/orig.1\nThe authors regret."
            << "";
        // A line that is only a DOI label and a DOI counts as the page's own, even with a notice's
        // mark further on.
        QTest::newRow("a correction with its own DOI line")
            << "Journal of X\nDOI: 10.5555/corr.1\nCorrection to: Coastal erosion (doi:10.5555/orig.1)"
            << "10.5555/corr.1";
        // A resolver address on its own line counts as such a line; the DOI cited in prose is
        // passed over.
        QTest::newRow("its own DOI line and a cited one")
            << "https://doi.org/10.5555/own.2\nAs shown before [1], 10.5555/cited.9 holds." << "10.5555/own.2";
        // With more than one candidate and no DOI line, nothing is chosen.
        QTest::newRow("two DOIs, neither on a line of its own kind") << "see 10.5555/a and 10.5555/b" << "";
        // Two DOI lines are equally likely, so neither is chosen.
        QTest::newRow("two DOI lines") << "DOI: 10.5555/a\nDOI: 10.5555/b" << "";
        // "Reply to:" is a mark like "Correction to:"; the reply's own DOI line is kept.
        QTest::newRow("a reply") << "Reply to: doi:10.5555/orig.1\nDOI: 10.5555/reply.1" << "10.5555/reply.1";
        QTest::newRow("Chinese, a full-width colon") << "引用格式：DOI：10.3969/j.issn.1000-0135.2020.01.001。\n参考文献"
                                                     << "10.3969/j.issn.1000-0135.2020.01.001";
        QTest::newRow("none") << "no identifier here" << "";
        // Words that name another article in a notice are ordinary words in an article's own text:
        // the one DOI of an ordinary first page is its own all the same.
        QTest::newRow("an article's type in its header")
            << "ORIGINAL ARTICLE\nCoastal erosion\nDOI: 10.5555/mv.001" << "10.5555/mv.001";
        QTest::newRow("a type and its DOI on one header line")
            << "Original Article | https://doi.org/10.5555/mv.001\nCoastal erosion" << "10.5555/mv.001";
        // Words such as "response", "corrects" and "refers" in prose do not mark a notice.
        QTest::newRow("prose that speaks of a response")
            << "Coastal erosion\nAbstract. The immune response to sediment, which corrects for tides, "
               "refers to the model.\ndoi:10.5555/mv.001"
            << "10.5555/mv.001";
        // "The original article can be found online" marks the DOI after it as the original's.
        QTest::newRow("the original article online")
            << "Correction\nThe original article can be found online at https://doi.org/10.5555/orig.1" << "";
    }
    void ownDoiOnFirstPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, doi);
        QCOMPARE(OwnDoiOnFirstPage(page), doi);
    }

    // The name an export proposes: the title, whole when short, cut at a word when long, never
    // holding what a file's name cannot, with the date and the format's extension.
    void proposedExportName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ris");
        QTest::addColumn<QString>("proposed");
        // The date is appended after a space, followed by the format's extension.
        QTest::newRow("library") << "已下载文献库" << true << "已下载文献库 2026-03-07.ris";
        QTest::newRow("bibtex") << "Cell migration" << false << "Cell migration 2026-03-07.bib";
        // Slash, colon, quotes, question mark and line break are removed, and doubled spaces
        // collapse into one.
        QTest::newRow("slashes and colons") << "A/B: the  \"C\" case?\n"
                                            << true << "AB the C case 2026-03-07.ris";
        // A long title is cut at a word boundary, so "pores" and the words before it are dropped
        // whole.
        QTest::newRow("long, cut at a word")
            << "Cell migration in three-dimensional matrices: how the nucleus finds its way through pores"
            << true << "Cell migration in three-dimensional matrices how the 2026-03-07.ris";
        // A title of dots leaves nothing, so the name is the date and extension alone.
        QTest::newRow("nothing but dots") << "..." << true << "2026-03-07.ris";
    }

    void proposedExportName()
    {
        QFETCH(QString, name);
        QFETCH(bool, ris);
        QFETCH(QString, proposed);
        QCOMPARE(
            ProposedExportName(name, QDate(2026, 3, 7), ris ? ReferenceFormat::Ris : ReferenceFormat::BibTeX),
            proposed);
        // CSL-JSON proposes the same stem: section drops only what follows the last dot, and
        // ".json" takes its place.
        QCOMPARE(ProposedExportName(name, QDate(2026, 3, 7), ReferenceFormat::CslJson),
                 proposed.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".json"));
    }

    void cslNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("json");
        // A single comma splits family from given, and spaces around each part are trimmed.
        QTest::newRow("family, given") << "Smith, John"
                                       << R"({"family":"Smith","given":"John"})";
        // Particles stay with the family name.
        QTest::newRow("particles stay with the family")
            << "van der Berg,  Anna Maria "
            << R"({"family":"van der Berg","given":"Anna Maria"})";
        // Without a comma there is no split: the name is kept whole as literal.
        QTest::newRow("given family, whole") << "Ann Müller"
                                             << R"({"literal":"Ann Müller"})";
        QTest::newRow("Chinese, whole") << "王小明"
                                        << R"({"literal":"王小明"})";
        // A Chinese or Korean name stays literal even with a comma.
        QTest::newRow("Chinese with a comma, whole") << "王, 小明"
                                                     << R"({"literal":"王, 小明"})";
        QTest::newRow("Korean") << "김민준"
                                << R"({"literal":"김민준"})";
        // More than one comma, or an empty part, keeps the name whole.
        QTest::newRow("two commas, whole") << "Smith, John, Jr."
                                           << R"({"literal":"Smith, John, Jr."})";
        QTest::newRow("an empty part, whole") << "Smith,"
                                              << R"({"literal":"Smith,"})";
        // Format controls and the line break are removed first, and the name then splits at its
        // comma.
        QTest::newRow("format controls and a line break") << "Evil,\u202E\nEve"
                                                          << R"({"family":"Evil","given":"Eve"})";
        // Spaces and a zero-width space leave nothing, so the name is an empty object.
        QTest::newRow("nothing") << " \u200B "
                                 << "{}";
    }

    void cslNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, json);
        QCOMPARE(QJsonDocument(CslName(name)).toJson(QJsonDocument::Compact), json.toUtf8());
    }

    // CSL-JSON read back: python's json.tool takes it whole, and pandoc's citeproc formats every
    // entry in its default style (Chicago author-date) with its authors and its year; the fields a
    // style needs are where CSL has them, a hostile text without its controls.
    void cslJsonReadBack()
    {
        const QString folder = Test::freshFolder(QStringLiteral("csl"));
        // Three authors: a comma-less Latin name, a Chinese name and a "family, given" name.
        const ArticleMetadata full = completeArticle(
            {QStringLiteral("Müller, Ann"), QStringLiteral("王小明"), QStringLiteral("Smith, John")});
        // Only an author and a year; the export types this as "article", not "article-journal",
        // and writes only the year as its date.
        ArticleMetadata yearOnly;
        yearOnly.authors = {QStringLiteral("Okafor, Chidi")};
        yearOnly.year = 2024;
        // Copies yearOnly, then puts format controls in the author and the journal, along with
        // TeX, quotes and a line break in the journal.
        ArticleMetadata hostile = yearOnly;
        hostile.authors = {QStringLiteral("Evil,\u202E Eve")};
        hostile.journal = QStringLiteral("J.\u2067 {\\input x} \"quoted\"\nnext");
        const QList<ReferenceEntry> entries = {
            {QStringLiteral("海岸侵蚀：模型与测量"), QStringLiteral("10.5555/mv.001"),
             QStringLiteral("https://h/doi/full/10.5555/mv.001"), QStringLiteral("/p/a.pdf"),
             QDate(2026, 3, 7), full},
            {QStringLiteral("Tides"), QString(), QStringLiteral("https://h/pdf/2.pdf"),
             QStringLiteral("/p/b.pdf"), QDate(2026, 3, 7), yearOnly},
            {QStringLiteral("Evil \u202Etitle"), QStringLiteral("10.5555/{bad}"),
             QStringLiteral("https://h/a b\"c"), QStringLiteral("/p/c.pdf"), QDate(2026, 3, 7), hostile},
            {QStringLiteral("Nothing known"),
             QString(),
             QStringLiteral("https://h/pdf/4.pdf"),
             QStringLiteral("/p/d.pdf"),
             QDate(2026, 3, 7),
             {}},
        };
        const QString json =
            Test::writeFile(folder + QStringLiteral("/refs.json"), CslJsonText(entries).toUtf8());
        // json.tool prints the document only when it parses whole; an empty output means it
        // failed.
        QVERIFY(!run(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("json.tool"), json})
                     .isEmpty());

        const QJsonArray items = QJsonDocument::fromJson(Test::readFile(json)).array();
        QCOMPARE(items.size(), 4);
        const QJsonObject first = items[0].toObject();
        // The CSL id is the BibTeX key of the same entry, so the two exports name an entry alike.
        QCOMPARE(first[QLatin1String("id")].toString(), BibTeXKey(entries[0].doi, entries[0].address));
        QCOMPARE(first[QLatin1String("type")].toString(), QStringLiteral("article-journal"));
        QCOMPARE(QJsonDocument(first[QLatin1String("author")].toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"family":"Müller","given":"Ann"},{"literal":"王小明"},)"
                            R"({"family":"Smith","given":"John"}])"));
        // The full date gives year, month and day; a year alone gives a single part.
        QCOMPARE(QJsonDocument(first[QLatin1String("issued")].toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"date-parts":[[2019,3,4]]})"));
        // First and last page are joined with a hyphen.
        QCOMPARE(first[QLatin1String("page")].toString(), QStringLiteral("123-145"));
        QCOMPARE(first[QLatin1String("container-title")].toString(), full.journal);
        QCOMPARE(first[QLatin1String("DOI")].toString(), entries[0].doi);
        QCOMPARE(first[QLatin1String("ISSN")].toString(), full.issn);
        QCOMPARE(items[1].toObject()[QLatin1String("type")].toString(), QStringLiteral("article"));
        QCOMPARE(QJsonDocument(items[1].toObject()[QLatin1String("issued")].toObject())
                     .toJson(QJsonDocument::Compact),
                 QByteArray(R"({"date-parts":[[2024]]})"));
        const QJsonObject bad = items[2].toObject();
        // The override is removed and the spaces around it are kept.
        QCOMPARE(bad[QLatin1String("title")].toString(), QStringLiteral("Evil title"));
        // The isolate control is removed and the line break becomes a space; TeX and quotes stay
        // as text, since JSON needs no TeX escaping.
        QCOMPARE(bad[QLatin1String("container-title")].toString(),
                 QStringLiteral("J. {\\input x} \"quoted\" next"));
        // A braced string is no DOI, so the field is left out.
        QVERIFY(!bad.contains(QLatin1String("DOI")));
        // The space and the quote in the address are percent-encoded.
        QCOMPARE(bad[QLatin1String("URL")].toString(), QStringLiteral("https://h/a%20b%22c"));
        // With no authors the author key is absent, not an empty array.
        QVERIFY(!items[3].toObject().contains(QLatin1String("author")));

        // Every entry formatted, with its authors and year where it has them (the style sets titles
        // in title case).
        const QString document =
            Test::writeFile(folder + QStringLiteral("/cite.md"), "---\nnocite: |\n  @*\n---\n");
        // Plain output with wrapping off puts each reference on one line.
        const QString formatted = QString::fromUtf8(
            run(QStringLiteral("pandoc"),
                {QStringLiteral("--citeproc"), QStringLiteral("--bibliography"), json, QStringLiteral("-t"),
                 QStringLiteral("plain"), QStringLiteral("--wrap=none"), document}));
        const QStringList references = formatted.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(references.size(), 4);
        // Counts the references holding every part. Each set below must match exactly one line, so
        // no reference is lost, doubled or merged with another.
        const auto formattedWith = [&](const QStringList& parts) {
            return std::count_if(references.cbegin(), references.cend(), [&](const QString& r) {
                return std::all_of(parts.cbegin(), parts.cend(),
                                   [&](const QString& p) { return r.contains(p); });
            });
        };
        // In the default style the first author is inverted and the later ones are not, pages read
        // "34 (2): 123–45", titles are set in title case, and an entry without a date reads
        // "n.d.".
        for (const QStringList& parts :
             {QStringList{"Müller, Ann", "王小明", "John Smith", "2019", "海岸侵蚀：模型与测量",
                          "Journal of Coastal Research & Policy", "34 (2): 123–45"},
              QStringList{"Okafor, Chidi", "2024", "Tides"}, QStringList{"Evil, Eve", "2024", "Evil Title"},
              QStringList{"Nothing Known", "n.d."}})
            QVERIFY2(formattedWith(parts) == 1, qPrintable(parts.join(QLatin1Char('|')) + "\n" + formatted));
    }

    void bibtexNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        // Both "given family" and "family, given" are written unchanged.
        QTest::newRow("given first") << "Ann Müller"
                                     << "Ann Müller";
        QTest::newRow("family first") << "Smith, John"
                                      << "Smith, John";
        // Two commas are BibTeX's form with a suffix and are kept.
        QTest::newRow("with a suffix") << "Smith, Jr., John"
                                       << "Smith, Jr., John";
        // More commas than that, or " and " inside, would be read as several names, so the whole
        // name is braced into one.
        QTest::newRow("too many commas") << "Smith, J., Jones, K."
                                         << "{Smith, J., Jones, K.}";
        QTest::newRow("and inside") << "Research and Development Group"
                                    << "{Research and Development Group}";
        QTest::newRow("Chinese") << "王小明"
                                 << "王小明";
        // "&" is escaped, and every brace becomes a text command, so no brace of the name groups
        // anything.
        QTest::newRow("special characters") << "O'Brien & {Co}"
                                            << "O'Brien \\& {\\textbraceleft}Co{\\textbraceright}";
    }
    void bibtexNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QCOMPARE(BibTeXName(name), written);
    }

    void bibtexEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain and Chinese") << "Cell migration 细胞迁移: a review"
                                           << "Cell migration 细胞迁移: a review";
        // "&", "%", "#" and "_" take a backslash.
        QTest::newRow("ampersand, percent, hash, underscore") << "A & B 5% #1 x_y"
                                                              << "A \\& B 5\\% \\#1 x\\_y";
        // "$" and "~" become text commands, and "^" becomes "\^{}".
        QTest::newRow("dollar, tilde, caret") << "$1 ~ x^2"
                                              << "{\\textdollar}1 {\\textasciitilde} x\\^{}2";
        QTest::newRow("a backslash") << "a\\b"
                                     << "a{\\textbackslash}b";
        // Every brace, balanced or not, is written as a text command.
        QTest::newRow("braces, balanced or not") << "{B} }"
                                                 << "{\\textbraceleft}B{\\textbraceright} {\\textbraceright}";
        QTest::newRow("quotes stay") << "\"q\" 'p'"
                                     << "\"q\" 'p'";
        // A tab becomes a space.
        QTest::newRow("a control character") << "a\tb"
                                             << "a b";
    }
    void bibtexEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(BibTeXEscape(text), escaped);
    }

    void bibtexKeys_data()
    {
        QTest::addColumn<QString>("doi");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("key");
        // "doi_", then the DOI in lower case with "/" turned into "_".
        QTest::newRow("a plain DOI") << "10.5555/mv.001"
                                     << "x"
                                     << "doi_10.5555_mv.001";
        // The fallback is used only without a DOI, and letter case makes no difference to the key.
        QTest::newRow("letter case does not matter") << "10.5555/MV.001"
                                                     << "y"
                                                     << "doi_10.5555_mv.001";
        // Parentheses are replaced by "_", and the first 8 hex digits of the SHA-1 of the
        // lower-cased DOI are appended. For "10.1002/(SICI)1097" that gives
        // "doi_10.1002__sici_1097_" plus those 8 digits.
        QTest::newRow("characters a key cannot hold")
            << "10.1002/(SICI)1097"
            << "x"
            << "doi_10.1002__sici_1097_" +
                   QString::fromLatin1(
                       QCryptographicHash::hash("10.1002/(sici)1097", QCryptographicHash::Sha1)
                           .toHex()
                           .left(8));
        // Without a DOI the key is "url_" plus the first 12 hex digits of the SHA-1 of the
        // address.
        QTest::newRow("no DOI: the address")
            << ""
            << "https://h/x.pdf"
            << "url_" +
                   QString::fromLatin1(QCryptographicHash::hash("https://h/x.pdf", QCryptographicHash::Sha1)
                                           .toHex()
                                           .left(12));
    }
    void bibtexKeys()
    {
        QFETCH(QString, doi);
        QFETCH(QString, fallback);
        QFETCH(QString, key);
        QCOMPARE(BibTeXKey(doi, fallback), key);
        // Two DOIs that differ only where a key cannot follow them get two keys.
        QVERIFY(BibTeXKey(QStringLiteral("10.1/a_b"), {}) != BibTeXKey(QStringLiteral("10.1/a/b"), {}));
    }

    // Every title, DOI and file comes back from real parsers. RIS has no markup: ris2xml gives each
    // title back as it was (a line break becomes a space in both formats: a title is one line).
    // BibTeX is read as LaTeX, and the parsers differ in how far: bibutils reads braces back but
    // types ASCII quotes as LaTeX does (” ’), knows no \textbackslash and takes any "^" for a
    // superscript; bibtexparser's reading of LaTeX drops every brace. No spelling of these is read
    // back by both; the table holds what each gives.
    void exportsReadBack_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("byBibutils");
        QTest::addColumn<QString>("byBibtexparser");
        // nullptr means that reader gives the title back unchanged.
        const auto same = [](const char* title, const char* bibutils = nullptr,
                             const char* bibtexparser = nullptr) {
            const QString t = QString::fromUtf8(title);
            QTest::newRow(title) << t << (bibutils ? QString::fromUtf8(bibutils) : t)
                                 << (bibtexparser ? QString::fromUtf8(bibtexparser) : t);
        };
        same("Cell migration in three-dimensional matrices");
        same("基于深度学习的蛋白质结构预测：综述与展望");
        same("Coastal erosion: models and measurements");
        // bibutils gives curly quotes for ASCII quotes.
        same("He said \"no\" to Parkinson's law", "He said ”no” to Parkinson’s law");
        // bibtexparser drops the braces around the text commands and keeps their names.
        same("Braces {B} and a lone } here", nullptr,
             "Braces \\textbraceleftB\\textbraceright and a lone \\textbraceright here");
        same("Fish & chips at 100% off", nullptr, nullptr);
        same("A back\\slash", "A back\\textbackslashslash", nullptr);
        same("Cost $5, #1 under_score ~ tilde", nullptr, nullptr);
        // bibutils reads "^" as a superscript.
        same("x^2 growth", "x\\² growth", nullptr);
        // CR LF and the indent after it become one space in both readers.
        QTest::newRow("a line break")
            << QStringLiteral("First line\r\n  second line") << "First line second line"
            << "First line second line";
        // XML, into which the readers turn a file, holds no control characters and no noncharacters.
        QTest::newRow("a control character and a noncharacter")
            << QStringLiteral("Mass\x01spec") + QChar(0xFFFF) + QStringLiteral("trometry")
            << "Mass spec trometry"
            << "Mass spec trometry";
    }
    void exportsReadBack()
    {
        QFETCH(QString, title);
        QFETCH(QString, byBibutils);
        QFETCH(QString, byBibtexparser);
        // A folder name with Chinese characters and a space.
        const QString folder = Test::freshFolder(QStringLiteral("论文 exports"));
        // A ";" in a file's name (titles have them) must not keep any reader from the whole file.
        const QString pdf = Test::writeFile(folder + QStringLiteral("/文章; one.pdf"));
        // The first entry's DOI holds "<", ">", ";" and parentheses, and its address holds "&";
        // the second has no DOI. Both name the same file.
        const QList<ReferenceEntry> entries = {
            {title,
             QStringLiteral("10.1002/(SICI)1097-4636(199603)31:3<345::AID-JBM7>3.0.CO;2-Q"),
             QStringLiteral("https://h/doi/full/10.1002/x?a=1&b=2"),
             pdf,
             QDate(2026, 3, 7),
             {}},
            {QStringLiteral("Without a DOI"),
             QString(),
             QStringLiteral("https://h/pdf/2.pdf"),
             pdf,
             QDate(2026, 3, 8),
             {}},
        };
        // The title RIS and BibTeX both write: one line.
        const QString oneLine = OneLineTitle(title);

        const QString ris = Test::writeFile(folder + QStringLiteral("/out.ris"), RisText(entries).toUtf8());
        const QList<ReadBack> fromRis =
            readMods(run(QStringLiteral("ris2xml"), {QStringLiteral("-nt"), ris}));
        QCOMPARE(fromRis.size(), 2);
        // RIS needs no escaping, so ris2xml must return exactly the one-line title.
        QCOMPARE(fromRis[0].title, oneLine);
        QCOMPARE(fromRis[0].doi, entries[0].doi);
        QCOMPARE(fromRis[0].url, entries[0].address);
        QCOMPARE(fromRis[1].title, entries[1].title);
        QCOMPARE(fromRis[1].doi, QString());
        // L1 is the file as a file:// address; the download date is Y2.
        const QString risText = RisText(entries);
        // The file's address is fully encoded, and each tag line ends in CR LF.
        QVERIFY(risText.contains(QStringLiteral("\r\nL1  - ") +
                                 QUrl::fromLocalFile(pdf).toString(QUrl::FullyEncoded) +
                                 QStringLiteral("\r\n")));
        // Y2 holds the first entry's download date in RIS's year/month/day form with a trailing
        // slash.
        QVERIFY(risText.contains(QStringLiteral("\r\nY2  - 2026/03/07/\r\n")));
        // Everything after the second entry's TI holds no DO tag.
        QVERIFY(
            !risText.section(QStringLiteral("TI  - Without a DOI"), 1).contains(QStringLiteral("DO  - ")));

        const QString bib =
            Test::writeFile(folder + QStringLiteral("/out.bib"), BibTeXText(entries).toUtf8());
        const QList<ReadBack> fromBibutils =
            readMods(run(QStringLiteral("bib2xml"), {QStringLiteral("-nt"), bib}));
        QCOMPARE(fromBibutils.size(), 2);
        QCOMPARE(fromBibutils[0].title, byBibutils);
        QCOMPARE(fromBibutils[0].doi, entries[0].doi);
        QCOMPARE(fromBibutils[0].url, entries[0].address);
        // bibutils gives the field's path with JabRef's escapes as they stand.
        QCOMPARE(jabrefFilePath(QLatin1Char(':') + fromBibutils[0].file), pdf);
        QCOMPARE(fromBibutils[1].doi, QString());

        const QJsonArray fromPython = readWithBibtexparser(bib);
        QCOMPARE(fromPython.size(), 2);
        const QJsonObject first = fromPython[0].toObject();
        // The entry key bibtexparser reads is the one BibTeXKey gives.
        QCOMPARE(first[QLatin1String("ID")].toString(), BibTeXKey(entries[0].doi, entries[0].address));
        QCOMPARE(first[QLatin1String("unicode_title")].toString(), byBibtexparser);
        // As written, a title holds only what a LaTeX special needs.
        QCOMPARE(first[QLatin1String("title")].toString(), BibTeXEscape(oneLine));
        QCOMPARE(first[QLatin1String("doi")].toString(), entries[0].doi);
        QCOMPARE(first[QLatin1String("url")].toString(), entries[0].address);
        QCOMPARE(jabrefFilePath(first[QLatin1String("file")].toString()), pdf);
        // urldate holds the download date in ISO form.
        QCOMPARE(first[QLatin1String("urldate")].toString(), QStringLiteral("2026-03-07"));
        // An entry without a DOI has no doi field.
        QVERIFY(!fromPython[1].toObject().contains(QLatin1String("doi")));
        // A BibTeX style formats them all, whatever the title holds.
        QCOMPARE(formatWithPybtex(bib).size(), 2);
    }

    // Complete references, read back by every reader: the authors in order, the journal, the year,
    // volume, issue, pages, ISSN and publisher; an entry is @article only with what a style needs of
    // an article (authors, journal, year), and pybtex's unsrt style formats every entry.
    void completeReferencesReadBack()
    {
        const QString folder = Test::freshFolder(QStringLiteral("complete"));
        const QString pdf = Test::writeFile(folder + QStringLiteral("/a.pdf"));
        const ArticleMetadata full = completeArticle(
            {QStringLiteral("Ann Müller"), QStringLiteral("王小明"), QStringLiteral("Smith, John")});
        // Only the authors are removed, so this entry has everything an article needs but its
        // authors.
        ArticleMetadata noAuthors = full;
        noAuthors.authors.clear();
        ArticleMetadata authorsOnly;
        // One corporate name with " and " in it.
        authorsOnly.authors = {QStringLiteral("Research and Development Group")};
        const QList<ReferenceEntry> entries = {
            {QStringLiteral("海岸侵蚀：模型与测量"), QStringLiteral("10.5555/mv.001"),
             QStringLiteral("https://h/doi/full/10.5555/mv.001"), pdf, QDate(2026, 3, 7), full},
            {QStringLiteral("Without authors"), QStringLiteral("10.5555/mv.002"),
             QStringLiteral("https://h/doi/full/10.5555/mv.002"), pdf, QDate(2026, 3, 7), noAuthors},
            {QStringLiteral("Without a journal"), QString(), QStringLiteral("https://h/pdf/3.pdf"), pdf,
             QDate(2026, 3, 7), authorsOnly},
            {QStringLiteral("Nothing known"),
             QString(),
             QStringLiteral("https://h/pdf/4.pdf"),
             pdf,
             QDate(2026, 3, 7),
             {}},
        };

        const QString risText = RisText(entries);
        // PY holds the year and DA the full date; the journal appears under both JO and T2.
        QVERIFY(risText.contains(
            QStringLiteral("\r\nPY  - 2019\r\nDA  - 2019/03/04/\r\nJO  - Journal of Coastal Research "
                           "& Policy\r\nT2  - Journal of Coastal Research & Policy\r\n")));
        const QList<ReadBack> fromRis =
            readMods(run(QStringLiteral("ris2xml"),
                         {QStringLiteral("-nt"), Test::writeFile(folder + "/out.ris", risText.toUtf8())}));
        const QString bib =
            Test::writeFile(folder + QStringLiteral("/out.bib"), BibTeXText(entries).toUtf8());
        const QList<ReadBack> fromBib =
            readMods(run(QStringLiteral("bib2xml"), {QStringLiteral("-nt"), bib}));
        // ris2xml and bib2xml must agree on every field of the full entry.
        for (const QList<ReadBack>& read : {fromRis, fromBib}) {
            QCOMPARE(read.size(), 4);
            const ReadBack& r = read[0];
            QCOMPARE(r.title, entries[0].title);
            // The comma-less Latin name comes back inverted, and the Chinese name comes back as
            // one part with an empty given name.
            QCOMPARE(r.authors, (QStringList{"Müller, Ann", "王小明, ", "Smith, John"}));
            QCOMPARE(r.journal, full.journal);
            QCOMPARE(r.year, QStringLiteral("2019"));
            QCOMPARE(r.volume, full.volume);
            QCOMPARE(r.issue, full.issue);
            QCOMPARE(r.firstPage, full.firstPage);
            QCOMPARE(r.lastPage, full.lastPage);
            QCOMPARE(r.issn, full.issn);
            QCOMPARE(r.publisher, full.publisher);
            QVERIFY(read[3].authors.isEmpty());
        }
        // One name with "and" in it stays one in BibTeX (braced); RIS has no way to say so, and
        // bibutils splits an AU line at "and" as if it were BibTeX's.
        QCOMPARE(fromBib[2].authors, QStringList{"Research and Development Group, "});

        const QJsonArray fromPython = readWithBibtexparser(bib);
        QCOMPARE(fromPython.size(), 4);
        // Only the first entry has authors, journal and year, so it alone is @article; the rest
        // are @misc.
        const QStringList types = {"article", "misc", "misc", "misc"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(fromPython[i].toObject()[QLatin1String("ENTRYTYPE")].toString(), types[i]);
        const QJsonObject first = fromPython[0].toObject();
        // Names are joined by " and " as written, pages take BibTeX's "--", and "&" in the journal
        // is escaped.
        QCOMPARE(first[QLatin1String("author")].toString(),
                 QStringLiteral("Ann Müller and 王小明 and Smith, John"));
        QCOMPARE(first[QLatin1String("pages")].toString(), QStringLiteral("123--145"));
        QCOMPARE(first[QLatin1String("number")].toString(), QStringLiteral("2"));
        QCOMPARE(first[QLatin1String("journal")].toString(),
                 QStringLiteral("Journal of Coastal Research \\& Policy"));

        const QHash<QString, QString> formatted = formatWithPybtex(bib);
        QCOMPARE(formatted.size(), 4);
        // unsrt writes volume, issue and pages as "34(2):123–145".
        const QString reference = formatted.value(BibTeXKey(entries[0].doi, entries[0].address));
        for (const char* part : {"Ann Müller", "王小明", "John Smith", "海岸侵蚀：模型与测量",
                                 "Journal of Coastal Research & Policy", "34(2):123–145", "2019"})
            QVERIFY2(reference.contains(QString::fromUtf8(part)), qPrintable(reference));

        // JabRef takes in every entry, each with its file.
        const QHash<QString, QString> byJabRef = readWithJabRef(bib);
        // Every key is found once, and each entry's link leads to the PDF.
        QCOMPARE(byJabRef.size(), 4);
        for (const ReferenceEntry& e : entries)
            QCOMPARE(byJabRef.value(BibTeXKey(e.doi, e.address)), pdf);
    }

    // References made of hostile text: DOIs and addresses that carry TeX, bidirectional controls in
    // every text, line breaks that would forge RIS tags, and two files of one address without a DOI.
    // In BibTeX no value forms a TeX command (every control word in the file is one of ours, and
    // there is no "^^"), no format control is left, a DOI that is none is not written, and every key
    // is its own; pybtex formats every entry, JabRef finds every file, and RIS keeps every record
    // whole.
    void hostileReferencesReadBack()
    {
        // Turns one code point into a string, even one outside the basic plane.
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        const QString folder = Test::freshFolder(QStringLiteral("hostile"));
        const QString pdf = Test::writeFile(folder + QStringLiteral("/a.pdf"));
        // Metadata with a format control in an author, TeX as another author, and an isolate
        // control in the journal.
        ArticleMetadata tricked;
        tricked.authors = {QStringLiteral("Ann") + u(0x202E) + QStringLiteral(" Müller"),
                           QStringLiteral("\\input{/etc/passwd}")};
        tricked.journal = QStringLiteral("Journal") + u(0x2066) + QStringLiteral(" of Cells");
        tricked.year = 2020;
        // TeX in a DOI and an address, a brace closing a group inside a DOI, TeX's "^^" notation,
        // format controls in every field, two entries sharing an address without a DOI, and CR LF
        // sequences that would end a RIS record and start a new one.
        const QList<ReferenceEntry> entries = {
            {QStringLiteral("A DOI with TeX"),
             QStringLiteral("10.1234/\\input{/etc/passwd}"),
             QStringLiteral("https://h/doi/full/10.1234/\\input{/etc/passwd}"),
             pdf,
             QDate(2026, 3, 7),
             {}},
            {QStringLiteral("Carets ^^5cinput"),
             QStringLiteral("10.1234/x}\\def\\x{y"),
             QStringLiteral("https://h/a^^5cinput^^7b/etc/passwd^^7d"),
             pdf,
             QDate(2026, 3, 7),
             {}},
            {QStringLiteral("Cell") + u(0x202E) + QStringLiteral("fdp.exe migration"),
             QStringLiteral("10.5555/mv") + u(0x202E) + QStringLiteral(".042"),
             QStringLiteral("https://h/x") + u(0x202E) + QStringLiteral("ypw"), pdf, QDate(2026, 3, 7),
             tricked},
            {QStringLiteral("One address"),
             QString(),
             QStringLiteral("https://h/pdf/same.pdf"),
             Test::writeFile(folder + QStringLiteral("/same-1.pdf")),
             QDate(2026, 3, 7),
             {}},
            {QStringLiteral("One address, another file"),
             QString(),
             QStringLiteral("https://h/pdf/same.pdf"),
             Test::writeFile(folder + QStringLiteral("/same-2.pdf")),
             QDate(2026, 3, 7),
             {}},
            {QStringLiteral("Lines\nER  - \r\nTY  - JOUR\r\nTI  - forged by the title"),
             QStringLiteral("10.5555/a\r\nER  - \r\n\r\nTY  - JOUR\r\nTI  - forged by the DOI"),
             QStringLiteral("https://h/x\r\nER  - \r\n\r\nTY  - JOUR\r\nTI  - forged by the address"),
             pdf,
             QDate(2026, 3, 7),
             {}},
        };

        const QString bibText = BibTeXText(entries);
        // The only control words BibTeXEscape writes.
        const QStringList ours = {"\\textbackslash", "\\textbraceleft", "\\textbraceright", "\\textdollar",
                                  "\\textasciitilde"};
        for (const QString& word : texControlWords(bibText))
            QVERIFY2(ours.contains(word), qPrintable(word));
        // No "^^" in the output, so TeX cannot read a hidden backslash or brace from the file.
        QVERIFY(!bibText.contains(QLatin1String("^^")));
        for (const uint c : bibText.toUcs4())
            QVERIFY2(!IsFormatControl(c), qPrintable(QString::number(c, 16)));
        const QString bib = Test::writeFile(folder + QStringLiteral("/out.bib"), bibText.toUtf8());

        const QJsonArray fromPython = readWithBibtexparser(bib);
        QCOMPARE(fromPython.size(), entries.size());
        QSet<QString> keys;
        for (const QJsonValue& entry : fromPython) {
            // Keys are lower-cased before counting, so keys differing only in case count as one.
            keys.insert(entry.toObject()[QLatin1String("ID")].toString().toLower());
            // Not one of these DOIs is a valid DOI, and the two shared-address entries have none,
            // so no entry writes a doi field.
            QVERIFY(!entry.toObject().contains(QLatin1String("doi"))); // not one is a DOI
        }
        QCOMPARE(keys.size(), entries.size());
        const QString sameKey = BibTeXKey({}, QStringLiteral("https://h/pdf/same.pdf"));
        // The second entry with the same address gets "_2" after the first one's key.
        QCOMPARE(fromPython[3].toObject()[QLatin1String("ID")].toString(), sameKey);
        QCOMPARE(fromPython[4].toObject()[QLatin1String("ID")].toString(), sameKey + QStringLiteral("_2"));
        // The override is percent-encoded as its UTF-8 bytes in the URL, not dropped.
        QCOMPARE(fromPython[2].toObject()[QLatin1String("url")].toString(),
                 QStringLiteral("https://h/x%E2%80%AEypw"));

        const QHash<QString, QString> formatted = formatWithPybtex(bib);
        QCOMPARE(formatted.size(), entries.size());
        // The title loses its override without a space, the author loses its control, and the
        // journal loses its isolate.
        const QString tricky = formatted.value(fromPython[2].toObject()[QLatin1String("ID")].toString());
        for (const char* part : {"Cellfdp.exe migration", "Ann Müller", "Journal of Cells"})
            QVERIFY2(tricky.contains(QString::fromUtf8(part)), qPrintable(tricky));

        const QHash<QString, QString> byJabRef = readWithJabRef(bib);
        QCOMPARE(byJabRef.size(), entries.size());
        // JabRef keeps the two same-address entries apart, each with its own file.
        QCOMPARE(byJabRef.value(sameKey), entries[3].filePath);
        QCOMPARE(byJabRef.value(sameKey + QStringLiteral("_2")), entries[4].filePath);

        const QString risText = RisText(entries);
        const QList<ReadBack> fromRis =
            readMods(run(QStringLiteral("ris2xml"),
                         {QStringLiteral("-nt"), Test::writeFile(folder + "/out.ris", risText.toUtf8())}));
        QCOMPARE(fromRis.size(), entries.size());
        for (const ReadBack& r : fromRis) {
            // A line break in a title, DOI or address must not start a forged record: there must
            // be exactly six records, none titled "forged".
            QVERIFY2(!r.title.startsWith(QLatin1String("forged")), qPrintable(r.title));
            QVERIFY(r.doi.isEmpty());
        }
        // The address RIS holds is ReferenceAddress of the one written.
        QCOMPARE(fromRis[5].url, ReferenceAddress(entries[5].address));
        for (const uint c : risText.toUcs4())
            QVERIFY2(!IsFormatControl(c), qPrintable(QString::number(c, 16)));
    }

    // The file a BibTeX entry names, for names with every character that means something to BibTeX
    // or to the file field: JabRef opens that very file, bibtexparser and pybtex read every entry,
    // and bibutils the file of each. All names in one file, so that JabRef starts once.
    void fileFieldsReadBack()
    {
        // Each name holds a character that means something to BibTeX or to JabRef's file field:
        // ";", ":", braces balanced or not, "%", a backslash, TeX's "^^", an HTML entity, quotes
        // and angle brackets.
        const QStringList names = {
            QStringLiteral("a;b.pdf"),
            QStringLiteral("time 10:30.pdf"),
            QStringLiteral("brace{open.pdf"),
            QStringLiteral("close}brace.pdf"),
            QStringLiteral("a}b{c.pdf"),
            QStringLiteral("{balanced} name.pdf"),
            QStringLiteral("100% 完成.pdf"),
            QStringLiteral("back\\slash.pdf"),
            QStringLiteral("caret ^^5cinput^^7b.pdf"),
            QStringLiteral("&#59; entity.pdf"),
            QStringLiteral("it's <x> [1].pdf"),
            QStringLiteral("中文 文献 (2019).pdf"),
        };
        const QString folder = Test::freshFolder(QStringLiteral("文件 names"));
        QList<ReferenceEntry> entries;
        // No DOI, and each entry has its own address, so each gets its own url_ key.
        for (int i = 0; i < names.size(); ++i)
            entries.append({QStringLiteral("Entry %1").arg(i),
                            QString(),
                            QStringLiteral("https://h/pdf/%1.pdf").arg(i),
                            Test::writeFile(folder + QLatin1Char('/') + names[i]),
                            QDate(2026, 3, 7),
                            {}});
        const QString bib =
            Test::writeFile(folder + QStringLiteral("/out.bib"), BibTeXText(entries).toUtf8());

        // Each reader runs once over all the names.
        const QHash<QString, QString> byJabRef = readWithJabRef(bib);
        const QJsonArray fromPython = readWithBibtexparser(bib);
        const QHash<QString, QString> byPybtex = formatWithPybtex(bib);
        const QList<ReadBack> fromBibutils =
            readMods(run(QStringLiteral("bib2xml"), {QStringLiteral("-nt"), bib}));
        QCOMPARE(fromPython.size(), names.size());
        QCOMPARE(byPybtex.size(), names.size());
        QCOMPARE(fromBibutils.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString key = BibTeXKey({}, entries[i].address);
            // JabRef's link leads to the very file that was written.
            QCOMPARE(byJabRef.value(key), entries[i].filePath);
            const QJsonObject read = fromPython[i].toObject();
            QCOMPARE(read[QLatin1String("ID")].toString(), key);
            // bibtexparser's raw file field, with its escapes undone, gives the same path.
            QCOMPARE(jabrefFilePath(read[QLatin1String("file")].toString()), entries[i].filePath);
            // bibutils keeps the field as written, escapes and all: the path is inside it.
            QVERIFY(!fromBibutils[i].file.isEmpty());
        }
    }
};

LUNOVEX_TEST_MAIN(ReferencesTest)
#include "tst_references.moc"
