#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace Lunovex::Test {

// What the server answers on one path.
struct Route
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers; // sent after the status line, before the defaults
    QByteArray body;
    qint64 generatedBytes = -1; // >= 0: a PDF of that many bytes made on the fly (one page Poppler opens)
    bool sendLength = true;     // a Content-Length header (not with chunked)
    bool chunked = false;       // Transfer-Encoding: chunked
    int delayMs = 0;            // before the status line
    qint64 stallAfter = -1;     // >= 0: send that many body bytes, then nothing (the connection stays)
    qint64 closeAfter = -1;     // >= 0: send that many body bytes, then close the connection
    bool resetOnClose = false;  // with closeAfter: reset the connection instead of closing it
    int closeDelayMs = 0;       // with closeAfter: the close comes this long after the last byte
    QByteArray setCookie;       // a Set-Cookie header
    QByteArray requireCookie;   // "name=value" the request must carry, else 403 with the body below
    QByteArray deniedBody = "<html><head><title>Sign in</title></head><body>login</body></html>";
    QByteArray redirectTo; // answers 302 with this Location
    int throttleBytes = 0; // with throttleMs: this many bytes each throttleMs
    int throttleMs = 0;
    qint64 announcedLength = -1; // >= 0: the Content-Length sent, whatever the body's size
    int chunkBytes = 0;          // with chunked: the size of each chunk (0: 64 KiB)
    QByteArray raw;              // not empty: sent as the whole answer, status line and all, then closed
    QByteArray version = "HTTP/1.1";
    // The answer does not say "Connection: close", and the connection then waits for the next
    // request (a body framed by neither a length nor chunks still ends with the close).
    bool keepAlive = false;
    int closeIdleAfterMs = -1; // with keepAlive, >= 0: the server closes the kept connection this long
                               // after the answer, without a word, as an idle time-out does
    bool closeOnReuse = false; // with keepAlive: a request that comes on a connection that has
                               // answered one already is met by a close, without an answer
    QByteArray afterBody;      // sent right after the answer, as a broken server's bytes too many
    // With keepAlive: sent apart from the answer once it has gone out, as a broken server's bytes too
    // many that come late (a body after a 204, say); lateBytesSettled() tells when they are at the
    // client.
    QByteArray lateBytes;

    static Route pdf(qint64 bytes);
    // The body a pdf(bytes) route sends.
    static QByteArray pdfBody(qint64 bytes);
    static Route html(const QByteArray& page);
};

struct ReceivedRequest
{
    QByteArray method;
    QByteArray path;                       // path and query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;                       // as long as its Content-Length says (a form sent by POST)
    bool viaProxy = false;                 // the request line carried an absolute address
    int connection = 0;                    // the server's number of the connection it came on (from 1)

    // A form's field, sent by POST (application/x-www-form-urlencoded); empty when there is none.
    QString formValue(const QString& name) const;
};

// A small HTTP/1.1 server on loopback for the transfer tests: routes by path (with or without the
// query), records every request, and answers one request per connection, or more on a connection
// where the route keeps it alive.
class FixtureServer : public QObject
{
    Q_OBJECT

public:
    explicit FixtureServer(QObject* parent = nullptr);
    ~FixtureServer() override;

    bool start(quint16 port = 0); // 0: any free port
    // On another address than 127.0.0.1 (a name of this machine's that resolves to loopback).
    bool start(const QHostAddress& address, quint16 port = 0);
    quint16 port() const;
    QString url(const QString& path) const;

    void route(const QString& path, const Route& route);
    // A route decided per request (a session that logs in and lapses); it wins over a fixed one.
    void handle(const QString& path, std::function<Route(const ReceivedRequest&)> handler);

    QList<ReceivedRequest> requests() const;
    QList<ReceivedRequest> requestsFor(const QString& path) const;
    // How many connections the server has accepted so far.
    int connectionsAccepted() const;
    // How many connections' late bytes (Route::lateBytes) have settled: the client's system took them
    // in (acknowledged every byte), or the client had closed the connection. A test that asks its next
    // request after this knows they wait at the client, whether its socket has seen them or not.
    int lateBytesSettled() const;

private:
    class Connection;
    void accept();
    const Route* find(const QByteArray& path) const;
    void record(const ReceivedRequest& request);
    void noteLateBytesSettled();

    QTcpServer server_;
    QHash<QByteArray, Route> routes_;
    QHash<QByteArray, std::function<Route(const ReceivedRequest&)>> handlers_;
    mutable QMutex mutex_;
    QList<ReceivedRequest> requests_;
    int connections_ = 0;
    int lateBytesSettled_ = 0;
};

} // namespace Lunovex::Test
