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

namespace {

// A DOI stated on a line, with what stands before it on the line.
struct StatedDoi
{
    QString doi;
    QString before; // the line's text before the DOI, lower case
    bool labelled;  // the line names it as a DOI ("DOI", "doi.org") right before it
};

QList<StatedDoi> DoisOnLines(const QString& text)
{
    QList<StatedDoi> found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString rest = line;
        qsizetype offset = 0;
        for (QString doi = DoiInText(rest); !doi.isEmpty(); doi = DoiInText(rest)) {
            const qsizetype at = rest.indexOf(doi, 0, Qt::CaseInsensitive);
            if (at < 0) break;
            const QString before = line.left(offset + at).toLower();
            const QString lead = before.right(24).trimmed();
            const bool labelled =
                lead.endsWith(QLatin1String("doi")) || lead.endsWith(QLatin1String("doi:")) ||
                lead.endsWith(QLatin1String("doi.org/")) || lead.endsWith(QLatin1String("doi.org/doi:")) ||
                lead.endsWith(QStringLiteral("doi："));
            found.append({doi, before, labelled});
            offset += at + doi.size();
            rest = line.mid(offset);
        }
    }
    return found;
}

// Words that make a page a notice about another article: the one it corrects, withdraws, comments
// on or answers.
bool NoticeOfAnother(const QString& text)
{
    static const QStringList marks = {
        QStringLiteral("correction to"),   QStringLiteral("correction of"),  QStringLiteral("erratum to"),
        QStringLiteral("erratum for"),     QStringLiteral("corrigendum to"), QStringLiteral("retraction of"),
        QStringLiteral("retraction note"), QStringLiteral("retracted:"),     QStringLiteral("addendum to"),
        QStringLiteral("comment on"),      QStringLiteral("commentary on"),  QStringLiteral("reply to"),
        QStringLiteral("更正"),            QStringLiteral("勘误"),           QStringLiteral("撤稿"),
    };
    for (const QString& mark : marks)
        if (text.contains(mark)) return true;
    return false;
}

// Whether the words before a DOI on its line name it as another article's: a notice's words, or
// words that point at an article ("the original article can be found at", "refers to"). These are
// ordinary words elsewhere on a page ("the immune response to", an "Original Article" header), so
// they say nothing of the page as a whole.
bool MarkedAsAnother(const QString& before)
{
    static const QStringList marks = {
        QStringLiteral("response to"),  QStringLiteral("the original article"), QStringLiteral("original article:"),
        QStringLiteral("corrects"),     QStringLiteral("refers to"),            QStringLiteral("原文"),
    };
    if (NoticeOfAnother(before)) return true;
    for (const QString& mark : marks)
        if (before.contains(mark)) return true;
    return false;
}

} // namespace

QString OwnDoiOnFirstPage(const QString& text)
{
    const QList<StatedDoi> stated = DoisOnLines(text);
    QStringList distinct;
    QStringList marked;
    QStringList labelled;
    for (const StatedDoi& s : stated) {
        const QString doi = s.doi.toLower();
        if (!distinct.contains(doi)) distinct << doi;
        if (MarkedAsAnother(s.before.right(200)))
            marked << doi;
        else if (s.labelled)
            labelled << doi;
    }
    // Labelled somewhere and marked elsewhere is another article's all the same.
    labelled.removeIf([&marked](const QString& doi) { return marked.contains(doi); });
    labelled.removeDuplicates();
    const auto original = [&stated](const QString& lower) {
        for (const StatedDoi& s : stated)
            if (s.doi.toLower() == lower) return s.doi;
        return QString();
    };
    // A page that speaks of another article without marking which DOI is that article's leaves its
    // own in doubt.
    if (NoticeOfAnother(text.toLower()) && marked.isEmpty()) return {};
    if (distinct.size() == 1 && marked.isEmpty()) return original(distinct.first());
    if (labelled.size() == 1) return original(labelled.first());
    return {};
}

} // namespace Lunovex
