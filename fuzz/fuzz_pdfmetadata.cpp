// What a PDF's XMP packet and information dictionary may hold, and the references made of it: the
// fields read are one bounded line each, the numbers sane, a DOI a DOI; the RIS written is one tag a
// line and one record, and every BibTeX value, the file field's too, keeps its braces paired as
// BibTeX counts them and forms no TeX command; neither holds a format control.

#include "FuzzCheck.h"

#include "util/Doi.h"
#include "pdf/PdfMetadata.h"
#include "pdf/PdfProtocol.h"
#include "util/OutsideText.h"
#include "util/ReferenceFormats.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace {

bool oneLine(const QString& text, qsizetype limit)
{
    return text.size() <= limit && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QChar(0x2028)) && !text.contains(QChar(0x2029));
}

// BibTeX counts every brace, a backslash before it or not.
bool bracesPair(const QString& text)
{
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('{')) ++depth;
        if (c == QLatin1Char('}') && --depth < 0) return false;
    }
    return depth == 0;
}

// The control words TeX would read ("\\input"): a backslash and the letters after it. A backslash
// before any other character is a control symbol, whose character starts no word.
bool onlyOurControlWords(const QString& text)
{
    static const QStringList ours = {"\\textbackslash", "\\textbraceleft", "\\textbraceright", "\\textdollar",
                                     "\\textasciitilde"};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 >= text.size()) continue;
        qsizetype end = i + 1;
        while (end < text.size() && text[end].unicode() < 0x80 && text[end].isLetter())
            ++end;
        if (end > i + 1 && !ours.contains(text.mid(i, end - i))) return false;
        i = end > i + 1 ? end - 1 : i + 1;
    }
    return true;
}

bool noFormatControl(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    return std::none_of(codes.begin(), codes.end(), [](uint c) { return Lunovex::IsFormatControl(c); });
}

void checkFields(const Lunovex::ArticleMetadata& m)
{
    using namespace Lunovex;
    FUZZ_CHECK(oneLine(m.title, 1000) && noFormatControl(m.title));
    FUZZ_CHECK(m.authors.size() <= 500);
    for (const QString& author : m.authors)
        FUZZ_CHECK(!author.isEmpty() && oneLine(author, 300) && noFormatControl(author));
    for (const QString* field : {&m.journal, &m.publisher})
        FUZZ_CHECK(oneLine(*field, 300) && noFormatControl(*field));
    for (const QString* field : {&m.volume, &m.issue, &m.firstPage, &m.lastPage})
        FUZZ_CHECK(oneLine(*field, 32));
    FUZZ_CHECK(m.year == 0 || (m.year >= 1400 && m.year <= QDate::currentDate().year() + 1));
    FUZZ_CHECK(!m.date.isValid() || m.date.year() == m.year);
    FUZZ_CHECK(m.doi.isEmpty() || PlainDoi(m.doi) == m.doi);
    static const QRegularExpression issn(QStringLiteral("^(\\d{4}-\\d{3}[\\dX])?$"));
    FUZZ_CHECK(issn.match(m.issn).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace Lunovex;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const ArticleMetadata fromXmp = MetadataFromXmp(text);
    checkFields(fromXmp);
    PdfInfo info;
    info.title = text.section(QLatin1Char('\n'), 0, 0);
    info.author = text.section(QLatin1Char('\n'), 1, 1);
    info.subject = text;
    info.keywords = text.section(QLatin1Char('\n'), 2);
    const ArticleMetadata fromInfo = MetadataFromInfo(info);
    checkFields(fromInfo);
    const ArticleMetadata merged = MergedMetadata(fromXmp, fromInfo);
    checkFields(merged);

    // The input as everything a reference holds: title, DOI, address, file and what the PDF said.
    const QList<ReferenceEntry> entries = {{text, merged.doi, text, text, QDate(2026, 3, 7), merged}};
    const QString ris = RisText(entries);
    int records = 0;
    int ends = 0;
    for (const QString& line : ris.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        FUZZ_CHECK(line.size() >= 6 && line.at(2) == QLatin1Char(' ') &&
                   line.mid(4, 2) == QLatin1String("- ") && oneLine(line, line.size()));
        records += line.startsWith(QLatin1String("TY  - "));
        ends += line.startsWith(QLatin1String("ER  - "));
    }
    FUZZ_CHECK(records == 1 && ends == 1); // no value made a record of its own
    FUZZ_CHECK(noFormatControl(ris));
    const QString bib = BibTeXText(entries);
    FUZZ_CHECK(onlyOurControlWords(bib) && !bib.contains(QLatin1String("^^")));
    // The file field names the file as it is on the disk (its name made safe where it was saved).
    FUZZ_CHECK(noFormatControl(bib.section(QStringLiteral("\n  file = {"), 0, 0)));
    for (const QString& line : bib.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("  "))) continue;
        const qsizetype open = line.indexOf(QLatin1String(" = {"));
        FUZZ_CHECK(open > 0 && (line.endsWith(QLatin1Char('}')) || line.endsWith(QLatin1String("},"))));
        const QString value = line.mid(open + 4, line.lastIndexOf(QLatin1Char('}')) - open - 4);
        FUZZ_CHECK(bracesPair(value));
    }
    FUZZ_CHECK(bracesPair(BibTeXFileField(text)));

    // The input as the PDF helper's answer: whatever it says, what is taken is held to the bounds.
    PdfAnswerReader reader(PdfTask::Examine);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : QByteArray("verdict readable\n" + bytes + "\nend").split('\n'))
        if (reader.take(line) != PdfAnswerReader::Step::More) break;
    checkFields(reader.report().article);
    return 0;
}
