#include "net/HttpGet.h"

#include "net/BodyDecoder.h"
#include "net/Network.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <optional>
#include <utility>

namespace Lunovex {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    return host;
}

QNetworkProxy effectiveProxy(const QNetworkProxy& asked, const QUrl& url)
{
    if (asked.type() != QNetworkProxy::DefaultProxy) return asked;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    const QNetworkProxy chosen = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    return chosen.type() == QNetworkProxy::DefaultProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : chosen;
}

QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The one thread every connection runs on; it ends with the application object.
QThread* transferThread()
{
    static QThread* thread = nullptr;
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("transfers"));
        thread->start();
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
            thread = nullptr;
        });
    }
    return thread;
}

} // namespace

// What a connection hands its HttpGet across the two threads: the head, the body (kept for read(),
// or written into the file), the counts and how it ended. The counts and flags the window's thread
// looks at often are atomic; the rest is guarded by the mutex, which is also held while a block is
// written into the file, so that once the HttpGet has let go nothing more is written.
struct HttpChannel
{
    QMutex mutex;
    std::deque<QByteArray> blocks; // the body not read yet
    qsizetype frontTaken = 0;      // of blocks.front()
    qint64 readLimit = 0;          // 0: no bound
    bool waitingForRoom = false;   // the connection stopped reading until some of the body is read
    QIODevice* file = nullptr;
    bool detached = false; // the HttpGet let go: nothing more is handed on
    HttpParser head;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;

    std::atomic<qint64> buffered{0};
    std::atomic<qint64> saved{0};
    std::atomic<qint64> received{0};
    std::atomic<bool> decoding{false};
    std::atomic<bool> saveFailed{false};
    std::atomic<bool> tooLarge{false};
    std::atomic<bool> notified{false}; // a bodyCame report is on its way
};

// One request and its answer on the transfer thread: the socket read a block at a time (as much as
// has come, up to the socket's buffer), the answer framed, the body decoded when asked and handed on.
// It reports through its signals, which reach the HttpGet as queued events; it never touches the
// HttpGet itself.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        QString host; // where the socket connects: the server, or the proxy of a plain address
        quint16 port = 0;
        bool tls = false;
        QNetworkProxy socketProxy;
        QByteArray message;
        bool headRequest = false;
        bool followRedirects = true;
        std::chrono::milliseconds stallTimeout{0};
        bool decodeBody = false;
        qint64 bodyCeiling = -1;
        std::chrono::milliseconds fileReportGap{0};
    };

    HttpConnection(std::shared_ptr<HttpChannel> channel, Plan plan)
        : channel_(std::move(channel)), plan_(std::move(plan)), parser_(plan_.headRequest)
    {}
    ~HttpConnection() override { dropSocket(); }

    void open();
    void pull();
    // Ends the connection and goes.
    void close()
    {
        stop();
        deleteLater();
    }

signals:
    void step(int step);
    // The head is in the channel; a redirect to follow has ended this connection.
    void headReady(bool redirect);
    void bodyCame();
    // Whole, or failed with the channel's error.
    void ended();

private:
    bool queueFull();
    bool mayRead();
    bool takeHead();
    bool takeBody(const char* data, qsizetype size, const QByteArray& block);
    bool decode(const char* data, qsizetype size);
    bool drainPending();
    void endOfBody();
    bool handOn(const char* data, qsizetype size, const QByteArray* whole);
    void report(bool throttled);
    void complete();
    void fail(QNetworkReply::NetworkError code, const QString& why);
    void stop();
    void dropSocket();

    std::shared_ptr<HttpChannel> channel_;
    Plan plan_;
    HttpParser parser_;
    QTcpSocket* socket_ = nullptr;
    QTimer* stall_ = nullptr;
    QTimer* reportLater_ = nullptr;
    QElapsedTimer sinceReport_;
    std::optional<BodyDecoder> decoder_;
    // While the read queue is full (no file named yet), decoding waits: the body as framed but not
    // decoded yet waits here, at most what one read of the socket brought, and nothing more is read.
    QByteArray pendingBody_;
    bool decoderPaused_ = false;
    bool bodyEnded_ = false; // the answer was framed whole while decoding waited
    qint64 handedOn_ = 0;
    bool peerClosed_ = false;
    bool receiving_ = false;
    bool ended_ = false;
};

