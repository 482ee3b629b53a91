#pragma once

#include <QString>
#include <QStringList>

namespace Lunovex {

// The DOI an article's address names: the publisher's addresses read "/doi/<kind>/<DOI>" (kind is
// full, abs, pdf, epdf, ...) or "/doi/<DOI>", with the DOI running to the query or fragment; a DOI
// begins "10.". It comes back percent-decoded, without trailing slashes or spaces at its ends; empty
// when the address names none, or when what it names is no DOI (PlainDoi).
QString DoiFromAddress(const QString& address);

// A DOI as a document states it ("10.1080/x", "doi:10.1080/x", "https://doi.org/10.1080/x"), bare,
// without spaces at its ends; empty unless it begins "10." with a "/" after the prefix and is at most
// 1,000 characters without control, format, line or paragraph separator or other unprintable
// characters (no DOI holds one; a line separator would break it in two for a reader that splits lines),
// and without a backslash, a brace or "^^" (no DOI given out holds them; in a reference they would be
// TeX's markup).
QString PlainDoi(const QString& text);

// The first DOI a page's text states ("doi:10.1080/x", "https://doi.org/10.1080/x", "DOI 10.1080/x"):
// "10.", four to nine digits, "/" and the printable ASCII that follows up to a space, a quote or an
// angle bracket,
// without the punctuation that ends a sentence or closes a bracket around it; PlainDoi holds it.
// Empty when the text states none.
QString DoiInText(const QString& text);
// Every DOI a text states, as DoiInText finds the first, in the order of the text (at most most).
QStringList DoisInText(const QString& text, int most);

// The article's own DOI on its first page, where the page leaves no doubt: the one DOI it states, or
// the one DOI that stands on a line of its own kind ("DOI: 10.…", "https://doi.org/10.…": a header or
// footer). A DOI the page marks as another article's (a correction, erratum, retraction, comment or
// reply names the article it is about: "Correction to: … doi:10.…") is never it. Empty otherwise.
QString OwnDoiOnFirstPage(const QString& text);

} // namespace Lunovex
