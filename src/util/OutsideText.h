#pragma once

#include <QString>

namespace Lunovex {

// The one rule for the invisible format characters in text that came from outside (a page, a PDF,
// a server): they go, wherever such text comes in (a harvested title, what a PDF says of its
// article, a file name made of a title), before anything shows, keeps or writes it.
//
// Gone are the characters Unicode classes as formatting (category Cf): the bidirectional marks,
// embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069), which
// reorder what a list shows and hide what a name is; the zero-width space and word joiner, the
// invisible operators, the byte order mark, the soft hyphen, the interlinear annotation marks, the
// tag characters and the rest. Two kinds stay, as they belong to the text:
// - the zero-width non-joiner and joiner (U+200C, U+200D) between two letters, marks, numbers or
//   symbols, where Persian, the Indic scripts and emoji sequences need them; anywhere else (at an
//   end, beside a space or another control) they go too;
// - the signs that stand before a number in Arabic, Syriac and Kaithi text (U+0600–U+0605, U+06DD,
//   U+070F, U+0890, U+0891, U+08E2, U+110BD, U+110CD), which are shown and move nothing.
// Everything else, control characters and line breaks included, is left to the rule of the place
// the text goes (a title's one line, a file's name, a DOI).
QString WithoutFormatControls(const QString& text);

// Whether a character is one WithoutFormatControls takes out wherever it stands (the joiners, which
// it keeps between letters, are not).
bool IsFormatControl(char32_t c);

} // namespace Lunovex
