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

// A term as an FTS5 string: between double quotes, a quote inside doubled, so that nothing typed is
// read as the index's own syntax (AND, NEAR, a column name, a star).
QString quoted(const QString& term)
{
    QString inner = term;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

QString IndexedText(const QString& text)
{
    QString plain = text;
    for (QChar& c : plain)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return plain;
}

QStringList QueryTerms(const QString& text)
{
    QStringList terms;
    QString current;
    bool inQuotes = false;
    const auto flush = [&] {
        const QString term = current.simplified();
        if (!term.isEmpty()) terms.append(term);
        current.clear();
    };
    for (const QChar c : IndexedText(text)) {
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
    query.pieces = pieces.join(QLatin1String(" AND "));
    return query;
}

QString SnippetAround(const QString& body, const QStringList& terms, int context)
{
    qsizetype at = -1;
    qsizetype length = 0;
    for (const QString& term : terms) {
        const qsizetype found = body.indexOf(term, 0, Qt::CaseInsensitive);
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            length = term.size();
        }
    }
    if (at < 0) return {};
    const qsizetype from = std::max<qsizetype>(0, at - context);
    const qsizetype to = std::min(body.size(), at + length + context);
    QString snippet = body.mid(from, to - from);
    for (const QString& term : terms) {
        for (qsizetype i = snippet.indexOf(term, 0, Qt::CaseInsensitive); i >= 0;
             i = snippet.indexOf(term, i + term.size() + 2, Qt::CaseInsensitive)) {
            snippet.insert(i + term.size(), kFoundEnd);
            snippet.insert(i, kFoundStart);
        }
    }
    snippet = snippet.simplified();
    if (from > 0) snippet.prepend(QChar(0x2026));
    if (to < body.size()) snippet.append(QChar(0x2026));
    return snippet;
}

} // namespace Lunovex