void HttpConnection::open()
{
    if (ended_) return;
    QTcpSocket* socket = plan_.tls ? new QSslSocket(this) : new QTcpSocket(this);
    socket_ = socket;
    // What is not taken off the socket waits in the kernel: a body read slowly slows the server.
    socket->setReadBufferSize(Network::kReadBufferBytes);
    socket->setProxy(plan_.socketProxy);

    connect(socket, &QTcpSocket::hostFound, this, [this] {
        emit step(HttpGet::Resolved);
        emit step(HttpGet::Connecting);
    });
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::pull);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        peerClosed_ = true;
        pull();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            // A close and a reset both come this way; what came before them is still read.
            peerClosed_ = true;
            pull();
        } else if (socket_) {
            fail(networkError(error), socket_->errorString());
        }
    });
    reportLater_ = new QTimer(this);
    reportLater_->setSingleShot(true);
    connect(reportLater_, &QTimer::timeout, this, [this] { report(false); });
    if (plan_.stallTimeout.count() > 0) {
        stall_ = new QTimer(this);
        stall_->setSingleShot(true);
        stall_->setInterval(plan_.stallTimeout);
        connect(stall_, &QTimer::timeout, this, [this] {
            fail(QNetworkReply::TimeoutError, QStringLiteral("the server sent nothing in time"));
        });
        stall_->start();
    }

    const auto send = [this] {
        if (!socket_ || ended_) return;
        emit step(HttpGet::Connected);
        emit step(HttpGet::Sending);
        socket_->write(plan_.message);
        emit step(HttpGet::Sent);
    };
    if (plan_.tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, send);
        ssl->connectToHostEncrypted(plan_.host, plan_.port);
    } else {
        connect(socket, &QTcpSocket::connected, this, send);
        socket->connectToHost(plan_.host, plan_.port);
    }
}

// The body kept for read() is as large as its bound: the window is asked to say when it has room.
bool HttpConnection::queueFull()
{
    QMutexLocker lock(&channel_->mutex);
    if (channel_->file || channel_->readLimit <= 0 || channel_->buffered < channel_->readLimit) return false;
    channel_->waitingForRoom = true;
    return true;
}

// Reading waits while the queue is full, or decoding waits for room.
bool HttpConnection::mayRead()
{
    return !decoderPaused_ && !queueFull();
}

// Takes what the connection has, a block at a time, through the parser.
void HttpConnection::pull()
{
    if (!drainPending()) return;
    while (socket_ && !ended_ && socket_->bytesAvailable() > 0 && mayRead()) {
        // All that has come: the socket then hands over its buffer without copying it.
        const QByteArray block = socket_->read(socket_->bytesAvailable());
        if (block.isEmpty()) break;
        if (stall_) stall_->start();
        if (!receiving_) {
            receiving_ = true;
            emit step(HttpGet::Receiving);
        }
        const char* at = block.constData();
        const char* const end = at + block.size();
        if (!parser_.headersComplete() && !parser_.failed()) {
            at += parser_.feedHead(at, end - at);
            if (parser_.headersComplete() && !takeHead()) return;
        }
        if (at < end && !parser_.failed() && !parser_.done()) {
            bool going = true;
            parser_.feed(at, end - at, [&](const char* data, qsizetype size) {
                if (going) going = takeBody(data, size, block);
            });
            if (!going) return;
        }
        if (parser_.failed()) {
            fail(QNetworkReply::ProtocolFailure, parser_.error());
            return;
        }
        if (parser_.done()) {
            endOfBody();
            return;
        }
    }
    if (!socket_ || ended_ || decoderPaused_) return;
    if (peerClosed_ && socket_->bytesAvailable() == 0) {
        parser_.endOfStream();
        if (parser_.done())
            endOfBody();
        else
            fail(QNetworkReply::RemoteHostClosedError, parser_.error());
    }
}

