#pragma once

#include "util/ReferenceFormats.h"

#include <QJsonObject>

namespace Lunovex {

// CSL-JSON, the references Zotero, Mendeley and pandoc exchange (and any citation style formats):
// one object per article in an array, in UTF-8.

// An author as CSL names one: "Family, Given" as family and given; a name with Chinese, Japanese or
// Korean in it, or one that names its parts otherwise ("Ann Müller", more than one comma), whole as a
// literal, which a style shows as it is.
QJsonObject CslName(const QString& name);

// The entries as a CSL-JSON array: id (the BibTeX key, so both exports name an article alike), type
// (article-journal with a journal, else article), title, author, container-title, issued (the year,
// with the month and day when known, as date-parts), volume, issue, page ("123-145"), ISSN,
// publisher, DOI (only one PlainDoi takes), URL (ReferenceAddress) and accessed (the download date).
// Every text is one line (OneLineTitle).
QString CslJsonText(const QList<ReferenceEntry>& entries);

} // namespace Lunovex
