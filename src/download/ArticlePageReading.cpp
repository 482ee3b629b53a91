// What an article's own web page says of it, for the library: after a row's whole PDF is recorded
// and the PDF does not say who wrote it or when, its article's page is asked once, with the
// session's cookies, paced as the PDFs are (the interval between two transfers, the publisher's
// pause, and under method one never beside a transfer), bounded as a PDF is (the size limit, the
// stall limit) and by a deadline of its own for its whole read (under method one, where the queue
// waits for it, no longer than the interval between transfers), read only up to its head, and sent
// through the proxy its method's transfers take. What its tags say fills what the record lacks. A page
// that does not come, or is a sign-in page, costs that record its authors, and nothing else: the row
// has finished already. The pages wait their turn in one flow of the window's; "停止下载" and the
// window's close end it.

#include "download/fFileDownload.h"

#include "app/Globals.h"
#include "download/ArticlePage.h"
#include "download/InetTransfer.h"
#include "flow/Wait.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"

#include <QComboBox>
#include <QTimer>

namespace Lunovex {

namespace {

// What reading an article's page came to.
struct PageRead
{
    std::optional<QByteArray> page; // its head (and its first 64 KB); none when no page came
    QString contentType;            // the answer's, whose charset comes first
    QString why;                    // why no page came, for the log
};

// The page's head (and its first 64 KB, where a sign-in page shows its password field), or nothing
// when no page came: another status than 200 after the redirects, no answer, a transfer that broke,
// stalled or refused (a proxy's refusal too), a body over the size limit, or a read that ran past
// its deadline (Clock seconds) however it trickled. slowDown: the publisher asked to be asked less.
Task<PageRead> fetchPageHead(Inet* inet, QString address, QString referer, double deadline,
                             std::optional<QString>* slowDown)
{
    PageRead read;
    const auto failed = [inet, &read](const QString& why) {
        read.why = inet->Failure().failed() ? QStringLiteral("%1 (%2)").arg(why, inet->ResponseInfo()) : why;
        inet->Cancel();
        return std::move(read);
    };
    const auto left = [deadline] {
        return milliseconds(std::max<qint64>(0, qint64((deadline - Clock::seconds()) * 1000)));
    };
    inet->BodyCeiling = SizeLimitBytes();
    inet->Execute(address, QStringLiteral("GET"), {}, QStringLiteral("Referer: ") + referer + QStringLiteral("\r\n"));
    const auto answered = [inet] { return !inet->StillExecuting(); };
    co_await Until(answered, std::min(Timing::current().headerWait, left())).wakeOn(inet, &Inet::StateChanged);
    const QString headers = inet->GetHeader();
    if (headers.isEmpty())
        co_return failed(Clock::seconds() >= deadline ? QStringLiteral("over its time") : QStringLiteral("no answer"));
    const int status = StatusOfHead(headers);
    const QString retryAfter = inet->GetHeader(QStringLiteral("Retry-After"));
    if (AsksToSlowDown(status, retryAfter)) *slowDown = retryAfter;
    if (status != 200) co_return failed(QStringLiteral("status %1").arg(status));
    read.contentType = inet->GetHeader(QStringLiteral("Content-Type"));

    // Read up to the page's body, where its head has ended, and no further than its first 64 KB.
    constexpr qsizetype kSignInLook = 64 * 1024;
    QByteArray page;
    bool bodySeen = false;
    double lastGrowth = Clock::seconds();
    const double stall = std::chrono::duration<double>(Timing::current().transferStall).count();
    while (page.size() < LongestPageHead()) {
        if (Clock::seconds() >= deadline) co_return failed(QStringLiteral("over its time"));
        const QByteArray chunk = co_await inet->GetChunk(64 * 1024);
        if (!chunk.isEmpty()) {
            page += chunk;
            lastGrowth = Clock::seconds();
            bodySeen = bodySeen || page.right(chunk.size() + 5).toLower().contains("<body");
            if (bodySeen && page.size() >= kSignInLook) break;
            continue;
        }
        if (inet->TransferEnded()) break;
        if (Clock::seconds() - lastGrowth > stall) co_return failed(QStringLiteral("stalled"));
    }
    const bool broken = inet->TransferEnded() && (inet->TransferFailed() || inet->BodyTooLarge());
    if (broken) co_return failed(QStringLiteral("broken off"));
    inet->Cancel();
    read.page = page;
    co_return read;
}

} // namespace

void fFileDownload::readArticlePageLater(const LibraryRecord& record)
{
    if (Globals().ReadArticlePages != 1 || !WantsArticlePage(record.article)) return;
    if (ArticlePageAddress(record.articleAddress, record.pdfAddress).isEmpty()) return;
    pagesToRead_.push_back(record);
    if (!pageReading_) pageReading_ = flows_.start(readArticlePages());
}

bool fFileDownload::articlePageMayGo() const
{
    // One page at a time: an article's page and a title's search page do not go side by side.
    if (pageFetch_.isLocked()) return false;
    if (Globals().DownloadMethod == 1 && DownloadBusy()) return false;
    if (pausedUntil_ > Clock::seconds()) return false;
    return secondsSinceLastFinish() > Combo2->currentText().toDouble();
}

void fFileDownload::stopReadingArticlePages()
{
    pagesToRead_.clear();
    if (pageReading_) pageReading_->stop();
}

Task<> fFileDownload::readArticlePages()
{
    while (!pagesToRead_.empty()) {
        co_await Until([this] { return articlePageMayGo(); }).wakeOn(Timer1, &QTimer::timeout);
        // Turned off in the settings dialog meanwhile: the pages still waiting are not asked.
        if (Globals().ReadArticlePages != 1) pagesToRead_.clear();
        if (pagesToRead_.empty()) break;
        const LibraryRecord record = pagesToRead_.front();
        pagesToRead_.pop_front();
        const QString address = ArticlePageAddress(record.articleAddress, record.pdfAddress);
        const QString referer = record.resultPage.isEmpty() ? UrlSiteRoot(address) : record.resultPage;

        // The page goes as the method's own transfers go: through the settings' proxy under method
        // one, the system's under method two.
        Inet inet;
        const bool methodOne = Globals().DownloadMethod == 1;
        if (methodOne) UseProxySetting(inet);
        // Under method one the queue waits for the page: no longer than the interval it waits anyway.
        milliseconds limit = Timing::current().articlePage;
        if (methodOne) {
            const auto interval = milliseconds(qint64(Combo2->currentText().toDouble() * 1000));
            limit = std::min(limit, std::max(interval, Timing::current().articlePageLeast));
        }
        const double deadline = Clock::seconds() + double(limit.count()) / 1000;
        std::optional<QString> slowDown;
        PageRead read;
        {
            const Guard::Lock reading(pageFetch_);
            read = co_await fetchPageHead(&inet, address, referer, deadline, &slowDown);
        }
        const std::optional<QByteArray>& page = read.page;
        // The next transfer waits its interval after this one, as after a PDF.
        LastFinishTime = Clock::seconds();
        if (slowDown) pauseForPublisher(*slowDown);

        const ArticlePageMeta meta = page ? ReadArticlePage(*page, read.contentType) : ArticlePageMeta{};
        // The record as the library holds it now, not as it was when it was queued: one the user
        // forgot meanwhile stays forgotten, and one renewed since (its file fetched again, another
        // file written over it) keeps what it holds now, its file's size and time among them.
        std::optional<LibraryRecord> current = library_ ? library_->find(record.key) : std::nullopt;
        const ArticleMetadata merged =
            current ? MergedWithPage(current->article, meta.article, current->doi) : ArticleMetadata{};
        qCInfo(lcLibrary).nospace().noquote()
            << "article page " << LoggableAddress(address) << ": "
            << (!page         ? QStringLiteral("no page, ") + read.why
                : meta.signIn ? QStringLiteral("a sign-in page")
                              : QStringLiteral("read"))
            << (current ? QStringLiteral(", %1 authors, year %2").arg(merged.authors.size()).arg(merged.year)
                        : QStringLiteral(", its record is gone"));
        if (!current || merged == current->article) continue;
        // Those fields only: the file, its hash and its indexed text stay as they are.
        library_->updateArticle(record.key, merged);
    }
}

} // namespace Lunovex
