#pragma once

#include <QString>
#include <QStringList>

namespace Lunovex {

// What a researcher typed into the library's filter, as the page index is asked it: every word, and
// every phrase in double quotes, must be on the page. Latin words go to the index of words (letter
// case and accents aside); a term with Chinese, Japanese or Korean in it, written without spaces, to
// the index of three-character pieces, and one of fewer than three characters is looked for as it is.
struct TextQuery
{
    QString words;      // for the word index, each term quoted ("a" AND "b c"); empty when none
    QString pieces;     // for the three-character index, the same way
    QStringList short_; // CJK terms too short for the pieces, looked for as they are
    QStringList terms;  // every term as typed, for showing where it was found

    bool isEmpty() const { return words.isEmpty() && pieces.isEmpty() && short_.isEmpty(); }
};

// A page's text as the index keeps it, and what is typed as it is looked for: every control
// character but the line break and the tab is a space (the PDF's format controls went as its text was
// read). A NUL, which would end the text for the index, and the marks below, which only a snippet may
// set, then come from nowhere.
QString IndexedText(const QString& text);

// The terms of text (IndexedText): runs of non-space characters, and what stands between two double quotes
// (an unclosed quote runs to the end).
QStringList QueryTerms(const QString& text);
// Whether a term is written in a script that sets no spaces between its words.
bool IsSpacelessScript(const QString& term);
TextQuery TextQueryOf(const QString& text);

// The marks a snippet puts around each word it found.
inline constexpr QChar kFoundStart = QChar(0x0001);
inline constexpr QChar kFoundEnd = QChar(0x0002);

// A snippet of body around the first of terms it holds as they are written (letter case aside), each
// term marked; empty when it holds none so.
QString SnippetAround(const QString& body, const QStringList& terms, int context = 40);

} // namespace Lunovex
