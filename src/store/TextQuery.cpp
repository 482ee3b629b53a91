#include "store/TextQuery.h"

#include <algorithm>

namespace Lunovex {

namespace {

bool isSpacelessLetter(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF)       // kana
           || (c >= 0x3400 && c <= 0x4DBF)    // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF)    // CJK unified ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)    // Hangul syllables
           || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
           || (c >= 0x20000 && c <= 0x3FFFF); // the supplementary ideographs
}

// Written without spaces between words, as Chinese and Japanese are (not Korean, which sets them):
// a space or a line break between two such characters is layout, not a word's end.
bool joinsWithoutSpace(char32_t c)
{
    const bool hangul = c >= 0xAC00 && c <= 0xD7AF;
    return (isSpacelessLetter(c) && !hangul) || (c >= 0x3001 && c <= 0x303F) // CJK punctuation
           || (c >= 0xFF01 && c <= 0xFF65);                                  // full-width punctuation
}

// A term as an FTS5 string: between double quotes, a quote inside doubled, so that nothing typed is
// read as the index's own syntax (AND, NEAR, a column name, a star).
QString quoted(const QString& term)
{
    QString inner = term;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Chinese and Japanese punctuation, full-width as it is written: not made ASCII with the letters.
// The full-width double quote is not kept (typed, it quotes a phrase as the ordinary one does), nor
// are the half-width forms (U+FF61 on), whose compatibility form is the full-width punctuation.
bool isFullWidthPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0xFF01 || (u >= 0xFF03 && u <= 0xFF0F) || (u >= 0xFF1A && u <= 0xFF20) ||
           (u >= 0xFF3B && u <= 0xFF40) || (u >= 0xFF5B && u <= 0xFF60);
}

// Text as it is read and typed alike: no control characters but the line break and the tab, in its
// compatibility form but for full-width punctuation (a snippet of Chinese keeps its "，" and "（").
QString PlainText(const QString& text)
{
    QString plain = text;
    bool fullWidth = false;
    for (QChar& c : plain) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
        fullWidth = fullWidth || isFullWidthPunctuation(c);
    }
    if (!fullWidth) return plain.normalized(QString::NormalizationForm_KC);
    QString kept;
    kept.reserve(plain.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i <= plain.size(); ++i) {
        if (i < plain.size() && !isFullWidthPunctuation(plain.at(i))) continue;
        kept += plain.mid(from, i - from).normalized(QString::NormalizationForm_KC);
        if (i < plain.size()) kept += plain.at(i);
        from = i + 1;
    }
    return kept;
}

// Spaces between two characters that join without them go; any other space stays as it is.
QString WithoutLayoutSpaces(const QString& plain)
{
    const QList<uint> code = plain.toUcs4();
    if (std::none_of(code.cbegin(), code.cend(), joinsWithoutSpace)) return plain;
    QList<uint> joined;
    joined.reserve(code.size());
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (QChar::isSpace(code[i]) && !joined.isEmpty() && joinsWithoutSpace(joined.last())) {
            qsizetype end = i;
            while (end < code.size() && QChar::isSpace(code[end]))
                ++end;
            if (end < code.size() && joinsWithoutSpace(code[end])) {
                i = end - 1;
                continue;
            }
        }
        joined.append(code[i]);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(joined.constData()), joined.size());
}

} // namespace

QString IndexedText(const QString& text)
{
    return WithoutLayoutSpaces(PlainText(text));
}

