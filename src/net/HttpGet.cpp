#include "net/HttpGet.h"

#include "net/BodyDecoder.h"
#include "net/IdleConnection.h"
#include "net/Network.h"
#include "platform/Clock.h"
#include "platform/Log.h"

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
#include <vector>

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

// The comma-separated tokens of a header, in lower case.
QList<QByteArray> headerTokens(const QByteArray& value)
{
    QList<QByteArray> tokens;
    for (const QByteArray& token : value.toLower().split(','))
        tokens.append(token.trimmed());
    return tokens;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    return host;
}

// The proxy a request goes through: its own, or the one the system names for the address (the
// desktop's settings, http_proxy, https_proxy and no_proxy), as Qt resolves it.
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

// What a failed handshake's certificate errors come to: one nobody vouches for says so first, as
// trusting it is what would have to change.
FailureKind certificateFailure(const QList<QSslError>& errors)
{
    bool expired = false;
    bool mismatch = false;
    bool untrusted = false;
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::NoError:
            break;
        case QSslError::HostNameMismatch:
            mismatch = true;
            break;
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            expired = true;
            break;
        default:
            untrusted = true;
            break;
        }
    }
    if (untrusted) return FailureKind::CertificateUntrusted;
    if (expired) return FailureKind::CertificateExpired;
    if (mismatch) return FailureKind::CertificateNameMismatch;
    return FailureKind::SecureChannelFailed;
}

// The proxy's own tongue: the programs that sign the pages they make themselves.
bool signedByProxy(const QByteArray& server)
{
    const QByteArray name = server.trimmed().toLower();
    return name.startsWith("squid") || name.startsWith("tinyproxy");
}

std::atomic<quint64> connectionsOpened{0};
int requestsRunning = 0; // on the window's thread only

class KeptConnections;
KeptConnections* keptConnections = nullptr; // lives on the transfer thread

// Connections whose answer ended exactly where its framing said, each kept a short while for the next
// request to the same server through the same proxy. Only the transfer thread touches it.
class KeptConnections : public QObject
{
public:
    // A kept connection for key that is still open and holds nothing, or nullptr. Its new owner takes
    // it.
    QTcpSocket* take(const QString& key)
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->key != key) continue;
            QTcpSocket* socket = it->socket;
            delete it->expiry;
            kept_.erase(std::next(it).base());
            socket->disconnect(this);
            socket->setParent(nullptr);
            // A server that closed it, or sent something unasked, is noticed here at the latest, also
            // when the socket has not been told yet: its bytes would be read as the next answer.
            if (ConnectionHoldsNothing(*socket)) return socket;
            qCInfo(lcTransfers).nospace().noquote()
                << "a kept connection to " << socket->peerName() << ':' << socket->peerPort()
                << " was closed or holds bytes nobody asked for; it is not used";
            socket->abort();
            delete socket;
            return take(key);
        }
        return nullptr;
    }

    void keep(const QString& key, QTcpSocket* socket, std::chrono::milliseconds idleFor)
    {
        socket->setParent(this);
        // One that speaks or closes while it waits is of no use any more.
        const auto forgetIt = [this, socket] { forget(socket); };
        connect(socket, &QTcpSocket::readyRead, this, forgetIt);
        connect(socket, &QTcpSocket::disconnected, this, forgetIt);
        connect(socket, &QTcpSocket::errorOccurred, this, forgetIt);
        auto* expiry = new QTimer(this);
        expiry->setSingleShot(true);
        connect(expiry, &QTimer::timeout, this, forgetIt);
        expiry->start(idleFor);
        kept_.push_back({key, socket, expiry});
        // The oldest go first: six for a server are as many as method two's slots.
        size_t forKey = 0;
        for (const Kept& kept : kept_)
            forKey += kept.key == key;
        if (forKey > kMaxPerServer) {
            for (const Kept& kept : kept_)
                if (kept.key == key) {
                    forget(kept.socket);
                    break;
                }
        }
        if (kept_.size() > kMaxKept) forget(kept_.front().socket);
    }

