#include "download/ArticlePage.h"

#include "pdf/PdfMetadata.h"
#include "util/Doi.h"
#include "util/FileTypeSniff.h"
#include "web/Dom.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace Lunovex {

namespace {

constexpr qsizetype kLongestPageHead = 1024 * 1024;
// A head names a few dozen tags; a page with thousands more is read no further.
constexpr int kMostTags = 5000;
// At most as many authors as a PDF may name (BoundedMetadata keeps no more either).
constexpr int kMostAuthors = 500;
constexpr qsizetype kLongestTag = 64 * 1024;

// Where the first tag named name ("<body") begins, by its name followed by a space, "/" or ">";
// -1 when there is none.
qsizetype tagAt(const QByteArray& lower, QByteArrayView name, qsizetype from)
{
    for (qsizetype at = lower.indexOf(name, from); at >= 0; at = lower.indexOf(name, at + 1)) {
        const qsizetype after = at + name.size();
        if (after >= lower.size()) return -1;
        const char c = lower[after];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>') return at;
    }
    return -1;
}

// The <meta …> tags of the markup, each as it is written, up to its ">" (one inside quotes is the
// value's). Only these go to the parser: a head holds nothing else we read, and so no markup, however
// deep or long, makes the parse cost more than the tags themselves.
QByteArray metaTagsOf(const QByteArray& markup)
{
    const QByteArray lower = markup.toLower();
    QByteArray tags;
    int count = 0;
    for (qsizetype at = tagAt(lower, "<meta", 0); at >= 0 && count < kMostTags;
         at = tagAt(lower, "<meta", at + 1)) {
        char quote = 0;
        qsizetype end = at + 5;
        for (; end < markup.size() && end - at < kLongestTag; ++end) {
            const char c = markup[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= markup.size() || markup[end] != '>') break; // cut off: nothing more is whole
        tags += markup.mid(at, end + 1 - at) + '\n';
        ++count;
        at = end;
    }
    return tags;
}

// The tags' text in the charset the answer's Content-Type names, else the one the page declares in
// them (<meta charset>, or http-equiv's Content-Type; a byte-order mark first), else UTF-8, as
// browsers decide; bytes that do not decode so are read as Latin-1.
QString textOf(const QByteArray& tags, const QByteArray& headerCharset)
{
    QStringDecoder declared;
    if (!headerCharset.isEmpty()) declared = QStringDecoder(headerCharset.constData());
    if (!declared.isValid()) declared = QStringDecoder::decoderForHtml(tags);
    if (!declared.isValid()) declared = QStringDecoder(QStringDecoder::Utf8);
    const QString text = declared(tags);
    return declared.hasError() ? QString::fromLatin1(tags) : text;
}

struct PageDate
{
    int year = 0;
    QDate date;
};

// A date as publishers write it in these tags: "2021/03/04", "2021-03-04", "2021-03", "2021",
// "2021-03-04T10:00:00Z"; else a year standing alone in the text ("Spring 2021"). The bounds come
// later (BoundedMetadata).
PageDate dateFrom(const QString& text)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})(?:[-/.](\\d{1,2})(?:[-/.](\\d{1,2}))?)?(?:[T ].*)?\\s*$"));
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const QString head = text.left(64);
    PageDate read;
    if (const QRegularExpressionMatch m = iso.match(head); m.hasMatch()) {
        read.year = m.captured(1).toInt();
        if (m.hasCaptured(3)) read.date = QDate(read.year, m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const QRegularExpressionMatch y = year.match(head); y.hasMatch()) {
        read.year = y.captured(1).toInt();
    }
    return read;
}

// A DOI as these tags give it: bare, "doi:…", "info:doi/…" or as an address.
QString doiFrom(const QString& text)
{
    QString value = text.trimmed();
    if (value.startsWith(QLatin1String("info:doi/"), Qt::CaseInsensitive)) value = value.mid(9);
    if (value.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        const QUrl url(value);
        if (url.host().endsWith(QLatin1String("doi.org"), Qt::CaseInsensitive))
            value = url.path(QUrl::FullyDecoded).mid(1);
    }
    return PlainDoi(value);
}

} // namespace

