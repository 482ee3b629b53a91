#include "util/ReferenceFormats.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace Lunovex {

namespace {

QString hexHash(const QString& text, int digits)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(digits));
}

// The text with every unprintable character (a surrogate pair counts as one) replaced by
// replacement, which may be empty.
QString printable(const QString& text, const QString& replacement)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (IsUnprintableCharacter(code))
            out += replacement;
        else
            out += pair ? text.mid(i, 2) : QString(text[i]);
        if (pair) ++i;
    }
    return out;
}

// A value written as it is (a DOI, an address, a path): unprintable characters go, and braces,
// which BibTeX counts wherever they stand, are percent-encoded unless they pair up.
QString rawValue(const QString& text)
{
    const QString value = printable(text, QString());
    int depth = 0;
    bool balanced = true;
    for (QChar c : value) {
        if (c == QLatin1Char('{')) ++depth;
        if (c == QLatin1Char('}') && --depth < 0) balanced = false;
    }
    if (balanced && depth == 0) return value;
    QString encoded = value;
    encoded.replace(QLatin1Char('{'), QLatin1String("%7B"));
    encoded.replace(QLatin1Char('}'), QLatin1String("%7D"));
    return encoded;
}

} // namespace

bool IsUnprintableCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe ||
           (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
}

QString OneLineTitle(const QString& title)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[ \\t]*[\\r\\n\\x{2028}\\x{2029}]+[ \\t]*"));
    QString line = title;
    line.replace(lineBreaks, QStringLiteral(" "));
    return printable(line, QStringLiteral(" ")).trimmed();
}

QString RisText(const QList<ReferenceEntry>& entries)
{
    QString text;
    const auto tag = [&text](const char* name, const QString& value) {
        text += QLatin1String(name) + QLatin1String("  - ") + value + QLatin1String("\r\n");
    };
    // A value read from a PDF is one line already; one more look costs nothing and keeps every
    // record whole whatever came in.
    const auto known = [&tag](const char* name, const QString& value) {
        if (const QString line = OneLineTitle(value); !line.isEmpty()) tag(name, line);
    };
    for (const ReferenceEntry& e : entries) {
        const ArticleMetadata& a = e.article;
        tag("TY", QStringLiteral("JOUR"));
        tag("TI", OneLineTitle(e.title));
        for (const QString& author : a.authors)
            known("AU", author);
        if (a.year > 0) tag("PY", QString::number(a.year));
        if (a.date.isValid())
            tag("DA", a.date.toString(QStringLiteral("yyyy/MM/dd/")));
        else if (a.year > 0)
            tag("DA", QString::number(a.year) + QLatin1String("///"));
        known("JO", a.journal);
        known("T2", a.journal);
        known("VL", a.volume);
        known("IS", a.issue);
        known("SP", a.firstPage);
        known("EP", a.lastPage);
        known("SN", a.issn);
        known("PB", a.publisher);
        if (!e.doi.isEmpty()) tag("DO", e.doi);
        tag("UR", e.address);
        tag("L1", QUrl::fromLocalFile(e.filePath).toString(QUrl::FullyEncoded));
        if (e.downloaded.isValid()) tag("Y2", e.downloaded.toString(QStringLiteral("yyyy/MM/dd/")));
        tag("ER", QString());
        text += QLatin1String("\r\n");
    }
    return text;
}

QString BibTeXEscape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : printable(text, QStringLiteral(" "))) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("{\\textbackslash}");
            break;
        case '{':
            escaped += QLatin1String("{\\textbraceleft}");
            break;
        case '}':
            escaped += QLatin1String("{\\textbraceright}");
            break;
        case '$':
            escaped += QLatin1String("{\\textdollar}");
            break;
        case '~':
            escaped += QLatin1String("{\\textasciitilde}");
            break;
        case '^':
            escaped += QLatin1String("\\^{}");
            break;
        case '&':
        case '%':
        case '#':
        case '_':
            escaped += QLatin1Char('\\');
            escaped += c;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString BibTeXKey(const QString& doi, const QString& fallback)
{
    if (doi.isEmpty()) return QStringLiteral("url_") + hexHash(fallback, 12);
    const QString lower = doi.toLower();
    QString key = QStringLiteral("doi_");
    bool lossy = false;
    bool prefixEnded = false;
    for (QChar c : lower) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('-');
        if (kept) {
            key += c;
            continue;
        }
        // The slash between a DOI's prefix and its suffix is always there: it alone costs nothing.
        if (c != QLatin1Char('/') || prefixEnded) lossy = true;
        if (c == QLatin1Char('/')) prefixEnded = true;
        key += QLatin1Char('_');
    }
    if (lossy) key += QLatin1Char('_') + hexHash(lower, 8);
    return key;
}