private:
    struct Kept
    {
        QString key;
        QTcpSocket* socket;
        QTimer* expiry;
    };

    void forget(QTcpSocket* socket)
    {
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->socket != socket) continue;
            it->expiry->deleteLater();
            kept_.erase(it);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
    }

    static constexpr size_t kMaxPerServer = 6;
    static constexpr size_t kMaxKept = 16;
    std::vector<Kept> kept_;
};

// The one thread every connection runs on; it ends with the application object, and the connections
// kept on it with it.
QThread* transferThread()
{
    static QThread* thread = nullptr;
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("transfers"));
        keptConnections = new KeptConnections;
        keptConnections->moveToThread(thread);
        QObject::connect(thread, &QThread::finished, keptConnections, &QObject::deleteLater);
        thread->start();
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
            thread = nullptr;
            keptConnections = nullptr;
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
    bool waitingForRoom = false;   // the connection stopped until some of the body is read
    QIODevice* file = nullptr;
    bool detached = false; // the HttpGet let go: nothing more is handed on
    HttpParser head;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    TransferFailure failure;

    std::atomic<qint64> buffered{0};
    std::atomic<qint64> saved{0};
    std::atomic<qint64> received{0};
    std::atomic<bool> decoding{false};
    std::atomic<bool> saveFailed{false};
    std::atomic<bool> tooLarge{false};
    std::atomic<bool> notified{false}; // a bodyCame report is on its way

    // Room for more body: it goes into a file, or what waits for read() is below its bound. Called
    // with the mutex held.
    bool hasRoom() const { return file || readLimit <= 0 || buffered.load() < readLimit; }
};

// One request and its answer on the transfer thread: the socket read a block at a time (as much as
// has come, up to the socket's buffer), the answer framed, the body decoded when asked and handed on.
// It reports through its signals, which reach the HttpGet as queued events; it never touches the
// HttpGet itself. An answer that ended exactly at its framing leaves its connection kept for the next
// request to the same place.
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
        bool viaPlainProxy = false;
        QString serverHost; // whom a failure is about: the server,
        QString proxyHost;  // or the proxy (empty without one)
        QString keptKey;    // the kept connections that may carry the request
        QByteArray message;
        bool headRequest = false;
        bool mayResend = false; // asking again changes nothing on the server (GET, HEAD)
        bool followRedirects = true;
        std::chrono::milliseconds stallTimeout{0};
        bool decodeBody = false;
        qint64 bodyCeiling = -1;
        std::chrono::milliseconds fileReportGap{0};
        std::chrono::milliseconds keptFor{0}; // how long the connection may wait for the next request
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
    void openNew();
    void attach(QTcpSocket* socket);
    void send();
    bool roomForBody();
    bool decodeWaiting();
    bool takeBlock();
    bool takeHead();
    bool takeBody(const char* data, qsizetype size, const QByteArray& block);
    bool handOn(const char* data, qsizetype size, const QByteArray* whole);
    void report(bool throttled);
    void complete();
    bool mayKeep() const;
    void socketFailed(QAbstractSocket::SocketError error);
    void transportFailed(FailureKind kind, const QString& host, QNetworkReply::NetworkError code,
                         const QString& why);
    void fail(FailureKind kind, const QString& host, QNetworkReply::NetworkError code, const QString& why);
    // A proxy's failure about the server behind it.
    void fail(FailureKind kind, const QString& host, const QString& behind, QNetworkReply::NetworkError code,
              const QString& why);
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
    // The body as framed and not decoded yet: at most what one read of the socket brought, as the
    // socket is read again only once this is empty.
    QByteArray undecoded_;
    qsizetype undecodedTaken_ = 0;
    QList<QSslError> sslErrors_;
    qint64 handedOn_ = 0;
    bool reused_ = false;       // a kept connection, not one opened for this request
    bool answerBegun_ = false;  // a byte of the answer came
    bool bytesPastEnd_ = false; // the server sent more than the answer
    bool peerClosed_ = false;
    bool receiving_ = false;
    bool ended_ = false;
};

