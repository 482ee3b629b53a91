#pragma once

#include "store/ArticleMetadata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace Lunovex {

enum class ReferenceFormat { Ris, BibTeX, CslJson };
// Every format the exports write, and its name as the save dialog's filter gives it.
inline constexpr ReferenceFormat kReferenceFormats[] = {ReferenceFormat::Ris, ReferenceFormat::BibTeX,
                                                        ReferenceFormat::CslJson};
QString ReferenceFormatName(ReferenceFormat format);

// One downloaded article as a reference manager takes it in.
struct ReferenceEntry
{
    QString title;
    QString doi;      // empty when the article has none
    QString address;  // the article's web address
    QString filePath; // the PDF, an absolute path
    QDate downloaded;
    ArticleMetadata article; // what its PDF says (its title and DOI are not read here)
};

// Characters no reference file may hold (XML, which the readers turn them into, cannot): control
// characters, noncharacters (U+FDD0–U+FDEF, U+xFFFE, U+xFFFF) and halves of a surrogate pair.
bool IsUnprintableCharacter(char32_t c);

// A title on one line: the format controls go (WithoutFormatControls), each line break, with the
// spaces and tabs around it, becomes one space, any other unprintable character a space too, and
// spaces at the ends go. Both formats hold every text value on one line.
QString OneLineTitle(const QString& title);

// A web address as a reference file holds it, on one line: every character no address holds as it is
// percent-encoded (in UTF-8): controls, spaces, format controls and joiners, noncharacters, and the
// ASCII an address leaves out ("\"<>\\^`{|}"); "%" and everything else, Chinese included, as it is.
// So no brace, backslash or "^" of an address can make TeX markup in BibTeX.
QString ReferenceAddress(const QString& address);

// RIS, one record per entry: TY JOUR, TI, AU (one per author), PY and DA (the year, and the day of
// publication as YYYY/MM/DD/), JO and T2 (the journal), VL, IS, SP, EP, SN, PB where known, DO (only
// with a DOI, and one PlainDoi takes), UR, L1 (the PDF as a file:// address), Y2 (the download date),
// ER; CR LF line ends, a blank line between records. Every value is one line (OneLineTitle).
QString RisText(const QList<ReferenceEntry>& entries);

// A text as it goes between the braces of a BibTeX value that (La)TeX reads: its special characters
// written as the commands that stand for them ("&" as "\&", "{" as "{\textbraceleft}", "\" as
// "{\textbackslash}", ...), so that braces stay balanced and nothing is taken for markup; everything
// else, Chinese included, as it is.
QString BibTeXEscape(const QString& text);

// The key of an article's entry, the same in every export: from its DOI (letter case aside,
// "doi_10.5555_mv.001"), else from the article's address ("url_" and twelve hex digits of a hash).
// Characters a key cannot hold become "_"; a short hash then keeps two DOIs apart. Within one export
// an entry whose key an earlier one has is numbered ("_2", "_3", ...).
QString BibTeXKey(const QString& doi, const QString& fallback);
// The keys of an export's entries in order (BibTeXKey), numbered where an earlier entry has one.
QStringList ReferenceKeys(const QList<ReferenceEntry>& entries);

// An author as BibTeX takes one name: "and" between two names or more than two commas would
// be read as several names or refused, so such a name is kept whole in braces.
QString BibTeXName(const QString& name);

// A path in JabRef's file field (":<path>:PDF", which Zotero and Mendeley read too): "\", ":" and
// ";" (which would end the path, or start another file) escaped with "\", and "^" (TeX's "^^5c" is
// a backslash). Braces that do not pair
// up are escaped too, and balanced for a BibTeX reader that counts them by as many escaped ones in
// the empty description before the path and a fourth part after the type, which JabRef ignores.
QString BibTeXFileField(const QString& path);

// BibTeX, one entry per article: @article when its authors, journal and year are known (what a
// style needs of an article), else @misc; author ("A and B"), title, journal, year, volume, number,
// pages, issn, publisher where known, doi (only with a DOI PlainDoi takes), url (ReferenceAddress),
// urldate, and file. No value can make a TeX command: texts are escaped (BibTeXEscape), the DOI holds
// no backslash, brace or "^^", the address none either, and the file field escapes them.
// Keys are unique within the export.
QString BibTeXText(const QList<ReferenceEntry>& entries);

} // namespace Lunovex