// The answer is framed whole: it completes once what waits for decoding has been decoded.
void HttpConnection::endOfBody()
{
    if (decoderPaused_)
        bodyEnded_ = true;
    else
        complete();
}

// Decodes what waited for room; false while it waits still, or the connection has ended.
bool HttpConnection::drainPending()
{
    if (!decoderPaused_) return !ended_;
    // Woken by more of the socket rather than by room: the decoder goes on only once there is room,
    // or each wake would add a block past the bound.
    if (queueFull()) return false;
    const QByteArray pending = std::exchange(pendingBody_, QByteArray());
    decoderPaused_ = false;
    if (!decode(pending.constData(), pending.size()) || decoderPaused_) return false;
    if (bodyEnded_) {
        complete();
        return false;
    }
    return true;
}

// Body bytes through the decoder, which stops after a block of output when the read queue is full;
// what it did not take waits for room.
bool HttpConnection::decode(const char* data, qsizetype size)
{
    if (decoderPaused_) {
        pendingBody_.append(data, size);
        return true;
    }
    const BodyDecoder::Fed fed = decoder_->feedUntil(
        data, size, [this](const char* out, qsizetype n) { return handOn(out, n, nullptr); },
        [this] { return queueFull(); });
    if (!fed.ok) {
        if (!ended_) fail(QNetworkReply::ProtocolFailure, QStringLiteral("the compressed body is broken"));
        return false;
    }
    if (fed.paused) {
        decoderPaused_ = true;
        pendingBody_.append(data + fed.used, size - fed.used);
    }
    return !ended_;
}

// The head is complete: a redirect to follow ends this connection here; otherwise the body may come,
// decoded when the server compressed it and the request asked for that.
bool HttpConnection::takeHead()
{
    const bool redirect =
        isRedirect(parser_.status()) && plan_.followRedirects && !parser_.header("Location").isEmpty();
    if (!redirect && plan_.decodeBody && parser_.phase() == HttpParser::Phase::Body) {
        decoder_.emplace(QString::fromLatin1(parser_.header("Content-Encoding")));
        if (decoder_->transforms())
            channel_->decoding = true;
        else
            decoder_.reset(); // no coding, identity, or one not known: the bytes as they come
    }
    {
        QMutexLocker lock(&channel_->mutex);
        channel_->head = parser_;
    }
    emit headReady(redirect);
    if (!redirect) return true;
    stop();
    return false;
}

bool HttpConnection::takeBody(const char* data, qsizetype size, const QByteArray& block)
{
    channel_->received += size;
    if (!decoder_)
        return handOn(data, size, data == block.constData() && size == block.size() ? &block : nullptr);
    return decode(data, size);
}

// Body bytes (decoded, when they are) go into the file, or wait for read(); whole is the block they
// are all of, kept as it is rather than copied.
bool HttpConnection::handOn(const char* data, qsizetype size, const QByteArray* whole)
{
    if (ended_) return false;
    if (size <= 0) return true;
    if (plan_.bodyCeiling >= 0 && handedOn_ + size > plan_.bodyCeiling) {
        channel_->tooLarge = true;
        fail(QNetworkReply::UnknownContentError, QStringLiteral("the body is longer than may be kept"));
        return false;
    }
    bool written = true;
    bool savingToFile = false;
    {
        QMutexLocker lock(&channel_->mutex);
        if (channel_->detached) {
            lock.unlock();
            stop();
            return false;
        }
        if (channel_->saveFailed) {
            written = false;
        } else if (channel_->file) {
            savingToFile = true;
            written = channel_->file->write(data, size) == size;
            if (written) channel_->saved += size;
        } else {
            channel_->blocks.push_back(whole ? *whole : QByteArray(data, size));
            channel_->buffered += size;
        }
    }
    if (!written) {
        channel_->saveFailed = true;
        fail(QNetworkReply::UnknownContentError, QStringLiteral("the body could not be written"));
        return false;
    }
    handedOn_ += size;
    report(savingToFile);
    return true;
}