QStringList QueryTerms(const QString& text)
{
    QStringList terms;
    QString current;
    bool inQuotes = false;
    // A phrase in quotes is taken as the index takes text: a space typed between two Chinese
    // characters inside it ("供 应链") is no part of it, as none is on the page.
    const auto flush = [&] {
        const QString term = (inQuotes ? WithoutLayoutSpaces(current) : current).simplified();
        if (!term.isEmpty()) terms.append(term);
        current.clear();
    };
    // What is typed is taken as the index takes text, but for the spaces between Chinese words outside
    // quotes: there they part the terms.
    for (const QChar c : PlainText(text)) {
        if (c == QLatin1Char('"')) {
            flush();
            inQuotes = !inQuotes;
        } else if (c.isSpace() && !inQuotes) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return terms;
}

bool IsSpacelessScript(const QString& term)
{
    for (const char32_t c : term.toUcs4())
        if (isSpacelessLetter(c)) return true;
    return false;
}

TextQuery TextQueryOf(const QString& text)
{
    TextQuery query;
    QStringList words;
    QStringList pieces;
    for (const QString& term : QueryTerms(text)) {
        if (!IsSpacelessScript(term)) {
            // A term of nothing but punctuation finds nothing in a word index: it is left out.
            if (std::any_of(term.cbegin(), term.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                words.append(quoted(term));
            else
                continue;
        } else if (term.toUcs4().size() >= 3) {
            pieces.append(quoted(term));
        } else {
            query.short_.append(term);
        }
        query.terms.append(term);
    }
    query.words = words.join(QLatin1String(" AND "));
    if (words.size() >= 2) {
        for (const QString& term : std::as_const(query.terms))
            if (!IsSpacelessScript(term)) query.together.append(term);
        query.phrase = quoted(query.together.join(QLatin1Char(' ')));
    }
    query.pieces = pieces.join(QLatin1String(" AND "));
    return query;
}

QRegularExpression TogetherPattern(const QStringList& words)
{
    // Between two words of the index stands anything but a letter or a digit.
    static const QString between = QStringLiteral("[^\\p{L}\\p{N}]+");
    static const QRegularExpression apart(between);
    QStringList parts;
    for (const QString& word : words)
        for (const QString& piece : word.split(apart, Qt::SkipEmptyParts))
            parts.append(QRegularExpression::escape(piece));
    if (parts.isEmpty()) return {};
    // Whole words, as the index found them: not the end of one word and the start of another.
    return QRegularExpression(
        QStringLiteral("(?<![\\p{L}\\p{N}])") + parts.join(between) + QStringLiteral("(?![\\p{L}\\p{N}])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

QString SnippetAround(const QString& body, const QStringList& terms, const QRegularExpression& together,
                      int before, int after)
{
    // Where the snippet is cut: around the words together, else around the first term on the page.
    const bool byPhrase = !together.pattern().isEmpty() && together.isValid();
    qsizetype at = -1;
    qsizetype end = -1;
    if (byPhrase) {
        const QRegularExpressionMatch found = together.match(body);
        if (found.hasMatch()) {
            at = found.capturedStart();
            end = found.capturedEnd();
        }
    }
    const bool phraseFound = at >= 0;
    if (!phraseFound) {
        for (const QString& term : terms) {
            const qsizetype found = body.indexOf(term, 0, Qt::CaseInsensitive);
            if (found >= 0 && (at < 0 || found < at)) {
                at = found;
                end = found + term.size();
            }
        }
    }
    if (at < 0) return {};
    // Cut between whole characters: not inside one written in two UTF-16 units (half of one is no
    // text, and no pattern reads the snippet then), nor between a letter and its accent.
    const auto inside = [&body](qsizetype i) {
        return i > 0 && i < body.size() && (body.at(i).isLowSurrogate() || body.at(i).isMark());
    };
    qsizetype from = std::max<qsizetype>(0, at - before);
    qsizetype to = std::min(body.size(), end + after);
    while (inside(from))
        --from;
    while (inside(to))
        ++to;
    QString snippet = body.mid(from, to - from);

    // What is marked: every place the phrase stands, or every place of each term, one mark where they
    // overlap.
    QList<std::pair<qsizetype, qsizetype>> spans;
    if (phraseFound) {
        for (auto it = together.globalMatch(snippet); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            spans.append({m.capturedStart(), m.capturedEnd()});
        }
    } else {
        for (const QString& term : terms)
            for (qsizetype i = snippet.indexOf(term, 0, Qt::CaseInsensitive); i >= 0 && !term.isEmpty();
                 i = snippet.indexOf(term, i + term.size(), Qt::CaseInsensitive))
                spans.append({i, i + term.size()});
    }
    std::sort(spans.begin(), spans.end());
    QList<std::pair<qsizetype, qsizetype>> merged;
    for (const auto& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    for (auto span = merged.crbegin(); span != merged.crend(); ++span) {
        snippet.insert(span->second, kFoundEnd);
        snippet.insert(span->first, kFoundStart);
    }
    snippet = snippet.simplified();
    if (from > 0) snippet.prepend(QChar(0x2026));
    if (to < body.size()) snippet.append(QChar(0x2026));
    return snippet;
}

} // namespace Lunovex
