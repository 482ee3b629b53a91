// What an article's web page may hold in its head, and the CSL-JSON made of it: the fields read are
// one bounded line each without a format control, the year sane, at most 500 authors; a sign-in
// page gives nothing; the merge never drops a value the PDF gave; the CSL-JSON is one array of one
// entry that JSON reads back.

#include "FuzzCheck.h"

#include "download/ArticlePage.h"
#include "util/CslJson.h"
#include "util/OutsideText.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool cleanLine(const QString& text, qsizetype limit)
{
    if (text.size() > limit || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    return Lunovex::WithoutFormatControls(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace Lunovex;
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    const ArticlePageMeta read = ReadArticlePage(page);
    const ArticleMetadata& a = read.article;
    if (read.signIn) FUZZ_CHECK(a == ArticleMetadata());
    FUZZ_CHECK(a.authors.size() <= 500);
    for (const QString& author : a.authors)
        FUZZ_CHECK(!author.isEmpty() && cleanLine(author, 300));
    for (const QString& text : {a.journal, a.publisher, a.volume, a.issue, a.firstPage, a.lastPage})
        FUZZ_CHECK(cleanLine(text, 300));
    FUZZ_CHECK(cleanLine(a.title, 1000));
    FUZZ_CHECK(a.year == 0 || (a.year >= 1400 && a.year <= QDate::currentDate().year() + 1));
    FUZZ_CHECK(!a.date.isValid() || a.date.year() == a.year);

    ArticleMetadata pdf;
    pdf.journal = QStringLiteral("The PDF's journal");
    pdf.year = 2001;
    const ArticleMetadata merged = MergedWithPage(pdf, a, {});
    FUZZ_CHECK(merged.journal == pdf.journal && merged.year == pdf.year);

    const QList<ReferenceEntry> entries = {{QString::fromUtf8(page.left(2000)),
                                            a.doi,
                                            QString::fromUtf8(page.left(200)),
                                            {},
                                            QDate(2026, 3, 7),
                                            a}};
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(CslJsonText(entries).toUtf8(), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && json.isArray() && json.array().size() == 1);
    return 0;
}
