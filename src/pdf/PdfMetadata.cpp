#include "pdf/PdfMetadata.h"

#include "util/Doi.h"
#include "util/ReferenceFormats.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <QStringDecoder>

#include <algorithm>

namespace Lunovex {

namespace {

// Bounds on what a file may make us keep.
constexpr qsizetype kLongestXmp = 4 * 1024 * 1024; // a packet with thumbnails is a few hundred KB
constexpr qsizetype kLongestTitle = 1000;
constexpr qsizetype kLongestName = 300;  // an author, a journal, a publisher
constexpr qsizetype kLongestNumber = 32; // a volume, an issue
constexpr int kMostAuthors = 500;
constexpr int kMostPages = 100'000;
constexpr int kEarliestYear = 1400;

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kPdfx = QStringLiteral("http://ns.adobe.com/pdfx/1.3/");
const QString kCrossmark = QStringLiteral("http://crossref.org/crossmark/1.0/");
// PRISM's versions (1.2, 2.0, 2.1, 3.0) each have a namespace of their own under this.
const QString kPrismRoot = QStringLiteral("http://prismstandard.org/namespaces/");

// A text read from a file as one line: unprintable characters and line breaks become spaces, runs
// of white space one space; cut to at most limit characters, never inside a surrogate pair.
QString cleanText(const QString& text, qsizetype limit)
{
    QString line = OneLineTitle(text.left(limit * 4)).simplified();
    if (line.size() > limit) {
        line.truncate(limit);
        if (line.back().isHighSurrogate()) line.chop(1);
        line = line.trimmed();
    }
    return line;
}

int latestYear()
{
    return QDate::currentDate().year() + 1;
}

// A year an article may have been published in, or 0.
int saneYear(int year)
{
    return year >= kEarliestYear && year <= latestYear() ? year : 0;
}

// The year, and the day when the text names one, of an ISO 8601 date ("2019", "2019-03",
// "2019-03-04", "2019-03-04T12:00:00+08:00").
struct ReadDate
{
    int year = 0;
    QDate date;
};

ReadDate dateFrom(const QString& text)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})(?:-(\\d{2})(?:-(\\d{2}))?)?(?:[T ].*)?\\s*$"));
    const QRegularExpressionMatch m = iso.match(text.left(64));
    if (!m.hasMatch()) return {};
    ReadDate read;
    read.year = saneYear(m.captured(1).toInt());
    if (read.year != 0 && m.hasCaptured(3))
        read.date = QDate(read.year, m.captured(2).toInt(), m.captured(3).toInt()); // invalid when not a day
    return read;
}

