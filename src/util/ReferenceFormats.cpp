/*
 * Turns downloaded-article entries into RIS and BibTeX text for reference managers. Every text
 * value passes through OneLineTitle, which removes format controls and turns breaks and
 * unprintable characters into spaces. Addresses go through ReferenceAddress, which percent-encodes
 * them. In BibTeX, values also go through BibTeXEscape or BibTeXFileField, so none can form TeX
 * markup. BibTeXText takes its keys from ReferenceKeys, which calls BibTeXKey for each entry and
 * numbers repeats, so a key can depend on the entries before it in the list.
 */
#include "util/ReferenceFormats.h"

#include "util/Doi.h"
#include "util/OutsideText.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace Lunovex {

namespace {

// The first digits hex digits of the SHA-1 of the text's UTF-8 bytes; SHA-1 has only 40, so asking
// for more still gives 40.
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
        // A high surrogate followed by a low one is read as one code point; a lone half keeps its
        // own value, which IsUnprintableCharacter refuses, so it is replaced.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (IsUnprintableCharacter(code))
            out += replacement;
        else
            out += pair ? text.mid(i, 2) : QString(text[i]);
        // Skips the low half already copied or replaced with its pair.
        if (pair) ++i;
    }
    return out;
}

// The DOI a reference may hold: one that is one (PlainDoi refuses what no DOI holds, a backslash,
// braces and TeX's "^^" among them), else none: a record kept before that rule may hold another.
QString writableDoi(const QString& doi)
{
    return PlainDoi(doi) == doi ? doi : QString();
}

} // namespace

