#include "util/Doi.h"

#include "util/ReferenceFormats.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace Lunovex {

namespace {

// No DOI is longer than this; a longer "DOI" is some other text.
constexpr qsizetype kLongestDoi = 1000;

bool mayStandInDoi(char32_t c)
{
    // Controls, noncharacters, surrogates, format characters (bidi overrides among them) and the
    // Unicode line and paragraph separators.
    const QChar::Category category = QChar::category(c);
    return !IsUnprintableCharacter(c) && category != QChar::Other_Format &&
           category != QChar::Separator_Line && category != QChar::Separator_Paragraph;
}

} // namespace

QString DoiFromAddress(const QString& address)
{
    // Only the path counts: a "/doi/" in the query is some other page's business.
    qsizetype end = address.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = address.indexOf(stop); at >= 0 && at < end) end = at;
    const QString path = address.left(end);

    // The first "/doi/" whose DOI begins "10.", right after it or after one segment (the page's kind).
    const QLatin1String marker("/doi/");
    for (qsizetype at = path.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = path.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        QString rest = path.mid(at + marker.size());
        if (!rest.startsWith(QLatin1String("10."))) {
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            if (slash <= 0) continue;
            rest = rest.mid(slash + 1);
            if (!rest.startsWith(QLatin1String("10."))) continue;
        }
        QString doi = QUrl::fromPercentEncoding(rest.toUtf8()).trimmed();
        while (doi.endsWith(QLatin1Char('/')))
            doi.chop(1);
        return PlainDoi(doi);
    }
    return {};
}

QString PlainDoi(const QString& text)
{
    QString doi = text.trimmed();
    for (const QLatin1String prefix :
         {QLatin1String("https://doi.org/"), QLatin1String("http://doi.org/"),
          QLatin1String("https://dx.doi.org/"), QLatin1String("http://dx.doi.org/"), QLatin1String("doi:")})
        if (doi.startsWith(prefix, Qt::CaseInsensitive)) {
            doi = doi.mid(prefix.size()).trimmed();
            break;
        }
    if (!doi.startsWith(QLatin1String("10.")) || doi.size() > kLongestDoi) return {};
    const qsizetype slash = doi.indexOf(QLatin1Char('/'));
    if (slash < 4 || slash == doi.size() - 1) return {};
    const QList<uint> codes = doi.toUcs4();
    if (!std::all_of(codes.begin(), codes.end(), [](uint c) { return mayStandInDoi(c); })) return {};
    // What TeX makes markup of, written raw into a reference's doi field: no DOI a publisher gives
    // out holds a backslash or a brace, and "^^" is TeX's spelling of any character.
    if (doi.contains(QLatin1Char('\\')) || doi.contains(QLatin1Char('{')) || doi.contains(QLatin1Char('}')) ||
        doi.contains(QLatin1String("^^")))
        return {};
    return doi;
}

QString DoiInText(const QString& text)
{
    return DoisInText(text, 1).value(0);
}

QStringList DoisInText(const QString& text, int most)
{
    // Printable ASCII but for the space, quotes and angle brackets: a DOI in running text ends at
    // the first character of any other kind (Chinese punctuation after it among them).
    static const QRegularExpression stated(QStringLiteral("\\b10\\.\\d{4,9}/[!#-;=?-~]+"));
    QStringList dois;
    for (QRegularExpressionMatchIterator found = stated.globalMatch(text);
         found.hasNext() && dois.size() < most;) {
        QString doi = found.next().captured(0);
        // A bracket closes around the DOI only when the DOI did not open it ("10.1002/(SICI)1097").
        while (!doi.isEmpty() && (QStringLiteral(".,;:]}'").contains(doi.back()) ||
                                  (doi.back() == QLatin1Char(')') &&
                                   doi.count(QLatin1Char(')')) > doi.count(QLatin1Char('(')))))
            doi.chop(1);
        if (const QString plain = PlainDoi(doi); !plain.isEmpty()) dois.append(plain);
    }
    return dois;
}

} // namespace Lunovex