QString BibTeXName(const QString& name)
{
    static const QRegularExpression andWord(QStringLiteral("\\band\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString escaped = BibTeXEscape(OneLineTitle(name));
    return escaped.count(QLatin1Char(',')) > 2 || escaped.contains(andWord)
               ? QLatin1Char('{') + escaped + QLatin1Char('}')
               : escaped;
}

QString BibTeXFileField(const QString& path)
{
    const QString plain = printable(path, QString());
    // How far the path's own braces go below the value's level, and where they end.
    int depth = 0;
    int lowest = 0;
    for (QChar c : plain) {
        if (c == QLatin1Char('{')) ++depth;
        if (c == QLatin1Char('}')) lowest = std::min(lowest, --depth);
    }
    const bool escapeBraces = lowest < 0 || depth != 0;
    QString escaped;
    escaped.reserve(plain.size() + 8);
    for (QChar c : plain) {
        const bool brace = c == QLatin1Char('{') || c == QLatin1Char('}');
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char(';') ||
            (brace && escapeBraces))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    if (!escapeBraces) return QLatin1Char(':') + escaped + QLatin1String(":PDF");
    const int before = -lowest;
    const int after = before + depth;
    QString field =
        QString(QStringLiteral("\\{")).repeated(before) + QLatin1Char(':') + escaped + QLatin1String(":PDF");
    if (after > 0) field += QLatin1Char(':') + QString(QStringLiteral("\\}")).repeated(after);
    return field;
}

QString BibTeXText(const QList<ReferenceEntry>& entries)
{
    QString text;
    for (const ReferenceEntry& e : entries) {
        const ArticleMetadata& a = e.article;
        QStringList fields;
        const auto known = [&fields](const char* name, const QString& value) {
            if (!value.isEmpty())
                fields << QStringLiteral("  %1 = {%2}")
                              .arg(QLatin1String(name), BibTeXEscape(OneLineTitle(value)));
        };
        QStringList names;
        for (const QString& author : a.authors)
            if (const QString name = BibTeXName(author); !name.isEmpty()) names << name;
        if (!names.isEmpty())
            fields << QStringLiteral("  author = {%1}").arg(names.join(QLatin1String(" and ")));
        fields << QStringLiteral("  title = {%1}").arg(BibTeXEscape(OneLineTitle(e.title)));
        known("journal", a.journal);
        if (a.year > 0) fields << QStringLiteral("  year = {%1}").arg(a.year);
        known("volume", a.volume);
        known("number", a.issue);
        if (!a.firstPage.isEmpty())
            known("pages",
                  a.lastPage.isEmpty() ? a.firstPage : a.firstPage + QLatin1String("--") + a.lastPage);
        known("issn", a.issn);
        known("publisher", a.publisher);
        if (!e.doi.isEmpty()) fields << QStringLiteral("  doi = {%1}").arg(rawValue(e.doi));
        fields << QStringLiteral("  url = {%1}").arg(rawValue(e.address));
        if (e.downloaded.isValid())
            fields << QStringLiteral("  urldate = {%1}").arg(e.downloaded.toString(Qt::ISODate));
        fields << QStringLiteral("  file = {%1}").arg(BibTeXFileField(e.filePath));
        const bool article = !names.isEmpty() && !OneLineTitle(a.journal).isEmpty() && a.year > 0;
        text += QStringLiteral("@%1{%2,\n")
                    .arg(article ? QLatin1String("article") : QLatin1String("misc"),
                         BibTeXKey(e.doi, e.address)) +
                fields.join(QLatin1String(",\n")) + QLatin1String("\n}\n\n");
    }
    return text;
}

} // namespace Lunovex