// A kept connection to the same place carries the request when there is one; otherwise a new one.
void HttpConnection::open()
{
    if (ended_) return;
    reportLater_ = new QTimer(this);
    reportLater_->setSingleShot(true);
    connect(reportLater_, &QTimer::timeout, this, [this] { report(false); });
    if (plan_.stallTimeout.count() > 0) {
        stall_ = new QTimer(this);
        stall_->setSingleShot(true);
        stall_->setInterval(plan_.stallTimeout);
        connect(stall_, &QTimer::timeout, this, [this] {
            fail(FailureKind::TimedOut, plan_.serverHost, QNetworkReply::TimeoutError,
                 QStringLiteral("the server sent nothing in time"));
        });
        stall_->start();
    }
    if (QTcpSocket* kept = keptConnections ? keptConnections->take(plan_.keptKey) : nullptr) {
        reused_ = true;
        qCInfo(lcTransfers).nospace().noquote()
            << "the kept connection to " << plan_.host << ':' << plan_.port << " carries the next request";
        attach(kept);
        emit step(HttpGet::Resolved);
        emit step(HttpGet::Connecting);
        send();
        return;
    }
    openNew();
}

void HttpConnection::openNew()
{
    reused_ = false;
    QTcpSocket* socket = plan_.tls ? new QSslSocket : new QTcpSocket;
    attach(socket);
    // What is not taken off the socket waits in the kernel: a body read slowly slows the server.
    socket->setReadBufferSize(Network::kReadBufferBytes);
    socket->setProxy(plan_.socketProxy);
    connect(socket, &QTcpSocket::hostFound, this, [this] {
        emit step(HttpGet::Resolved);
        emit step(HttpGet::Connecting);
    });
    const quint64 number = ++connectionsOpened;
    qCInfo(lcTransfers).nospace().noquote()
        << "connection " << number << " opened to " << plan_.host << ':' << plan_.port
        << (plan_.socketProxy.type() == QNetworkProxy::HttpProxy ? QStringLiteral(" through the proxy %1:%2")
                                                                       .arg(plan_.socketProxy.hostName())
                                                                       .arg(plan_.socketProxy.port())
                                                                 : QString());
    if (plan_.tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &HttpConnection::send);
        connect(ssl, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
        ssl->connectToHostEncrypted(plan_.host, plan_.port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpConnection::send);
        socket->connectToHost(plan_.host, plan_.port);
    }
}

void HttpConnection::attach(QTcpSocket* socket)
{
    socket_ = socket;
    socket->setParent(this);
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
            socketFailed(error);
        }
    });
}

void HttpConnection::send()
{
    if (!socket_ || ended_) return;
    emit step(HttpGet::Connected);
    emit step(HttpGet::Sending);
    socket_->write(plan_.message);
    emit step(HttpGet::Sent);
}

// The one rule for going on: more is taken off the socket, or out of the decoder, only while the body
// has room (a file, or a read queue below its bound). Where it has none, the connection is marked as
// waiting, and the reader wakes it once it has made room; the look and the mark are one step under
// the channel's lock, so that no wake is missed. Asked before each read of the socket and after each
// block the decoder gives.
bool HttpConnection::roomForBody()
{
    QMutexLocker lock(&channel_->mutex);
    if (channel_->hasRoom()) return true;
    channel_->waitingForRoom = true;
    return false;
}

// Takes what the connection has through the parser and the decoder, as far as there is room. An
// answer ends as soon as it is framed and nothing of it waits to be decoded.
void HttpConnection::pull()
{
    while (socket_ && !ended_) {
        if (!decodeWaiting()) return;
        if (parser_.done()) {
            complete();
            return;
        }
        if (!roomForBody()) return;
        if (socket_->bytesAvailable() > 0) {
            if (!takeBlock()) return;
            continue;
        }
        if (!peerClosed_) return;
        // Closed with nothing more to read: the end of a body framed by it, or a cut.
        parser_.endOfStream();
        if (!parser_.done()) {
            transportFailed(FailureKind::CutShort, plan_.serverHost, QNetworkReply::RemoteHostClosedError,
                            parser_.error());
            return;
        }
    }
}

