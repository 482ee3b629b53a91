#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Lunovex {

// Reading the references a user already has (a .bib from JabRef, an .ris from EndNote, CSL-JSON
// from pandoc or Zotero, a text of DOIs and addresses), to fetch their PDFs. The files come from
// elsewhere: each reader is bounded (the file's size, the nesting of braces and brackets, the count
// of references, a title's length) and says in words where a file is damaged instead of guessing.

// No reference file a person keeps is larger; a larger file is refused before it is read.
inline constexpr qint64 kLargestReferenceFile = 32 * 1024 * 1024;
// More references than this in one file are not taken (the reading says so).
inline constexpr int kMostReferences = 20000;
// Braces or brackets nested deeper than this are damage, not a reference.
inline constexpr int kDeepestNesting = 64;

// One reference as a file states it: each part may be empty.
struct ReadReference
{
    QString title;   // on one line, TeX's markup undone
    QString doi;     // bare, as PlainDoi takes it
    QString address; // a web address it names (url, UR, URL), as written
    friend bool operator==(const ReadReference&, const ReadReference&) = default;
};

struct ReferenceReading
{
    QList<ReadReference> references;
    // Why the file cannot be taken, in words, with the line where it went wrong; empty when it was
    // read. A damaged file gives no references: what the user fixes is read whole again.
    QString error;
    // The file held more than kMostReferences; only the first were taken.
    bool cut = false;
};

enum class ReferenceSource { BibTeX, Ris, CslJson, PlainText };

// A reference file's text: its byte-order mark read and dropped (UTF-8, UTF-16), else the encoding
// JabRef names in it ("% Encoding: ISO8859_1"), else UTF-8, else GB18030 as Chinese reference
// managers write it.
QString ReferenceFileText(const QByteArray& data);

// Which reader takes a file: by its extension (.bib, .bibtex; .ris; .json, .csljson), else by what
// its text begins with ("@" BibTeX, "TY  - " RIS, "[" or "{" CSL-JSON), else plain text.
ReferenceSource ReferenceSourceOf(const QString& fileName, const QString& text);

// BibTeX as JabRef, Zotero and BibDesk write it: entries "@type{key, field = value, ...}" (or in
// parentheses), values in braces, in quotes, numbers or names joined by "#"; an @string's name stands
// for its value, @comment and @preamble are passed over. title, doi and url are taken; TeX's braces
// and escapes come out of the title, its accents sit on their letters ("Caf\'{e}" is "Café"). An
// entry that never closes, or a value nested too deep, is damage (with its line).
ReferenceReading ReadBibTeX(const QString& text);

// RIS as EndNote, Zotero and the publishers write it ("TY  - JOUR" ... "ER  - "), with CR LF or LF
// line ends: TI or T1 the title, DO the DOI, UR the address. A file without a single "TY" is no RIS.
ReferenceReading ReadRis(const QString& text);

// CSL-JSON: an array of items (or one item) with title, DOI and URL.
ReferenceReading ReadCslJson(const QString& text);

// A text of DOIs and addresses in any of their usual forms, one or many a line, among other words:
// "10.…", "doi:10.…", "https://doi.org/10.…", "DOI: 10.…", upper case, with the punctuation of a
// sentence or a bracket after them; web addresses whole (their DOI read from the address, percent-
// encoding and all). Each DOI once, in the order of the text.
ReferenceReading ReadReferenceText(const QString& text);

// The references of the file at path, read as ReadReferenceFile reads them. The file is opened once
// and what was opened is checked: a folder, or no regular file (a device, a pipe: reading either would
// never end, and a pipe put in a file's place after a look at it would hold the window), is refused in
// words, as is a missing file, one that cannot be opened, or one over kLargestReferenceFile.
ReferenceReading ReadReferenceFileAt(const QString& path);

// A file's references by the reader its name and text call for; the file's size is checked first, a
// file that is no text (a PDF, a NUL in its first bytes) is refused, and an empty file is said to be one. Whichever the reader, a reference without a DOI whose address is
// a DOI's ("https://doi.org/10.…") has that DOI.
ReferenceReading ReadReferenceFile(const QString& fileName, const QByteArray& data);
// What a file larger than kLargestReferenceFile reads as: nothing, and why.
ReferenceReading TooLargeReferenceFile();

// A title as two titles of one article are compared: letter case folded, in Unicode's composed form
// (NFC: an accent written apart from its letter is the same text), and every space and every
// punctuation mark left out (full-width ones too: "，", "：", "《》"); nothing else is changed.
QString TitleMatchKey(const QString& title);
// Two titles name one article: their keys are equal and not empty.
bool SameTitle(const QString& a, const QString& b);

} // namespace Lunovex