// A page as a reference gives it: a positive number ("12"), or one an article number or a
// supplement writes with a letter or two ("e1001234", "S12", "12a"); empty otherwise.
QString pageFrom(const QString& text)
{
    static const QRegularExpression page(QStringLiteral("^[A-Za-z]{0,3}(\\d{1,9})[A-Za-z]?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = page.match(trimmed);
    return m.hasMatch() && m.captured(1).toLongLong() > 0 ? trimmed : QString();
}

// An ISSN as NNNN-NNNC with its check digit right; empty otherwise.
QString issnFrom(const QString& text)
{
    static const QRegularExpression issn(QStringLiteral("^\\s*(\\d{4})-?(\\d{3}[\\dXx])\\s*$"));
    const QRegularExpressionMatch m = issn.match(text.left(32));
    if (!m.hasMatch()) return {};
    const QString digits = m.captured(1) + m.captured(2).toUpper();
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += digits[i].digitValue() * (8 - i);
    const int check = (11 - sum % 11) % 11;
    const QChar last = digits[7];
    if ((check == 10 && last != QLatin1Char('X')) || (check < 10 && last.digitValue() != check)) return {};
    return digits.left(4) + QLatin1Char('-') + digits.mid(4);
}

// The first DOI a free text names ("… doi:10.1016/j.x.2019.01.002. …").
QString doiIn(const QString& text)
{
    static const QRegularExpression doi(QStringLiteral("\\b10\\.\\d{4,9}/[^\\s\"<>]+"));
    const QRegularExpressionMatch m = doi.match(text.left(4096));
    if (!m.hasMatch()) return {};
    QString found = m.captured(0);
    // The sentence's end is not the DOI's.
    while (!found.isEmpty() && QStringLiteral(".,;:)]}'").contains(found.back()))
        found.chop(1);
    return PlainDoi(found);
}

QStringList cleanAuthors(const QStringList& names)
{
    QStringList authors;
    for (const QString& name : names) {
        const QString clean = cleanText(name, kLongestName);
        if (!clean.isEmpty() && authors.size() < kMostAuthors) authors.append(clean);
    }
    return authors;
}

// The authors of one text: "A; B" (or "；"), "A and B", or "A B, C D" (names of more than one word
// apart by commas); one name ("Smith, John") otherwise.
QStringList splitAuthors(const QString& text)
{
    static const QRegularExpression semicolons(QStringLiteral("\\s*[;；]\\s*"));
    static const QRegularExpression ands(QStringLiteral("\\s*(?:,\\s*)?\\band\\b\\s*|\\s*&\\s*"));
    if (text.contains(semicolons)) return cleanAuthors(text.split(semicolons, Qt::SkipEmptyParts));
    QStringList parts = text.split(ands, Qt::SkipEmptyParts);
    QStringList names;
    for (const QString& part : parts) {
        const QStringList commas = part.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const bool allNames =
            commas.size() > 1 && std::all_of(commas.begin(), commas.end(), [](const QString& c) {
                return c.trimmed().contains(QLatin1Char(' '));
            });
        if (allNames)
            names += commas;
        else
            names.append(part);
    }
    return cleanAuthors(names);
}

// One property of an XMP description: its value as text, or the items of its rdf:Seq, rdf:Bag or
// rdf:Alt (an Alt's item in the default language first).
struct Property
{
    QString ns;
    QString name;
    QStringList values;
};

// Reads the property whose start the reader stands on, to its end.
Property readProperty(QXmlStreamReader& xml)
{
    Property p{xml.namespaceUri().toString(), xml.name().toString(), {}};
    QString text;
    QStringList items;
    QString preferred;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.namespaceUri() == kRdf && xml.name() == QLatin1String("li")) {
                const bool isDefault =
                    xml.attributes().value(QLatin1String("xml:lang")) == QLatin1String("x-default");
                const QString item = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (isDefault && preferred.isNull()) preferred = item;
                if (items.size() < kMostAuthors) items.append(item);
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1) text += xml.text();
            break;
        default:
            break;
        }
    }
    // A property cut short by a fault in the packet may be cut short itself: it is not kept.
    if (xml.hasError()) return p;
    if (!preferred.isNull()) items.prepend(preferred);
    p.values = items.isEmpty() ? QStringList{text} : items;
    return p;
}

// What each property names, the first found of each kind kept.
struct XmpFields
{
    QHash<QString, QStringList> byName; // "dc:title", "prism:volume", ...

    void add(const QString& ns, const QString& name, const QStringList& values)
    {
        QString prefix;
        if (ns == kDc)
            prefix = QStringLiteral("dc");
        else if (ns.startsWith(kPrismRoot))
            prefix = QStringLiteral("prism");
        else if (ns == kPdfx)
            prefix = QStringLiteral("pdfx");
        else if (ns == kCrossmark)
            prefix = QStringLiteral("crossmark");
        else
            return;
        const QString key = prefix + QLatin1Char(':') + name.toLower();
        if (!byName.contains(key)) byName.insert(key, values);
    }
    QString first(const char* key) const { return byName.value(QLatin1String(key)).value(0); }
    QStringList all(const char* key) const { return byName.value(QLatin1String(key)); }
};

} // namespace

