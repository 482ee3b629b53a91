#include "net/AsyncRead.h"

#include "net/HttpGet.h"
#include "net/Network.h"
#include "platform/Clock.h"

#include <QFile>
#include <QTimer>

#include <cmath>
#include <limits>

namespace Lunovex {

AsyncRead::AsyncRead(QObject* parent) : QObject(parent), heldReport_(new QTimer(this))
{
    heldReport_->setSingleShot(true);
    connect(heldReport_, &QTimer::timeout, this, [this] {
        if (get_) report();
    });
}

AsyncRead::~AsyncRead()
{
    cancel();
}

void AsyncRead::start(const QString& url, QFile* body, const QString& propertyName)
{
    cancel();
    propertyName_ = propertyName;
    bytesRead_ = 0;
    bytesShown_ = 0;
    bytesMax_ = 0;
    status_ = 0;
    retryAfter_.clear();
    failure_ = {};
    lastReport_ = -std::numeric_limits<double>::infinity();

    if (!body) {
        // Nothing could be kept: the read ends at once, as one that brought nothing.
        const quint64 run = run_;
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == run_) emit completed(0, 0, propertyName_);
            },
            Qt::QueuedConnection);
        return;
    }

    auto* get = new HttpGet(this);
    get->setReadBufferSize(Network::kReadBufferBytes);
    get->saveBodyTo(body);
    get_ = get;
    connect(get, &HttpGet::headersReceived, this, [this, get] {
        bytesMax_ = std::max<qint64>(get->answer().contentLength(), 0);
        status_ = get->answer().status();
        retryAfter_ = QString::fromLatin1(get->answer().header("Retry-After"));
        // The size is known before the first byte: a host may turn a file down on it at once.
        if (bytesMax_ > 0) emitProgress();
    });
    connect(get, &HttpGet::bodyProgress, this, &AsyncRead::report);
    connect(get, &HttpGet::finished, this, &AsyncRead::finish);
    HttpGet::Request request;
    request.url = QUrl(url);
    request.decodeBody = true;
    request.bodyCeiling = bodyCeiling_;
    get->start(request);
}

// Each report rewrites a row: a few a second are as many as an eye can follow.
void AsyncRead::report()
{
    bytesRead_ = get_->bodyReceived();
    const double now = Clock::seconds();
    const double every = std::chrono::duration<double>(Timing::current().rowProgress).count();
    if (now - lastReport_ < every) {
        if (!heldReport_->isActive())
            heldReport_->start(
                std::chrono::milliseconds(qint64(std::ceil((lastReport_ + every - now) * 1000))));
        return;
    }
    heldReport_->stop();
    lastReport_ = now;
    emitProgress();
}

void AsyncRead::emitProgress()
{
    bytesShown_ = bytesRead_;
    emit progress(bytesRead_, bytesMax_, propertyName_);
}

void AsyncRead::finish()
{
    HttpGet* get = get_;
    if (!get) return;
    heldReport_->stop();
    const quint64 run = run_;
    const bool tooLarge = get->tooLarge();
    // The last count the throttled reports left out (held, or not yet counted): a row ends as exact
    // as its transfer did, also one whose end came before the held report.
    if (const qint64 came = get->bodyReceived(); !tooLarge && came != bytesShown_) {
        bytesRead_ = came;
        emitProgress();
        if (run != run_) return;
    }
    // A transfer that failed brought no body, whatever had come of it; a whole body of unknown
    // length, or a decoded one, now knows its size.
    if (get->failed() || get->saveFailed()) {
        bytesRead_ = 0;
        failure_ = get->failure();
        if (!failure_.failed()) failure_.kind = FailureKind::WriteFailed;
    } else {
        bytesRead_ = get->bodySaved();
        if (bytesMax_ == 0 || get->bodyDecoded()) bytesMax_ = bytesRead_;
    }
    get_ = nullptr;
    get->disconnect(this);
    get->deleteLater();
    if (tooLarge) {
        // The body is at least one byte longer than its ceiling: a host that turns files down by their
        // size does it on this report (and may let go of the read there).
        const qint64 atLeast = bodyCeiling_ + 1;
        emit progress(atLeast, atLeast, propertyName_);
        if (run != run_) return;
    }
    emit completed(bytesRead_, bytesMax_, propertyName_);
}

void AsyncRead::cancel()
{
    ++run_;
    heldReport_->stop();
    ReleaseHttpGet(get_);
}

} // namespace Lunovex