// The window hears of the body through one report at a time. A body going into a file is followed
// only by its count, so a report every few milliseconds is plenty; one read by the window is
// reported at once.
void HttpConnection::report(bool throttled)
{
    if (channel_->notified) return;
    const qint64 gap = plan_.fileReportGap.count();
    if (throttled && sinceReport_.isValid() && sinceReport_.elapsed() < gap) {
        if (!reportLater_->isActive()) reportLater_->start(int(gap - sinceReport_.elapsed()));
        return;
    }
    channel_->notified = true;
    sinceReport_.start();
    emit bodyCame();
}

void HttpConnection::complete()
{
    if (decoder_ && parser_.bodyBytes() > 0 && !decoder_->finished()) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("the compressed body ends before its stream"));
        return;
    }
    emit step(HttpGet::Closing);
    dropSocket();
    emit step(HttpGet::Closed);
    stop();
    emit ended();
}

void HttpConnection::fail(QNetworkReply::NetworkError code, const QString& why)
{
    if (ended_) return;
    stop();
    {
        QMutexLocker lock(&channel_->mutex);
        channel_->error = code;
        channel_->errorString = why;
    }
    emit ended();
}

void HttpConnection::stop()
{
    ended_ = true;
    if (stall_) stall_->stop();
    if (reportLater_) reportLater_->stop();
    dropSocket();
}

void HttpConnection::dropSocket()
{
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

HttpGet::HttpGet(QObject* parent) : QObject(parent) {}

HttpGet::~HttpGet()
{
    abort();
}

void HttpGet::start(const Request& request)
{
    request_ = request;
    redirects_ = 0;
    connectTo(request.url);
}

void HttpGet::connectTo(const QUrl& url)
{
    dropConnection();
    url_ = url;
    head_ = HttpParser(request_.method == "HEAD");
    headersIn_ = false;
    channel_ = std::make_shared<HttpChannel>();
    channel_->readLimit = readBufferSize_;
    channel_->file = file_; // a file given before the answer takes its body from the first byte

    if (!Network::IsWebAddress(url)) {
        fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("not a web address"));
        return;
    }
    const bool tls = url.scheme() == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl()) {
        fail(QNetworkReply::SslHandshakeFailedError, QStringLiteral("TLS is not available"));
        return;
    }
    const QNetworkProxy proxy = effectiveProxy(request_.proxy, url);
    const bool viaPlainProxy = !tls && proxy.type() == QNetworkProxy::HttpProxy;

    HttpConnection::Plan plan;
    plan.tls = tls;
    plan.socketProxy = viaPlainProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
    plan.host = viaPlainProxy ? proxy.hostName() : url.host();
    plan.port = viaPlainProxy ? proxy.port() : quint16(url.port(tls ? 443 : 80));
    // Built here, where the cookie jar and the user agent live.
    plan.message = requestMessage(viaPlainProxy);
    plan.headRequest = request_.method == "HEAD";
    plan.followRedirects = request_.followRedirects;
    plan.stallTimeout = request_.stallTimeout;
    plan.decodeBody = request_.decodeBody;
    plan.bodyCeiling = request_.bodyCeiling;
    plan.fileReportGap = Timing::current().fileBodyReport;

    auto* connection = new HttpConnection(channel_, std::move(plan));
    connection->moveToThread(transferThread());
    const quint64 id = ++connectionId_;
    connect(connection, &HttpConnection::step, this, [this, id](int s) {
        if (id == connectionId_) emit step(s);
    });
    connect(connection, &HttpConnection::headReady, this, [this, id](bool redirect) {
        if (id == connectionId_) headArrived(redirect);
    });
    connect(connection, &HttpConnection::bodyCame, this, [this, id] {
        if (id == connectionId_) bodyArrived();
    });
    connect(connection, &HttpConnection::ended, this, [this, id] {
        if (id == connectionId_) connectionEnded();
    });
    connection_ = connection;

    QPointer<HttpGet> alive = this;
    emit step(Resolving);
    if (!alive || id != connectionId_) return;
    QMetaObject::invokeMethod(connection, &HttpConnection::open, Qt::QueuedConnection);
}

