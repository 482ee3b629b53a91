#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace Lunovex {

// What a fetched article's PDF says of it (its XMP packet, else its information dictionary): what a
// reference manager needs beyond the title and the addresses. Every field may be unknown (empty, 0).
struct ArticleMetadata
{
    QStringList authors; // in the order the PDF gives them
    QString title;
    QString journal;
    QString volume;
    QString issue;
    QString firstPage;
    QString lastPage;
    int year = 0;
    QDate date; // the day of publication, when the PDF names one
    QString doi;
    QString issn;
    QString publisher;
    int pageCount = 0;

    bool operator==(const ArticleMetadata&) const = default;
};

} // namespace Lunovex