// The framed body through the decoder, until none of it waits; false when the decoder stopped for room
// (the connection is marked waiting) or failed. With nothing waiting it still gives the decoder a turn:
// it may hold output of its own from when it stopped.
bool HttpConnection::decodeWaiting()
{
    if (!decoder_ || (undecoded_.isEmpty() && decoder_->finished())) return true;
    if (!roomForBody()) return false;
    const BodyDecoder::Fed fed = decoder_->feedUntil(
        undecoded_.constData() + undecodedTaken_, undecoded_.size() - undecodedTaken_,
        [this](const char* out, qsizetype n) { return handOn(out, n, nullptr); },
        [this] { return !roomForBody(); });
    if (!fed.ok) {
        if (!ended_)
            fail(FailureKind::BadCompression, plan_.serverHost, QNetworkReply::ProtocolFailure,
                 QStringLiteral("the compressed body is broken"));
        return false;
    }
    undecodedTaken_ += fed.used;
    if (undecodedTaken_ == undecoded_.size()) {
        undecoded_.clear();
        undecodedTaken_ = 0;
    }
    return !fed.paused && !ended_;
}

// All that has come: the socket then hands over its buffer without copying it. False when the
// connection has ended (or went on to a redirect).
bool HttpConnection::takeBlock()
{
    const QByteArray block = socket_->read(socket_->bytesAvailable());
    if (block.isEmpty()) return false;
    answerBegun_ = true;
    if (stall_) stall_->start();
    if (!receiving_) {
        receiving_ = true;
        emit step(HttpGet::Receiving);
    }
    const char* at = block.constData();
    const char* const end = at + block.size();
    if (!parser_.headersComplete() && !parser_.failed()) {
        at += parser_.feedHead(at, end - at);
        if (parser_.headersComplete() && !takeHead()) return false;
    }
    if (at < end && !parser_.failed() && !parser_.done()) {
        bool going = true;
        at += parser_.feed(at, end - at, [&](const char* data, qsizetype size) {
            if (going) going = takeBody(data, size, block);
        });
        if (!going) return false;
    }
    if (parser_.failed()) {
        const FailureKind kind = parser_.headerLineTooLong() ? FailureKind::HeaderLineTooLong
                                 : parser_.headTooLarge()    ? FailureKind::HeadTooLarge
                                                             : FailureKind::NotHttp;
        fail(kind, plan_.serverHost, QNetworkReply::ProtocolFailure, parser_.error());
        return false;
    }
    if (parser_.done() && at < end) bytesPastEnd_ = true;
    return true;
}

// The head is complete: a redirect to follow ends this connection here; otherwise the body may come,
// decoded when the server compressed it and the request asked for that.
bool HttpConnection::takeHead()
{
    // A proxy that wants a password answers in its own name: no page of it is the server's answer.
    if (plan_.viaPlainProxy && parser_.status() == 407) {
        fail(FailureKind::ProxyNeedsPassword, plan_.proxyHost,
             QNetworkReply::ProxyAuthenticationRequiredError,
             QStringLiteral("the proxy asks for a password"));
        return false;
    }
    // Nor is a page it made because it could not, or would not, fetch the address.
    if (plan_.viaPlainProxy) {
        if (const FailureKind made = ProxyMadeAnswer(parser_); made != FailureKind::None) {
            fail(made, plan_.proxyHost, plan_.serverHost, QNetworkReply::ProxyConnectionRefusedError,
                 QStringLiteral("the proxy answered in its own name, status %1").arg(parser_.status()));
            return false;
        }
    }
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
    undecoded_.append(data, size);
    return true;
}

