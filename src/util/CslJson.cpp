/*
 * Turns reference entries into CSL-JSON text. CslName reads a single comma as the split between
 * family and given name unless the name holds CJK characters, and otherwise keeps the whole name
 * as a literal. CslJsonText builds one object per entry and writes a field only when its one-line
 * text is non-empty. Both dates go through dateParts.
 */
#include "util/CslJson.h"

#include "util/Doi.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Lunovex {

namespace {

// Han, kana, hangul and their punctuation and compatibility forms: a name written in them has no
// family and given part a comma could tell, and no initials.
bool isCjk(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

QJsonArray dateParts(int year, const QDate& day)
{
    QJsonArray parts{year};
    // Month and day are added only for a valid date in the same year: year 2021 with date
    // 2020-12-30 gives just 2021.
    if (day.isValid() && day.year() == year) {
        parts.append(day.month());
        parts.append(day.day());
    }
    return QJsonArray{parts};
}

} // namespace

QJsonObject CslName(const QString& name)
{
    // OneLineTitle, then simplified(), so runs of whitespace collapse before the comma test.
    const QString line = OneLineTitle(name).simplified();
    if (line.isEmpty()) return {};
    const QList<uint> points = line.toUcs4();
    const bool cjk = std::any_of(points.cbegin(), points.cend(), [](uint c) { return isCjk(c); });
    // "Müller, Ann" splits; "Müller, Ann, Jr." has two commas and stays literal.
    if (!cjk && line.count(QLatin1Char(',')) == 1) {
        const QString family = line.section(QLatin1Char(','), 0, 0).trimmed();
        const QString given = line.section(QLatin1Char(','), 1).trimmed();
        // An empty side, as in ", Ann", falls through to the literal.
        if (!family.isEmpty() && !given.isEmpty())
            return {{QStringLiteral("family"), family}, {QStringLiteral("given"), given}};
    }
    return {{QStringLiteral("literal"), line}};
}

QString CslJsonText(const QList<ReferenceEntry>& entries)
{
    // keys[i] is read for each entry, so ReferenceKeys must give one key per entry, in the same
    // order.
    const QStringList keys = ReferenceKeys(entries);
    QJsonArray items;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ReferenceEntry& e = entries[i];
        const ArticleMetadata& a = e.article;
        QJsonObject item;
        // Blank values are left out rather than written as empty strings.
        const auto known = [&item](const QString& field, const QString& value) {
            if (const QString line = OneLineTitle(value); !line.isEmpty()) item.insert(field, line);
        };
        item.insert(QStringLiteral("id"), keys[i]);
        const bool inJournal = !OneLineTitle(a.journal).isEmpty();
        item.insert(QStringLiteral("type"),
                    inJournal ? QStringLiteral("article-journal") : QStringLiteral("article"));
        known(QStringLiteral("title"), e.title);
        QJsonArray authors;
        for (const QString& author : a.authors)
            if (const QJsonObject name = CslName(author); !name.isEmpty()) authors.append(name);
        if (!authors.isEmpty()) item.insert(QStringLiteral("author"), authors);
        known(QStringLiteral("container-title"), a.journal);
        if (a.year > 0)
            item.insert(QStringLiteral("issued"),
                        QJsonObject{{QStringLiteral("date-parts"), dateParts(a.year, a.date)}});
        known(QStringLiteral("volume"), a.volume);
        known(QStringLiteral("issue"), a.issue);
        // No first page means no page field, even when a last page is known; "123" alone when only
        // the first page is known.
        if (!a.firstPage.isEmpty())
            known(QStringLiteral("page"),
                  a.lastPage.isEmpty() ? a.firstPage : a.firstPage + QLatin1Char('-') + a.lastPage);
        known(QStringLiteral("ISSN"), a.issn);
        known(QStringLiteral("publisher"), a.publisher);
        // Only an already bare DOI is written: "doi:10.1/x" becomes "10.1/x", which differs from
        // e.doi, so no DOI is written.
        if (const QString doi = PlainDoi(e.doi); !doi.isEmpty() && doi == e.doi)
            item.insert(QStringLiteral("DOI"), doi);
        if (const QString url = ReferenceAddress(e.address); !url.isEmpty())
            item.insert(QStringLiteral("URL"), url);
        // The download date supplies its own year, so month and day are always included.
        if (e.downloaded.isValid())
            item.insert(
                QStringLiteral("accessed"),
                QJsonObject{{QStringLiteral("date-parts"), dateParts(e.downloaded.year(), e.downloaded)}});
        items.append(item);
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Indented));
}

} // namespace Lunovex