QByteArray HttpGet::requestMessage(bool viaPlainProxy) const
{
    QByteArray target = viaPlainProxy ? url_.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                      : url_.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (!viaPlainProxy && url_.hasQuery()) target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();

    QByteArray message = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url_) + "\r\n";
    const auto& headers = request_.headers;
    for (const auto& [name, value] : headers) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        // A line break in a value would start a header of the caller's choosing.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
            continue;
        message += name + ": " + value + "\r\n";
    }
    if (!hasHeader(headers, "User-Agent"))
        message += "User-Agent: " + Network::userAgent().toLatin1() + "\r\n";
    if (!hasHeader(headers, "Accept")) message += "Accept: */*\r\n";
    if (!hasHeader(headers, "Cookie")) {
        QByteArray cookies;
        for (const QNetworkCookie& cookie : Network::cookieJar()->cookiesForUrl(url_))
            cookies += (cookies.isEmpty() ? "" : "; ") + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!cookies.isEmpty()) message += "Cookie: " + cookies + "\r\n";
    }
    if (!request_.body.isEmpty() || request_.method == "POST")
        message += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
    message += "Connection: close\r\n\r\n" + request_.body;
    return message;
}

void HttpGet::headArrived(bool redirect)
{
    {
        QMutexLocker lock(&channel_->mutex);
        head_ = channel_->head;
    }
    if (redirect) {
        this->redirect();
        return;
    }
    storeCookies();
    headersIn_ = true;
    QPointer<HttpGet> alive = this;
    const quint64 id = connectionId_;
    emit step(Received);
    if (!alive || id != connectionId_) return;
    emit headersReceived();
}

void HttpGet::bodyArrived()
{
    channel_->notified = false;
    QPointer<HttpGet> alive = this;
    const quint64 id = connectionId_;
    if (bytesAvailable() > 0) {
        emit readyRead();
        if (!alive || id != connectionId_) return;
    }
    emit bodyProgress();
}

void HttpGet::connectionEnded()
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString why;
    {
        QMutexLocker lock(&channel_->mutex);
        error = channel_->error;
        why = channel_->errorString;
    }
    // It has nothing more to say; what it left to read stays in the channel.
    if (connection_) QMetaObject::invokeMethod(connection_, &HttpConnection::close, Qt::QueuedConnection);
    connection_ = nullptr;
    if (error != QNetworkReply::NoError)
        fail(error, why);
    else
        finish();
}