// Body bytes (decoded, when they are) go into the file, or wait for read(); whole is the block they
// are all of, kept as it is rather than copied.
bool HttpConnection::handOn(const char* data, qsizetype size, const QByteArray* whole)
{
    if (ended_) return false;
    if (size <= 0) return true;
    if (plan_.bodyCeiling >= 0 && handedOn_ + size > plan_.bodyCeiling) {
        channel_->tooLarge = true;
        fail(FailureKind::BodyTooLarge, plan_.serverHost, QNetworkReply::UnknownContentError,
             QStringLiteral("the body is longer than may be kept"));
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
        fail(FailureKind::WriteFailed, QString(), QNetworkReply::UnknownContentError,
             QStringLiteral("the body could not be written"));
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
        // Framed by the connection's end, a stream that stops short was most likely cut off with
        // it; framed by its length or its chunks, the body came as the server meant it, unfinished.
        fail(parser_.bodyEndsWithConnection() ? FailureKind::CutShort : FailureKind::BadCompression,
             plan_.serverHost, QNetworkReply::ProtocolFailure,
             QStringLiteral("the compressed body ends before its stream"));
        return;
    }
    emit step(HttpGet::Closing);
    if (mayKeep() && keptConnections && plan_.keptFor.count() > 0) {
        QTcpSocket* socket = std::exchange(socket_, nullptr);
        socket->disconnect(this);
        keptConnections->keep(plan_.keptKey, socket, plan_.keptFor);
    }
    dropSocket();
    emit step(HttpGet::Closed);
    stop();
    emit ended();
}

// Only a connection whose answer ended exactly at its length or last chunk, that the server means to
// keep open, with nothing more on it, can carry another request: anything else leaves it in a state
// no next answer could be read from. An answer without a body by its framing (HEAD, 204, 304, a
// length of 0) does not leave it either: a server that sends a body with one anyway may send it a
// moment later, after the next request went out, where it would be read as that request's answer.
bool HttpConnection::mayKeep() const
{
    if (!socket_ || peerClosed_ || bytesPastEnd_ || parser_.bodyEndsWithConnection()) return false;
    if (parser_.framedWithoutBody() || !ConnectionHoldsNothing(*socket_)) return false;
    QList<QByteArray> connection = headerTokens(parser_.header("Connection"));
    if (plan_.viaPlainProxy) connection += headerTokens(parser_.header("Proxy-Connection"));
    if (connection.contains("close")) return false;
    return parser_.version() != "HTTP/1.0" || connection.contains("keep-alive");
}

void HttpConnection::socketFailed(QAbstractSocket::SocketError error)
{
    const QString why = socket_->errorString();
    // Through a plain proxy the socket's peer is the proxy.
    const QString peer = plan_.viaPlainProxy ? plan_.proxyHost : plan_.serverHost;
    const QNetworkReply::NetworkError code = networkError(error);
    // Through a tunnel, the proxy tells by its answer to CONNECT that it found no such server, or that
    // the server refused it: the proxy's word, about the server behind it.
    const bool tunnel = plan_.socketProxy.type() == QNetworkProxy::HttpProxy;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ConnectionRefusedError:
        if (tunnel && !reused_)
            return fail(FailureKind::ProxyCannotReach, plan_.proxyHost, plan_.serverHost, code, why);
        if (plan_.viaPlainProxy) return transportFailed(FailureKind::ProxyRefused, peer, code, why);
        return transportFailed(error == QAbstractSocket::HostNotFoundError ? FailureKind::HostNotFound
                                                                           : FailureKind::ConnectionRefused,
                               peer, code, why);
    case QAbstractSocket::SocketAccessError:
        if (tunnel) return fail(FailureKind::ProxyDeclined, plan_.proxyHost, plan_.serverHost, code, why);
        return transportFailed(FailureKind::Other, peer, code, why);
    case QAbstractSocket::SocketTimeoutError:
        return transportFailed(FailureKind::TimedOut, peer, code, why);
    case QAbstractSocket::SslHandshakeFailedError:
        return transportFailed(certificateFailure(sslErrors_), plan_.serverHost, code, why);
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return transportFailed(FailureKind::SecureChannelFailed, plan_.serverHost, code, why);
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
        return transportFailed(FailureKind::ProxyRefused, plan_.proxyHost, code, why);
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return transportFailed(FailureKind::ProxyNeedsPassword, plan_.proxyHost, code, why);
    default:
        return transportFailed(FailureKind::Other, peer, code, why);
    }
}

