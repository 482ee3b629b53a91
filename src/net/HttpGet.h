#pragma once

#include "net/HttpParser.h"
#include "net/TransferFailure.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

class QIODevice;

namespace Lunovex {

class HttpConnection;
struct HttpChannel;

// One HTTP/1.1 request, answered by one response that HttpParser frames, so that the transfers know
// exactly whether a body came whole. (Qt's own HTTP stack finishes a reply without an error when the
// connection closes while it still has unread bytes, chunked or not; a cut-off body then looks
// complete.)
//
// A connection whose answer ended exactly at its framing, and that the server keeps open, waits a
// short while (Timing::keptConnection) for the next request to the same server through the same
// proxy; one that the server closed meanwhile is asked again on a new connection, for a GET or HEAD.
// A connection left in any other state (cut, stopped, framed by its close, bytes past the answer, a
// redirect's, whose body is not read) is closed.
//
// Redirects are followed (at most Network::kMaxRedirects, never from https to http); the headers
// and body reported are the final answer's. Requests carry the shared cookies and store the ones
// set by every answer, redirects included. TLS certificates are verified.
//
// The object lives on the window's thread and reports there; its connection runs on the transfer
// thread, which reads the socket in large blocks, frames the answer, decodes it when asked and, once
// the body has a file, writes it there, so that a fast transfer never holds up the window. Nothing
// here blocks.
class HttpGet : public QObject
{
    Q_OBJECT

public:
    // The steps of a request, numbered as the Internet Transfer control reports them.
    enum Step {
        Resolving = 1,
        Resolved = 2,
        Connecting = 3,
        Connected = 4,
        Sending = 5,
        Sent = 6,
        Receiving = 7,
        Received = 8,
        Closing = 9,
        Closed = 10
    };
    Q_ENUM(Step)

    struct Request
    {
        QUrl url;
        QByteArray method = "GET";
        QByteArray body;
        // Sent as given; Host, Connection and Content-Length are ours, and User-Agent, Accept and
        // Cookie are added when the list has none.
        QList<QPair<QByteArray, QByteArray>> headers;
        // DefaultProxy: the one the system names for the address (none for a loopback address).
        QNetworkProxy proxy{QNetworkProxy::DefaultProxy};
        bool followRedirects = true;
        // Fails the request when nothing at all comes for this long (0: wait for ever).
        std::chrono::milliseconds stallTimeout{0};
        // A body the server compressed on its own (Content-Encoding gzip, deflate or br; nothing
        // here asks for one) is decoded as it comes; a stream that does not decode fails the
        // transfer (FailureKind::BadCompression), one that stops short with the connection is cut.
        bool decodeBody = false;
        // The body, decoded or as it came, may not be longer than this (-1: no bound); one that is
        // fails the transfer there, whatever its length said.
        qint64 bodyCeiling = -1;
    };

    explicit HttpGet(QObject* parent = nullptr);
    ~HttpGet() override;

    void start(const Request& request);
    // Ends the request at once; nothing is reported after it.
    void abort();

    // The final answer's status line and headers, once headersReceived() has come.
    bool headersIn() const { return headersIn_; }
    const HttpParser& answer() const { return head_; }

    // The body's bytes not read yet. Reading makes room for more to come off the connection.
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxSize);
    QByteArray readAll() { return read(bytesAvailable()); }

    // The body from now on goes into file (it may be given before start()), written on the transfer
    // thread; what has come and was not read is written first. Nothing is left to read() after it.
    // False when that first write failed. The file must stay open until the request has finished or
    // was aborted.
    bool saveBodyTo(QIODevice* file);
    // Body bytes written into the file so far.
    qint64 bodySaved() const;
    // A write into the file failed; the transfer fails with it.
    bool saveFailed() const;
    // The final answer's body bytes as they came off the connection (before any decoding).
    qint64 bodyReceived() const;
    // The final answer's body is being decoded (see Request::decodeBody).
    bool bodyDecoded() const;
    // It was longer than its ceiling (decoded, when it is); the transfer failed there.
    bool tooLarge() const;

    bool isFinished() const { return finished_; }
    // Finished without the whole answer: refused, reset, cut short, not HTTP, TLS, time-out.
    bool failed() const { return failed_; }
    QString errorString() const { return error_; }
    // What failed, in Qt's network error numbers (NoError while nothing has).
    QNetworkReply::NetworkError error() const { return errorCode_; }
    // Why, as the window tells it (kind None while nothing has failed).
    TransferFailure failure() const { return failure_; }

    // How many connections the transfers have opened so far (kept ones carry more than one request).
    static quint64 connectionsOpened();
    // How many requests have started and not ended yet (work that yields to transfers asks).
    static int running();

    // How much body may wait unread before the connection is slowed down (0: no bound).
    void setReadBufferSize(qint64 bytes);

signals:
    void step(int step);
    void headersReceived();
    void readyRead();
    // More of the body came: readable, or written into the file.
    void bodyProgress();
    void finished(); // once, whole or failed

private:
    void uncount();
    void connectTo(const QUrl& url);
    // plainProxy: the proxy an http address goes through, which is sent the whole address.
    QByteArray requestMessage(const QNetworkProxy* plainProxy) const;
    void headArrived(bool redirect);
    void bodyArrived();
    void connectionEnded();
    void redirect();
    void storeCookies();
    void fail(const TransferFailure& failure, QNetworkReply::NetworkError code, const QString& why);
    void finish();
    void dropConnection();
    void letConnectionRead();

    Request request_;
    QUrl url_; // the address now asked (after redirects)
    int redirects_ = 0;
    HttpConnection* connection_ = nullptr; // on the transfer thread; goes by its close()
    quint64 connectionId_ = 0;             // reports of an earlier connection are not this one's
    std::shared_ptr<HttpChannel> channel_;
    HttpParser head_; // the final answer's status line and headers
    QIODevice* file_ = nullptr;
    qint64 readBufferSize_ = 0;
    bool headersIn_ = false;
    bool finished_ = false;
    bool counted_ = false; // among running()
    bool failed_ = false;
    QString error_;
    QNetworkReply::NetworkError errorCode_ = QNetworkReply::NoError;
    TransferFailure failure_;
};

// An answer from the proxy a plain request went to: whether the proxy made it itself, as a gateway that
// could not reach the server (ProxyCannotReach) or as a page or redirect of refusal (ProxyDeclined),
// rather than passing on the server's. Told by the proxy's own marks (squid's X-Squid-Error, a Server
// header naming a proxy program) and by a gateway's failure (502, 503, 504 that no server signed). None
// for an answer that is the server's.
FailureKind ProxyMadeAnswer(const HttpParser& answer);

// The Referer a request to target carries for the page referer, as browsers send it by default: the
// whole address (without its fragment and user) to the same origin, only the origin to another, and
// nothing from https to http, nor for a referer that is not a web address. Empty: no Referer.
QByteArray RefererSent(const QByteArray& referer, const QUrl& target);

// Lets go of a request its holder no longer wants: it ends at once, reports nothing more, and goes
// once control is back in the event loop (it may be the one whose signal is being handled).
void ReleaseHttpGet(QPointer<HttpGet>& get);

} // namespace Lunovex