QString ArticlePageAddress(const QString& articleAddress, const QString& pdfAddress)
{
    const QUrl article(articleAddress.trimmed());
    if (article.isValid() &&
        (article.scheme() == QLatin1String("http") || article.scheme() == QLatin1String("https")) &&
        !article.host().isEmpty())
        return article.toString(QUrl::FullyEncoded);
    QUrl pdf(pdfAddress.trimmed());
    if (!pdf.isValid() || (pdf.scheme() != QLatin1String("http") && pdf.scheme() != QLatin1String("https")) ||
        pdf.host().isEmpty())
        return {};
    static const QRegularExpression pdfKind(QStringLiteral("/(?:pdf|epdf|pdfdirect|pdfplus)/"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString path = pdf.path(QUrl::FullyEncoded);
    const QRegularExpressionMatch m = pdfKind.match(path);
    if (!m.hasMatch()) return {};
    path.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("/full/"));
    pdf.setPath(path, QUrl::TolerantMode);
    pdf.setQuery(QString());
    pdf.setFragment(QString());
    return pdf.toString(QUrl::FullyEncoded);
}

bool WantsArticlePage(const ArticleMetadata& fromPdf)
{
    return fromPdf.authors.isEmpty() || fromPdf.year == 0;
}

qsizetype LongestPageHead()
{
    return kLongestPageHead;
}

QList<QPair<QString, QString>> PageMetaTags(const QByteArray& page, const QByteArray& charset)
{
    QByteArray head = page.left(kLongestPageHead);
    const qsizetype body = tagAt(head.toLower(), "<body", 0);
    if (body >= 0) head.truncate(body);
    const QByteArray tags = metaTagsOf(ShownMarkup(head));
    QList<QPair<QString, QString>> read;
    if (tags.isEmpty()) return read;
    // gumbo reads each tag's attributes and character references as a browser does; nothing runs.
    const std::unique_ptr<Dom> dom =
        Dom::parse(QStringLiteral("<!DOCTYPE html><html><head>") + textOf(tags, charset), QString());
    for (const DomElement& meta : dom->getElementsByTagName(QStringLiteral("meta"))) {
        QString name = meta.name();
        if (name.isEmpty()) name = meta.attribute(QStringLiteral("property"));
        if (name.isEmpty()) continue;
        read.append({name.trimmed().toLower(), meta.attribute(QStringLiteral("content"))});
    }
    return read;
}

ArticleMetadata MetadataFromPageTags(const QList<QPair<QString, QString>>& tags)
{
    QHash<QString, QString> first;       // each tag's first value
    QHash<QString, QStringList> authors; // the tags that name one author each
    for (const auto& [name, content] : tags) {
        if (name == QLatin1String("citation_author") || name == QLatin1String("dc.creator") ||
            name == QLatin1String("dcterms.creator")) {
            QStringList& list = authors[name];
            if (list.size() < kMostAuthors && !content.trimmed().isEmpty()) list.append(content);
            continue;
        }
        if (!first.contains(name) && !content.trimmed().isEmpty()) first.insert(name, content);
    }
    const auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (const auto it = first.constFind(QLatin1String(name)); it != first.constEnd()) return *it;
        return QString();
    };

    ArticleMetadata m;
    m.title = pick({"citation_title", "dc.title", "dcterms.title"});
    for (const char* name : {"citation_author", "dc.creator", "dcterms.creator"}) {
        if (!authors.value(QLatin1String(name)).isEmpty()) {
            m.authors = authors.value(QLatin1String(name));
            break;
        }
    }
    // Some pages name every author in one tag, apart by semicolons.
    if (m.authors.isEmpty())
        m.authors =
            pick({"citation_authors"}).split(QLatin1Char(';'), Qt::SkipEmptyParts).mid(0, kMostAuthors);
    m.journal = pick({"citation_journal_title", "prism.publicationname", "citation_conference_title",
                      "dc.source", "dc.relation.ispartof", "dcterms.ispartof"});
    const PageDate date = dateFrom(pick({"citation_publication_date", "citation_date", "citation_year",
                                         "citation_online_date", "prism.publicationdate", "prism.coverdate",
                                         "dc.date", "dc.date.issued", "dcterms.issued", "dcterms.date"}));
    m.year = date.year;
    m.date = date.date;
    m.volume = pick({"citation_volume", "prism.volume"});
    m.issue = pick({"citation_issue", "prism.number", "prism.issueidentifier"});
    m.firstPage = pick({"citation_firstpage", "prism.startingpage"});
    m.lastPage = pick({"citation_lastpage", "prism.endingpage"});
    m.doi = doiFrom(pick({"citation_doi", "prism.doi"}));
    if (m.doi.isEmpty())
        for (const auto& [name, content] : tags)
            if ((name == QLatin1String("dc.identifier") || name == QLatin1String("dcterms.identifier")) &&
                !(m.doi = doiFrom(content)).isEmpty())
                break;
    m.issn = pick({"citation_issn", "prism.issn", "prism.eissn", "citation_eissn"});
    m.publisher = pick({"citation_publisher", "dc.publisher", "dcterms.publisher"});
    return BoundedMetadata(m);
}

QByteArray CharsetOfContentType(const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (!part.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) continue;
        QString name = part.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).trimmed();
        // A charset's name is a short token of letters, digits and a few marks.
        static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9._:+-]{1,40}$"));
        return token.match(name).hasMatch() ? name.toLatin1() : QByteArray();
    }
    return {};
}

ArticlePageMeta ReadArticlePage(const QByteArray& page, const QString& contentType)
{
    ArticlePageMeta read;
    read.signIn = IsSignInMarkup(page);
    if (!read.signIn)
        read.article = MetadataFromPageTags(PageMetaTags(page, CharsetOfContentType(contentType)));
    return read;
}

ArticleMetadata MergedWithPage(const ArticleMetadata& fromPdf, const ArticleMetadata& fromPage,
                               const QString& articleDoi)
{
    // The row's DOI, else the one the PDF names.
    const QString doi = !articleDoi.isEmpty() ? articleDoi : fromPdf.doi;
    if (!doi.isEmpty() && !fromPage.doi.isEmpty() && doi.compare(fromPage.doi, Qt::CaseInsensitive) != 0)
        return fromPdf;
    ArticleMetadata m = fromPdf;
    const auto fill = [](QString& mine, const QString& theirs) {
        if (mine.isEmpty()) mine = theirs;
    };
    fill(m.title, fromPage.title);
    if (m.authors.isEmpty()) m.authors = fromPage.authors;
    fill(m.journal, fromPage.journal);
    fill(m.volume, fromPage.volume);
    fill(m.issue, fromPage.issue);
    // The pages are one range: both from the page, or neither (a last page alone stays when the page
    // names none).
    if (m.firstPage.isEmpty() && !fromPage.firstPage.isEmpty()) {
        m.firstPage = fromPage.firstPage;
        m.lastPage = fromPage.lastPage;
    }
    if (m.year == 0) {
        m.year = fromPage.year;
        m.date = fromPage.date;
    } else if (!m.date.isValid() && fromPage.date.isValid() && fromPage.date.year() == m.year) {
        m.date = fromPage.date;
    }
    fill(m.doi, fromPage.doi);
    fill(m.issn, fromPage.issn);
    fill(m.publisher, fromPage.publisher);
    return m;
}

} // namespace Lunovex