// A kept connection the server let go of just as the request went out fails before a byte of the
// answer came: the request goes once more on a new connection, when asking again is harmless.
void HttpConnection::transportFailed(FailureKind kind, const QString& host, QNetworkReply::NetworkError code,
                                     const QString& why)
{
    if (reused_ && !answerBegun_ && plan_.mayResend && !ended_) {
        qCInfo(lcTransfers).nospace().noquote()
            << "the kept connection to " << plan_.host << ':' << plan_.port << " had gone; asking again";
        dropSocket();
        peerClosed_ = false;
        parser_ = HttpParser(plan_.headRequest);
        openNew();
        return;
    }
    fail(kind, host, code, why);
}

void HttpConnection::fail(FailureKind kind, const QString& host, QNetworkReply::NetworkError code,
                          const QString& why)
{
    fail(kind, host, QString(), code, why);
}

void HttpConnection::fail(FailureKind kind, const QString& host, const QString& behind,
                          QNetworkReply::NetworkError code, const QString& why)
{
    if (ended_) return;
    stop();
    {
        QMutexLocker lock(&channel_->mutex);
        channel_->error = code;
        channel_->errorString = why;
        channel_->failure = {kind, host, behind};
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
    if (!counted_) ++requestsRunning;
    counted_ = true;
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
        fail({FailureKind::Other, url.host()}, QNetworkReply::ProtocolUnknownError,
             QStringLiteral("not a web address"));
        return;
    }
    const bool tls = url.scheme() == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl()) {
        fail({FailureKind::SecureChannelFailed, url.host()}, QNetworkReply::SslHandshakeFailedError,
             QStringLiteral("TLS is not available"));
        return;
    }
    const QNetworkProxy proxy = effectiveProxy(request_.proxy, url);
    const bool viaPlainProxy = !tls && proxy.type() == QNetworkProxy::HttpProxy;
    const quint16 port = quint16(url.port(tls ? 443 : 80));

    HttpConnection::Plan plan;
    plan.tls = tls;
    plan.socketProxy = viaPlainProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
    plan.viaPlainProxy = viaPlainProxy;
    plan.host = viaPlainProxy ? proxy.hostName() : url.host();
    plan.port = viaPlainProxy ? proxy.port() : port;
    plan.serverHost = url.host();
    plan.proxyHost = proxy.type() == QNetworkProxy::NoProxy ? QString() : proxy.hostName();
    // The same server through the same proxy (as the same user of it).
    plan.keptKey = QStringLiteral("%1://%2:%3 %4 %5:%6 %7")
                       .arg(url.scheme(), url.host())
                       .arg(port)
                       .arg(int(proxy.type()))
                       .arg(proxy.hostName())
                       .arg(proxy.port())
                       .arg(proxy.user());
    // Built here, where the cookie jar and the user agent live.
    plan.message = requestMessage(viaPlainProxy ? &proxy : nullptr);
    plan.headRequest = request_.method == "HEAD";
    plan.mayResend = request_.method == "GET" || request_.method == "HEAD";
    plan.followRedirects = request_.followRedirects;
    plan.stallTimeout = request_.stallTimeout;
    plan.decodeBody = request_.decodeBody;
    plan.bodyCeiling = request_.bodyCeiling;
    plan.fileReportGap = Timing::current().fileBodyReport;
    plan.keptFor = Timing::current().keptConnection;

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

QByteArray RefererSent(const QByteArray& referer, const QUrl& target)
{
    const QUrl from = QUrl::fromEncoded(referer.trimmed(), QUrl::StrictMode);
    if (!from.isValid() || from.host().isEmpty() ||
        (from.scheme() != QLatin1String("http") && from.scheme() != QLatin1String("https")))
        return {};
    if (from.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) return {};
    const int defaultPort = from.scheme() == QLatin1String("https") ? 443 : 80;
    const int targetDefault = target.scheme() == QLatin1String("https") ? 443 : 80;
    const bool sameOrigin = from.scheme() == target.scheme() &&
                            from.host().compare(target.host(), Qt::CaseInsensitive) == 0 &&
                            from.port(defaultPort) == target.port(targetDefault);
    if (sameOrigin) return from.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    return from.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo) +
           '/';
}