void HttpGet::redirect()
{
    storeCookies();
    const QUrl next = url_.resolved(QUrl::fromEncoded(head_.header("Location")));
    if (++redirects_ > Network::kMaxRedirects) {
        fail(QNetworkReply::TooManyRedirectsError, QStringLiteral("too many redirects"));
        return;
    }
    if (!Network::IsWebAddress(next) ||
        (url_.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
        fail(QNetworkReply::InsecureRedirectError,
             QStringLiteral("a redirect to an address that may not be followed"));
        return;
    }
    if (head_.status() == 303 ||
        ((head_.status() == 301 || head_.status() == 302) && request_.method == "POST")) {
        request_.method = "GET";
        request_.body.clear();
    }
    connectTo(next);
}

void HttpGet::storeCookies()
{
    QList<QNetworkCookie> cookies;
    for (const auto& [name, value] : head_.headers())
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            cookies += QNetworkCookie::parseCookies(value);
    if (!cookies.isEmpty()) Network::cookieJar()->setCookiesFromUrl(cookies, url_);
}

void HttpGet::fail(QNetworkReply::NetworkError code, const QString& why)
{
    if (finished_) return;
    failed_ = true;
    errorCode_ = code;
    error_ = why;
    dropConnection();
    finish();
}

void HttpGet::finish()
{
    if (finished_) return;
    finished_ = true;
    emit finished();
}

qint64 HttpGet::bytesAvailable() const
{
    return channel_ ? channel_->buffered.load() : 0;
}

QByteArray HttpGet::read(qint64 maxSize)
{
    if (!channel_ || maxSize <= 0) return {};
    QByteArray out;
    bool resume = false;
    {
        QMutexLocker lock(&channel_->mutex);
        std::deque<QByteArray>& blocks = channel_->blocks;
        while (maxSize > 0 && !blocks.empty()) {
            QByteArray& front = blocks.front();
            const qsizetype left = front.size() - channel_->frontTaken;
            const qsizetype n = qsizetype(std::min<qint64>(left, maxSize));
            if (out.isEmpty() && channel_->frontTaken == 0 && n == front.size())
                out = std::move(front); // a whole block, without a copy
            else
                out.append(front.constData() + channel_->frontTaken, n);
            maxSize -= n;
            if (n == left) {
                blocks.pop_front();
                channel_->frontTaken = 0;
            } else {
                channel_->frontTaken += n;
            }
        }
        channel_->buffered -= out.size();
        if (channel_->waitingForRoom &&
            (channel_->readLimit <= 0 || channel_->buffered < channel_->readLimit)) {
            channel_->waitingForRoom = false;
            resume = true;
        }
    }
    if (resume) letConnectionRead();
    return out;
}

void HttpGet::setReadBufferSize(qint64 bytes)
{
    readBufferSize_ = bytes;
    if (!channel_) return;
    bool resume = false;
    {
        QMutexLocker lock(&channel_->mutex);
        channel_->readLimit = bytes;
        if (channel_->waitingForRoom && (bytes <= 0 || channel_->buffered < bytes)) {
            channel_->waitingForRoom = false;
            resume = true;
        }
    }
    if (resume) letConnectionRead();
}

bool HttpGet::saveBodyTo(QIODevice* file)
{
    file_ = file;
    if (!channel_) return true;
    bool written = true;
    bool resume = false;
    {
        QMutexLocker lock(&channel_->mutex);
        for (const QByteArray& block : channel_->blocks) {
            const qsizetype skip = &block == &channel_->blocks.front() ? channel_->frontTaken : 0;
            const qsizetype n = block.size() - skip;
            if (file->write(block.constData() + skip, n) != n) {
                written = false;
                break;
            }
            channel_->saved += n;
        }
        channel_->blocks.clear();
        channel_->frontTaken = 0;
        channel_->buffered = 0;
        channel_->file = file;
        resume = std::exchange(channel_->waitingForRoom, false);
    }
    // The connection fails at its next block; what follows must not land after a gap.
    if (!written) channel_->saveFailed = true;
    if (resume) letConnectionRead();
    return written;
}

qint64 HttpGet::bodySaved() const
{
    return channel_ ? channel_->saved.load() : 0;
}

bool HttpGet::saveFailed() const
{
    return channel_ && channel_->saveFailed;
}

qint64 HttpGet::bodyReceived() const
{
    return channel_ ? channel_->received.load() : 0;
}

bool HttpGet::bodyDecoded() const
{
    return channel_ && channel_->decoding;
}

bool HttpGet::tooLarge() const
{
    return channel_ && channel_->tooLarge;
}

void HttpGet::letConnectionRead()
{
    if (connection_) QMetaObject::invokeMethod(connection_, &HttpConnection::pull, Qt::QueuedConnection);
}

void HttpGet::abort()
{
    dropConnection();
    finished_ = true;
}

// The connection goes; once this has returned it writes nothing more into the file.
void HttpGet::dropConnection()
{
    ++connectionId_;
    if (!connection_) return;
    {
        QMutexLocker lock(&channel_->mutex);
        channel_->detached = true;
        channel_->file = nullptr;
    }
    QMetaObject::invokeMethod(connection_, &HttpConnection::close, Qt::QueuedConnection);
    connection_ = nullptr;
}

void ReleaseHttpGet(QPointer<HttpGet>& get)
{
    if (!get) return;
    HttpGet* request = get;
    get = nullptr;
    request->disconnect();
    request->abort();
    request->deleteLater();
}

} // namespace Lunovex

#include "HttpGet.moc"