bool IsUnprintableCharacter(char32_t c)
{
    // Below 0x20 includes tab, CR and LF, so callers that keep line structure must handle breaks
    // first. 0x7f–0x9f is DEL and the C1 controls. The mask test catches the last two code points
    // of every plane, e.g. 0xFFFE, 0x1FFFF and 0x10FFFE.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe ||
           (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
}

QString OneLineTitle(const QString& title)
{
    // A run of breaks together with the spaces and tabs around it becomes one space: "a
    // \r\n\r\n\tb" gives "a b".
    static const QRegularExpression lineBreaks(QStringLiteral("[ \\t]*[\\r\\n\\x{2028}\\x{2029}]+[ \\t]*"));
    QString line = WithoutFormatControls(title);
    line.replace(lineBreaks, QStringLiteral(" "));
    // Runs after the break rule, so remaining tabs become spaces here; trimming comes last so that
    // spaces made at either end also go.
    return printable(line, QStringLiteral(" ")).trimmed();
}

QString ReferenceAddress(const QString& address)
{
    // The ASCII characters an address never holds literally; a brace or backslash left as it is
    // could open TeX markup in BibTeX.
    static const QString notInAnAddress = QStringLiteral("\"<>\\^`{|}");
    const QString trimmed = address.trimmed();
    QString written;
    written.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const bool pair =
            trimmed[i].isHighSurrogate() && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate();
        const QString character = trimmed.mid(i, pair ? 2 : 1);
        if (pair) ++i;
        const char32_t code =
            pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        // Such a half cannot be encoded as UTF-8 on its own, so it is dropped rather than written.
        if (code >= 0xd800 && code <= 0xdfff) continue; // half of a pair: no character at all
        const QChar::Category category = QChar::category(code);
        // Zero-width joiners (U+200C, U+200D) and Unicode spaces are encoded too, e.g. the
        // ideographic space U+3000 becomes "%E3%80%80" and a plain space "%20".
        const bool encode = code <= 0x20 || notInAnAddress.contains(character) ||
                            IsUnprintableCharacter(code) || IsFormatControl(code) || code == 0x200C ||
                            code == 0x200D || category == QChar::Separator_Space ||
                            category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (!encode) {
            written += character;
            continue;
        }
        // Each UTF-8 byte becomes "%" and two upper-case hex digits; rightJustified pads small
        // bytes, so a line feed becomes "%0A", not "%A".
        for (const char byte : character.toUtf8())
            written += QLatin1Char('%') +
                       QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return written;
}

QString ReferenceFormatName(ReferenceFormat format)
{
    switch (format) {
    case ReferenceFormat::Ris:
        return QStringLiteral("RIS");
    case ReferenceFormat::BibTeX:
        return QStringLiteral("BibTeX");
    case ReferenceFormat::CslJson:
        return QStringLiteral("CSL-JSON");
    }
    // A value outside the enum gets an empty name.
    return {};
}

QString RisText(const QList<ReferenceEntry>& entries)
{
    QString text;
    // Every value is one line, whatever came in: a line break in one would end its tag there and
    // make the rest of it a tag of its own, an ER among them.
    const auto tag = [&text](const char* name, const QString& value) {
        // TY, TI, UR, L1 and ER go through tag directly and are written even when empty, e.g. "UR
        // - " for an entry with no address.
        text += QLatin1String(name) + QLatin1String("  - ") + OneLineTitle(value) + QLatin1String("\r\n");
    };
    const auto known = [&tag](const char* name, const QString& value) {
        // The emptiness test runs after OneLineTitle, so an author of only spaces or control
        // characters writes no AU line.
        if (!OneLineTitle(value).isEmpty()) tag(name, value);
    };
    for (const ReferenceEntry& e : entries) {
        const ArticleMetadata& a = e.article;
        tag("TY", QStringLiteral("JOUR"));
        tag("TI", e.title);
        for (const QString& author : a.authors)
            known("AU", author);
        if (a.year > 0) tag("PY", QString::number(a.year));
        // A full date with a trailing slash; with only a year, the month and day stay empty: 2021
        // gives "2021///".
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
        // A DOI that PlainDoi would change is left out entirely, not written in its changed form.
        known("DO", writableDoi(e.doi));
        tag("UR", ReferenceAddress(e.address));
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
    // The text is made printable first, so an unprintable character becomes a space before any
    // escaping.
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
            // A circumflex accent over an empty group prints a bare "^".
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
    // Without a DOI the key is a hash of the fallback, the article's address in ReferenceKeys, so
    // one address always gives one key.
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
    // Escaping first means the braces added below are the only unescaped ones. The word test needs
    // word boundaries: "Smith and Jones" is braced, "Anderson" is not.
    const QString escaped = BibTeXEscape(OneLineTitle(name));
    return escaped.count(QLatin1Char(',')) > 2 || escaped.contains(andWord)
               ? QLatin1Char('{') + escaped + QLatin1Char('}')
               : escaped;
}

QString BibTeXFileField(const QString& path)
{
    // Unprintable characters are dropped from a path, not spaced.
    const QString plain = printable(path, QString());
    // How far the path's own braces go below the value's level, and where they end.
    int depth = 0;
    int lowest = 0;
    for (QChar c : plain) {
        if (c == QLatin1Char('{')) ++depth;
        // lowest records how far a "}" takes depth below zero: "a}b{c" ends at depth 0 with lowest
        // -1.
        if (c == QLatin1Char('}')) lowest = std::min(lowest, --depth);
    }
    const bool escapeBraces = lowest < 0 || depth != 0;
    QString escaped;
    escaped.reserve(plain.size() + 8);
    for (QChar c : plain) {
        const bool brace = c == QLatin1Char('{') || c == QLatin1Char('}');
        // A "^" escaped too: TeX reads "^^5c" as a backslash, and JabRef takes "\^" for "^".
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char(';') ||
            c == QLatin1Char('^') || (brace && escapeBraces))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Balanced braces stay unescaped: "a{b}c" gives ":a{b}c:PDF".
    if (!escapeBraces) return QLatin1Char(':') + escaped + QLatin1String(":PDF");
    // For "a}b{c": before is 1 and after is 1, giving "\{:a\}b\{c:PDF:\}". A reader counting
    // braces, escaped or not, sees 1, 0, 1, 0 and ends balanced.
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
    // Keys are made for the whole list first, so index stays in step with entries.
    const QStringList keys = ReferenceKeys(entries);
    qsizetype index = 0;
    for (const ReferenceEntry& e : entries) {
        const ArticleMetadata& a = e.article;
        QStringList fields;
        const auto known = [&fields](const char* name, const QString& value) {
            // This test is on the raw value, unlike RIS's, which tests after OneLineTitle.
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
        if (const QString doi = writableDoi(e.doi); !doi.isEmpty())
            fields << QStringLiteral("  doi = {%1}").arg(doi);
        fields << QStringLiteral("  url = {%1}").arg(ReferenceAddress(e.address));
        if (e.downloaded.isValid())
            fields << QStringLiteral("  urldate = {%1}").arg(e.downloaded.toString(Qt::ISODate));
        fields << QStringLiteral("  file = {%1}").arg(BibTeXFileField(e.filePath));
        // The journal is tested after OneLineTitle, so a journal of only spaces gives @misc.
        const bool article = !names.isEmpty() && !OneLineTitle(a.journal).isEmpty() && a.year > 0;
        text += QStringLiteral("@%1{%2,\n")
                    .arg(article ? QLatin1String("article") : QLatin1String("misc"), keys.at(index++)) +
                fields.join(QLatin1String(",\n")) + QLatin1String("\n}\n\n");
    }
    return text;
}

QStringList ReferenceKeys(const QList<ReferenceEntry>& entries)
{
    QStringList keys;
    QSet<QString> taken; // in lower case: BibTeX compares keys so
    for (const ReferenceEntry& e : entries) {
        // Two entries of one key (two files of one address without a DOI) would be one to a reader,
        // or refused: the later ones are numbered.
        const QString key = BibTeXKey(e.doi, e.address);
        QString unique = key;
        // The numbered form is checked against taken as well. If an earlier entry already owns
        // "key_2", the next repeat becomes "key_3".
        for (int n = 2; taken.contains(unique.toLower()); ++n)
            unique = key + QLatin1Char('_') + QString::number(n);
        taken.insert(unique.toLower());
        keys << unique;
    }
    return keys;
}

} // namespace Lunovex