QByteArray HttpGet::requestMessage(const QNetworkProxy* plainProxy) const
{
    const bool viaPlainProxy = plainProxy != nullptr;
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
        // Each hop's Referer is worked out for that hop: a redirect to another host learns the origin
        // only, never the search that led here.
        if (name.compare("Referer", Qt::CaseInsensitive) == 0) {
            const QByteArray sent = RefererSent(value, url_);
            if (!sent.isEmpty()) message += name + ": " + sent + "\r\n";
            continue;
        }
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
    // A proxy named with a user (http_proxy=http://user:password@host:port) is told who asks.
    if (viaPlainProxy && !plainProxy->user().isEmpty())
        message += "Proxy-Authorization: Basic " +
                   (plainProxy->user() + QLatin1Char(':') + plainProxy->password()).toUtf8().toBase64() +
                   "\r\n";
    // The connection may carry the next request too, where the server allows it.
    message += "Connection: keep-alive\r\n\r\n" + request_.body;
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
    TransferFailure failure;
    {
        QMutexLocker lock(&channel_->mutex);
        error = channel_->error;
        why = channel_->errorString;
        failure = channel_->failure;
    }
    // It has nothing more to say; what it left to read stays in the channel.
    if (connection_) QMetaObject::invokeMethod(connection_, &HttpConnection::close, Qt::QueuedConnection);
    connection_ = nullptr;
    if (error != QNetworkReply::NoError)
        fail(failure, error, why);
    else
        finish();
}

void HttpGet::redirect()
{
    storeCookies();
    const QUrl next = url_.resolved(QUrl::fromEncoded(head_.header("Location")));
    if (++redirects_ > Network::kMaxRedirects) {
        fail({FailureKind::BadRedirect, url_.host()}, QNetworkReply::TooManyRedirectsError,
             QStringLiteral("too many redirects"));
        return;
    }
    if (!Network::IsWebAddress(next) ||
        (url_.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
        fail({FailureKind::BadRedirect, url_.host()}, QNetworkReply::InsecureRedirectError,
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

void HttpGet::fail(const TransferFailure& failure, QNetworkReply::NetworkError code, const QString& why)
{
    if (finished_) return;
    failed_ = true;
    errorCode_ = code;
    error_ = why;
    failure_ = failure;
    if (failure_.kind == FailureKind::None) failure_.kind = FailureKind::Other;
    dropConnection();
    finish();
}

void HttpGet::finish()
{
    if (finished_) return;
    finished_ = true;
    uncount();
    emit finished();
}

void HttpGet::uncount()
{
    if (counted_) --requestsRunning;
    counted_ = false;
}

int HttpGet::running()
{
    return requestsRunning;
}

quint64 HttpGet::connectionsOpened()
{
    return Lunovex::connectionsOpened.load();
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
        resume = channel_->waitingForRoom && channel_->hasRoom();
        if (resume) channel_->waitingForRoom = false;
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
        resume = channel_->waitingForRoom && channel_->hasRoom();
        if (resume) channel_->waitingForRoom = false;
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
    uncount();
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

FailureKind ProxyMadeAnswer(const HttpParser& answer)
{
    const int status = answer.status();
    const bool ownPage = !answer.header("X-Squid-Error").isEmpty() || signedByProxy(answer.header("Server"));
    // A gateway's failure: the proxy could not get an answer from the server. (A 503 that says when to
    // come back is the publisher's, asking to be asked less; one signed by a server of its own is that
    // server's, passed on: the publisher busy, or its own gateway failing.)
    const bool gatewayFailed = (status == 502 || status == 503 || status == 504) &&
                               answer.header("Retry-After").isEmpty() && answer.header("Server").isEmpty();
    if (ownPage && status >= 500) return FailureKind::ProxyCannotReach;
    if (ownPage && status >= 400) return FailureKind::ProxyDeclined;
    // squid refuses with a redirect elsewhere where told to (deny_info with an address), and marks it:
    // its refusal, not a redirect of the server's to be followed.
    if (isRedirect(status) && !answer.header("X-Squid-Error").isEmpty()) return FailureKind::ProxyDeclined;
    if (gatewayFailed) return FailureKind::ProxyCannotReach;
    return FailureKind::None;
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
