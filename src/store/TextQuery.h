#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Lunovex {

// What a researcher typed into the library's filter, as the page index is asked it: every word, and
// every phrase in double quotes, must be on the page. Latin words go to the index of words (letter
// case and accents aside); a term with Chinese, Japanese or Korean in it, written without spaces, to
// the index of three-character pieces, and one of fewer than three characters is looked for as it is.
//
// Two Latin words or more are looked for first where they stand together, in the order typed (a
// phrase copied from a page without its quotes is found on that page, not on an earlier one that
// holds its words apart), then wherever a page holds them all.
struct TextQuery
{
    QString words;        // for the word index, each term quoted ("a" AND "b c"); empty when none
    QString phrase;       // for the word index, the Latin terms as one phrase ("a b c"); empty unless two
    QStringList together; // those terms, in order, when phrase is set
    QString pieces;       // for the three-character index, each term quoted, as words
    QStringList short_;   // CJK terms too short for the pieces, looked for as they are
    QStringList terms;    // every term as typed, for showing where it was found

    bool isEmpty() const { return words.isEmpty() && pieces.isEmpty() && short_.isEmpty(); }
};

// A page's text as the index keeps it, and what is typed as it is looked for (but for the last rule:
// typed spaces part Chinese terms, unless they stand inside a phrase in quotes):
// - every control character but the line break and the tab is a space (the PDF's format controls went
//   as its text was read): a NUL, which would end the text for the index, and the marks below, which
//   only a snippet may set, then come from nowhere;
// - in its compatibility form (NFKC): a ligature is its letters ("ﬁ" is "fi"), a full-width letter or
//   digit its ordinary one, so that what is typed finds what a PDF's fonts drew (full-width
//   punctuation, as Chinese is written, stays as it is);
// - Chinese and Japanese without the spaces and line breaks a PDF's layout puts between their
//   characters: a line that breaks inside a word, or letter-spaced type, does not split it.
QString IndexedText(const QString& text);

// The terms of text (IndexedText): runs of non-space characters, and what stands between two double quotes
// (an unclosed quote runs to the end).
QStringList QueryTerms(const QString& text);
// Whether a term is written in a script that sets no spaces between its words.
bool IsSpacelessScript(const QString& term);
TextQuery TextQueryOf(const QString& text);

// Where words stand together as a phrase finds them: whole words, in order, with nothing but spaces and
// punctuation between them, letter case aside.
QRegularExpression TogetherPattern(const QStringList& words);

// The marks a snippet puts around each word it found.
inline constexpr QChar kFoundStart = QChar(0x0001);
inline constexpr QChar kFoundEnd = QChar(0x0002);

// A snippet of body around the first place where the words of together (TogetherPattern) stand,
// marked as one; else around the first of terms it holds as they are written (letter case aside),
// each term marked; empty when it holds none so. A few characters come before the words, more after:
// a narrow column shows its start, the words then in sight.
QString SnippetAround(const QString& body, const QStringList& terms, const QRegularExpression& together = {},
                      int before = 12, int after = 80);

} // namespace Lunovex