ArticleMetadata MetadataFromXmp(const QString& xmp)
{
    if (xmp.isEmpty() || xmp.size() > kLongestXmp) return {};
    XmpFields fields;
    QXmlStreamReader xml(xmp);
    bool inDescription = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == kRdf &&
            xml.name() == QLatin1String("Description")) {
            inDescription = true;
            // The abbreviated form keeps simple values as the description's attributes.
            for (const QXmlStreamAttribute& a : xml.attributes())
                fields.add(a.namespaceUri().toString(), a.name().toString(), {a.value().toString()});
        } else if (xml.isEndElement() && xml.namespaceUri() == kRdf &&
                   xml.name() == QLatin1String("Description")) {
            inDescription = false;
        } else if (xml.isStartElement() && inDescription) {
            const Property p = readProperty(xml);
            fields.add(p.ns, p.name, p.values);
        }
    }
    // A packet cut or broken part of the way keeps what came before the fault.

    ArticleMetadata m;
    m.title = cleanText(fields.first("dc:title"), kLongestTitle);
    const QStringList creators = fields.all("dc:creator");
    m.authors = creators.size() == 1 ? splitAuthors(creators[0]) : cleanAuthors(creators);
    m.journal = cleanText(fields.first("prism:publicationname"), kLongestName);
    m.volume = cleanText(fields.first("prism:volume"), kLongestNumber);
    for (const char* key : {"prism:number", "prism:issueidentifier"})
        if (m.issue.isEmpty()) m.issue = cleanText(fields.first(key), kLongestNumber);
    m.firstPage = pageFrom(fields.first("prism:startingpage"));
    m.lastPage = pageFrom(fields.first("prism:endingpage"));
    if (m.firstPage.isEmpty()) {
        // "123-145", or one page ("e1001234").
        static const QRegularExpression dash(QStringLiteral("[-–—]+"));
        const QStringList range = fields.first("prism:pagerange").split(dash);
        if (range.size() <= 2) {
            m.firstPage = pageFrom(range.value(0));
            m.lastPage = m.firstPage.isEmpty() ? QString() : pageFrom(range.value(1));
        }
    }
    for (const char* key :
         {"prism:coverdate", "prism:publicationdate", "prism:coverdisplaydate", "dc:date"}) {
        const ReadDate read = dateFrom(fields.first(key));
        if (read.year == 0) continue;
        m.year = read.year;
        m.date = read.date;
        break;
    }
    for (const char* key : {"prism:doi", "pdfx:doi", "crossmark:doi"})
        if (m.doi.isEmpty()) m.doi = PlainDoi(fields.first(key));
    for (const QString& identifier : fields.all("dc:identifier"))
        if (m.doi.isEmpty()) m.doi = PlainDoi(identifier);
    for (const char* key : {"prism:issn", "prism:eissn"})
        if (m.issn.isEmpty()) m.issn = issnFrom(fields.first(key));
    m.publisher = cleanText(fields.first("dc:publisher"), kLongestName);
    return m;
}

ArticleMetadata MetadataFromInfo(const PdfInfo& info)
{
    ArticleMetadata m;
    m.title = cleanText(info.title, kLongestTitle);
    m.authors = splitAuthors(info.author.left(kMostAuthors * kLongestName));
    m.doi = doiIn(info.subject);
    if (m.doi.isEmpty()) m.doi = doiIn(info.keywords);
    if (info.created.isValid()) m.year = saneYear(info.created.date().year());
    return m;
}

ArticleMetadata MergedMetadata(const ArticleMetadata& fromXmp, const ArticleMetadata& fromInfo)
{
    ArticleMetadata m = fromXmp;
    if (m.title.isEmpty()) m.title = fromInfo.title;
    if (m.authors.isEmpty()) m.authors = fromInfo.authors;
    if (m.doi.isEmpty()) m.doi = fromInfo.doi;
    if (m.year == 0) m.year = fromInfo.year;
    // A last page before the first is no range.
    bool firstNumeric = false, lastNumeric = false;
    const qint64 first = m.firstPage.toLongLong(&firstNumeric);
    const qint64 last = m.lastPage.toLongLong(&lastNumeric);
    if (m.firstPage.isEmpty() || (firstNumeric && lastNumeric && last < first)) m.lastPage.clear();
    return m;
}

QString XmpText(const QByteArray& packet)
{
    if (packet.isEmpty() || packet.size() > kLongestXmp) return {};
    // UTF-16 says so by its byte-order mark; anything else is UTF-8, or, when it is none, Latin-1.
    if (packet.startsWith("\xfe\xff") || packet.startsWith("\xff\xfe")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16(packet);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(packet);
    return utf8.hasError() ? QString::fromLatin1(packet) : text;
}

qsizetype LongestXmp()
{
    return kLongestXmp;
}

ArticleMetadata BoundedMetadata(const ArticleMetadata& read)
{
    ArticleMetadata m;
    m.title = cleanText(read.title, kLongestTitle);
    m.authors = cleanAuthors(read.authors.mid(0, kMostAuthors));
    m.journal = cleanText(read.journal, kLongestName);
    m.volume = cleanText(read.volume, kLongestNumber);
    m.issue = cleanText(read.issue, kLongestNumber);
    m.firstPage = pageFrom(read.firstPage);
    m.lastPage = m.firstPage.isEmpty() ? QString() : pageFrom(read.lastPage);
    m.year = saneYear(read.year);
    m.date = m.year != 0 && read.date.isValid() && read.date.year() == m.year ? read.date : QDate();
    m.doi = PlainDoi(read.doi);
    m.issn = issnFrom(read.issn);
    m.publisher = cleanText(read.publisher, kLongestName);
    m.pageCount = read.pageCount > 0 && read.pageCount <= kMostPages ? read.pageCount : 0;
    return m;
}

} // namespace Lunovex
