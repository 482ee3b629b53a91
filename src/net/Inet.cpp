/*
 * Runs one HttpGet at a time behind the Internet Transfer control's calls: start() clears the last
 * request's results, builds the request and connects the HttpGet's signals, and its finished
 * handler records the outcome that the query methods report. GetChunk() and OpenURL() are
 * coroutines that wait on the event loop, then recheck that their HttpGet still exists and is
 * still get_, since Cancel() or a new request may replace it meanwhile.
 */
#include "net/Inet.h"

#include "flow/Wait.h"
#include "net/Network.h"
#include "platform/Clock.h"

namespace Lunovex {

Inet::Inet(QObject* parent) : QObject(parent) {}

Inet::~Inet()
{
    release();
}

QNetworkProxy Inet::proxy() const
{
    if (AccessType != icNamedProxy || Proxy.isEmpty()) return QNetworkProxy(QNetworkProxy::DefaultProxy);
    const qsizetype colon = Proxy.lastIndexOf(QLatin1Char(':'));
    const QString host = colon > 0 ? Proxy.left(colon) : Proxy;
    // Splits at the last colon: "proxy:8080" gives port 8080, "proxy" or ":8080" gives the whole
    // text as host and port 80, and "proxy:99999" falls back to 80.
    const int port = colon > 0 ? Proxy.mid(colon + 1).toInt() : 80;
    // A port that is none (a settings file edited by hand) is as if none was given.
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port > 0 && port <= 65535 ? port : 80));
}

HttpGet* Inet::start(const QString& url, const QString& operation, const QByteArray& data,
                     const QString& requestHeaders, std::chrono::milliseconds stallTimeout)
{
    release();
    finished_ = false;
    failed_ = false;
    responseCode_ = 0;
    responseInfo_.clear();
    failure_ = {};

    HttpGet::Request request;
    request.url = QUrl(url);
    const QByteArray verb = operation.trimmed().toUpper().toLatin1();
    // " post " becomes "POST"; an empty operation means GET.
    request.method = verb.isEmpty() ? QByteArray("GET") : verb;
    request.body = data;
    for (const QString& line : requestHeaders.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Lines with no name before a colon are skipped; "X-A: b" becomes the pair X-A and b, the
        // name in Latin-1, the value in UTF-8.
        if (colon <= 0) continue;
        request.headers.append(
            {line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    request.proxy = proxy();
    request.stallTimeout = stallTimeout;
    request.decodeBody = true;
    request.bodyCeiling = BodyCeiling;

    auto* get = new HttpGet(this);
    get->setReadBufferSize(Network::kReadBufferBytes);
    get_ = get;
    connect(get, &HttpGet::step, this, &Inet::StateChanged);
    connect(get, &HttpGet::bodyProgress, this, &Inet::BodyProgress);
    // The handler reads the finished transfer's own results; it emits 11 on failure and 12 on
    // success.
    connect(get, &HttpGet::finished, this, [this, get] {
        finished_ = true;
        if (get->failed()) {
            failed_ = true;
            responseCode_ = int(get->error());
            responseInfo_ = get->errorString();
            failure_ = get->failure();
            emit StateChanged(11);
        } else {
            emit StateChanged(12);
        }
    });
    get->start(request);
    return get;
}

void Inet::release()
{
    ReleaseHttpGet(get_);
}

void Inet::Execute(const QString& url, const QString& operation, const QByteArray& inputData,
                   const QString& requestHeaders)
{
    start(url, operation, inputData, requestHeaders, milliseconds(0));
}

bool Inet::StillExecuting() const
{
    return get_ && !get_->headersIn() && !finished_;
}

QString Inet::GetHeader() const
{
    if (!get_ || !get_->headersIn()) return {};
    const HttpParser& answer = get_->answer();
    // Rebuilt from the parsed head, not the received bytes: the status line, then CR LF before
    // each "Name: value".
    QString block = QString::fromLatin1(answer.version()) + QLatin1Char(' ') +
                    QString::number(answer.status()) + QLatin1Char(' ') +
                    QString::fromLatin1(answer.reason());
    for (const auto& [name, value] : answer.headers())
        block += QStringLiteral("\r\n") + QString::fromLatin1(name) + QStringLiteral(": ") +
                 QString::fromUtf8(value);
    return block;
}

QString Inet::GetHeader(const QString& name) const
{
    if (!get_ || !get_->headersIn()) return {};
    return QString::fromUtf8(get_->answer().header(name.toLatin1()));
}

Task<QByteArray> Inet::GetChunk(int size)
{
    if (!get_ || size <= 0) co_return QByteArray();
    const QPointer<HttpGet> get = get_;
    // Waits only while nothing is buffered and the transfer runs; the wait ends on data, the end,
    // a replaced transfer, or after chunkWait.
    if (get->bytesAvailable() == 0 && !finished_)
        co_await Until([&] { return !get || get != get_ || get->bytesAvailable() > 0 || finished_; },
                       Timing::current().chunkWait)
            .wakeOn(get.data(), &HttpGet::readyRead);
    if (!get || get != get_) co_return QByteArray();
    co_return get->read(size);
}

Task<QByteArray> Inet::OpenURL(QString url)
{
    const QPointer<HttpGet> get = start(url, QStringLiteral("GET"), {}, {}, Timing::current().transferStall);
    // The whole body is held here, as the caller asked for it; the read buffer must not cap it.
    get->setReadBufferSize(0);
    // No time bound here; only finished, or the transfer being gone or replaced, ends the wait.
    co_await Until([&] { return !get || get != get_ || finished_; }).wakeOn(get.data(), &HttpGet::finished);
    if (!get || get != get_ || failed_) co_return QByteArray();
    co_return get->readAll();
}

void Inet::Cancel()
{
    // Records a cancellation only for a running transfer; failure_ keeps whatever an earlier
    // failure set.
    if (get_ && !finished_) {
        failed_ = true;
        responseCode_ = int(QNetworkReply::OperationCanceledError);
        responseInfo_ = QStringLiteral("Operation canceled");
    }
    release();
    finished_ = true;
}

bool Inet::TransferEnded() const
{
    return !get_ || finished_;
}

bool Inet::TransferFailed() const
{
    return failed_;
}

bool Inet::BodyComplete() const
{
    // The transfer must have ended cleanly and every received byte been read out.
    return get_ && finished_ && !failed_ && get_->bytesAvailable() == 0;
}

bool Inet::SaveBodyTo(QIODevice& file)
{
    return get_ && get_->saveBodyTo(&file);
}

qint64 Inet::BodyBytesSaved() const
{
    return get_ ? get_->bodySaved() : 0;
}

bool Inet::BodySaveFailed() const
{
    return get_ && get_->saveFailed();
}

bool Inet::BodyDecoded() const
{
    return get_ && get_->bodyDecoded();
}

bool Inet::BodyTooLarge() const
{
    return get_ && get_->tooLarge();
}

TransferFailure Inet::Failure() const
{
    return failure_;
}

} // namespace Lunovex
