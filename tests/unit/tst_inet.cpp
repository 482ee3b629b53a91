/*
 * Runs Inet and HttpGet against loopback servers and checks what they read, what they sent and how
 * they fail: header blocks, chunked and decoded bodies, redirects and the Referer, cookies, TLS,
 * kept connections, proxies and failure kinds. Most slots follow one path: route a path on the
 * shared FixtureServer, call Execute, wait with waitHeaders until Execute's work is over, drain
 * the body with readAll, then compare Inet's state with the requests the server recorded. The
 * server, its routes, its recorded requests, the cookie jar and HttpGet's connection count all
 * persist from slot to slot. For that reason, tests read `.last()`, or take a count before and
 * after, rather than assume a fresh history.
 */
#include "net/HttpGet.h"
#include "net/IdleConnection.h"
#include "net/Inet.h"
#include "net/Network.h"
#include "platform/Clock.h"
#include "support/Compressed.h"
#include "support/FixtureServer.h"
#include "support/RunFlow.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <poll.h>
#include <sys/socket.h>

using namespace Lunovex;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::ReceivedRequest;
using Lunovex::Test::Route;

// Lets Route travel as a QTest data column, as `addColumn<Route>` in the connection tests needs.
Q_DECLARE_METATYPE(Lunovex::Test::Route)

namespace {

// Reads the whole body the way the download loop does.
QByteArray readAll(Inet& inet, int chunk = 2048)
{
    // GetChunk is awaited piece by piece, so a slow body arrives as several pieces and possibly
    // some empty ones.
    QByteArray body;
    QElapsedTimer timer;
    timer.start();
    // The 10-second wall keeps a body that stalls without ending from hanging the test; such a
    // body returns whatever arrived before the stall.
    while (timer.elapsed() < 10000) {
        const QByteArray piece = Test::awaited(inet.GetChunk(chunk));
        body += piece;
        // An empty piece alone is not the end, because a silent but open transfer also reads empty
        // (see stalledBodyReadsEmptyWithoutEnding); only empty together with TransferEnded stops
        // the loop.
        if (piece.isEmpty() && inet.TransferEnded()) break;
    }
    return body;
}

// True once Inet stops executing within 20 seconds. That covers headers in, a failure, or a
// cancel, so callers still check GetHeader or TransferFailed to tell which one happened.
bool waitHeaders(Inet& inet)
{
    return Test::serveUntil([&] { return !inet.StillExecuting(); }, milliseconds(20'000));
}

// A file that cannot be opened yields an empty array, so a missing fixture shows up later as a
// certificate or key that does not load.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(LUNOVEX_FIXTURES "/tls/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A TLS server on loopback with a self-signed certificate for 127.0.0.1, answering every request
// with a small PDF.
class TlsServer : public QObject
{
public:
    // The certificate and key come from the fixture folder; the server serves the same nine-byte
    // PDF for every request it completes.
    TlsServer()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(fixture("cert.pem")));
        config.setPrivateKey(QSslKey(fixture("key.pem"), QSsl::Rsa));
        server_.setSslConfiguration(config);
        // Several connections may be pending at once, so the loop drains them all each time the
        // signal fires.
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // Nothing is answered until the bytes read in this call contain the blank line
                    // that ends a request head.
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    // Content-Length 9 counts "%PDF-1.4" (8 bytes) plus the newline. Connection:
                    // close tells the client not to keep the socket.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 9\r\n"
                                  "Connection: close\r\n\r\n%PDF-1.4\n");
                    socket->disconnectFromHost();
                });
        });
        // No port is given, so the system picks a free one, which url() reads back.
        server_.listen(QHostAddress::LocalHost);
    }
    QString url() const
    {
        return QStringLiteral("https://127.0.0.1:%1/secure.pdf").arg(server_.serverPort());
    }

private:
    QSslServer server_;
};

} // namespace

// A single FixtureServer serves every slot in declaration order, so routes registered earlier,
// such as /a.pdf, are still there for later slots.
class InetTest : public QObject
{
    Q_OBJECT

    FixtureServer server;

private slots:
    void initTestCase()
    {
        // Every slot relies on this server, so a failed start fails the whole case.
        QVERIFY(server.start());
        // Sets the chunk wait of the current Timing to 50 ms for every slot that follows, which
        // keeps loops of GetChunk calls on a silent body short.
        Timing::current().chunkWait = milliseconds(50);
    }

    // A body that decodes to much more than it is waits, while it has no file, until the reader has
    // room: what is kept for read() stays near its bound however far the body would decode, and none
    // of it is lost once read or once a file takes it.
    void aDecodedBodyWaitsForRoom_data()
    {
        // One row per Content-Encoding the fixture server can produce.
        QTest::addColumn<QByteArray>("coding");
        QTest::newRow("gzip") << QByteArray("gzip");
        QTest::newRow("br") << QByteArray("br");
    }
    void aDecodedBodyWaitsForRoom()
    {
        QFETCH(QByteArray, coding);
        // 48 MiB of zeros (50,331,648 bytes) compresses to a tiny body, so the decoded size, not
        // the wire size, is what could grow the buffer.
        const qint64 decoded = 48 * 1024 * 1024;
        const QByteArray zeros(decoded, '\0');
        Route bomb;
        bomb.body = coding == "br" ? Test::brotli(zeros) : Test::deflated(zeros, 31);
        bomb.headers = {{"Content-Type", "application/pdf"}, {"Content-Encoding", coding}};
        server.route(QStringLiteral("/bomb-") + QString::fromLatin1(coding), bomb);
        // The read buffer bound is 1 MiB. The check allows another 2 × 64 KiB, which puts the
        // limit at 1,179,648 bytes.
        const qint64 bound = 1024 * 1024;
        const auto start = [&](HttpGet& get) {
            get.setReadBufferSize(bound);
            HttpGet::Request request;
            request.url = QUrl(server.url(QStringLiteral("/bomb-") + QString::fromLatin1(coding)));
            request.decodeBody = true;
            // Twice the decoded size (96 MiB) keeps the ceiling out of the way: this test is about
            // the buffer bound, not the cut-off.
            request.bodyCeiling = 2 * decoded;
            get.start(request);
            QVERIFY(Test::serveUntil([&] { return get.headersIn(); }, milliseconds(5000)));
            Test::serveFor(milliseconds(300)); // the window reads nothing meanwhile
            // If decoding ran on regardless of the bound, about 48 MiB would wait here instead of
            // about 1 MiB.
            QVERIFY2(get.bytesAvailable() <= bound + 2 * 64 * 1024,
                     qPrintable(QString::number(get.bytesAvailable())));
        };
        {
            HttpGet get;
            start(get);
            qint64 read = 0;
            // Reads until the transfer is finished and nothing is left. Each pass then waits up to
            // 5 s for either more bytes or the finish.
            while (!(get.isFinished() && get.bytesAvailable() == 0)) {
                read += get.readAll().size();
                Test::serveUntil([&] { return get.bytesAvailable() > 0 || get.isFinished(); },
                                 milliseconds(5000));
            }
            QVERIFY(!get.failed());
            // Every decoded byte arrives exactly once, even though decoding paused while the
            // buffer was full.
            QCOMPARE(read, decoded);
        }
        {
            HttpGet get;
            start(get);
            QFile file(Test::freshFolder(QStringLiteral("bomb")) + QStringLiteral("/out.pdf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is attached only after the headers and the idle 300 ms, so bytes already
            // buffered must also go into it.
            QVERIFY(get.saveBodyTo(&file));
            QVERIFY(Test::serveUntil([&] { return get.isFinished(); }, milliseconds(20'000)));
            QVERIFY(!get.failed());
            // All 50,331,648 bytes were written: the buffered part and the rest together.
            QCOMPARE(get.bodySaved(), decoded);
        }
    }

    void headerBlockAndChunkedReads()
    {
        // A 10,000-byte PDF with one extra header, used to show that custom headers appear in the
        // block.
        Route pdf = Route::pdf(10000);
        pdf.headers.append(qMakePair(QByteArray("X-Note"), QByteArray("hello")));
        server.route(QStringLiteral("/a.pdf"), pdf);
        Inet inet;
        QSignalSpy states(&inet, &Inet::StateChanged);
        // The fourth argument carries extra request header lines, each ending in CRLF; here it is
        // the Referer.
        inet.Execute(server.url(QStringLiteral("/a.pdf")), QStringLiteral("GET"), {},
                     QStringLiteral("Referer: http://127.0.0.1/page\r\n"));
        // Execute returns at once; the transfer proceeds as events are served.
        QVERIFY(inet.StillExecuting());
        QVERIFY(waitHeaders(inet));

        // GetHeader() with no name gives the whole block, with the status line first and lines
        // joined by CRLF.
        const QStringList lines = inet.GetHeader().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(), QStringLiteral("HTTP/1.1 200 OK"));
        QVERIFY(lines.contains(QStringLiteral("Content-Length: 10000")));
        // A header named in lower case is still found; a header that is missing reads as an empty
        // string.
        QCOMPARE(inet.GetHeader(QStringLiteral("content-type")), QStringLiteral("application/pdf"));
        QCOMPARE(inet.GetHeader(QStringLiteral("X-Missing")), QString());

        const QByteArray body = readAll(inet);
        QCOMPARE(body.size(), 10000);
        QVERIFY(body.startsWith("%PDF-1.4"));
        QVERIFY(inet.BodyComplete());
        QVERIFY(!inet.TransferFailed());
        // Reading past the end keeps returning empty rather than failing or blocking.
        QCOMPARE(Test::awaited(inet.GetChunk(2048)), QByteArray()); // the end reads empty, again and again

        QList<int> seen;
        // These are Inet's state numbers as StateChanged carries them. Only the first, one in
        // between and the last are fixed, so other steps may come and go.
        for (const auto& args : states)
            seen.append(args.first().toInt());
        QCOMPARE(seen.first(), 1);
        QVERIFY(seen.contains(8));
        QCOMPARE(seen.last(), 12);

        // What went out: our Referer, the browser's user agent.
        const auto request = server.requestsFor(QStringLiteral("/a.pdf")).last();
        QCOMPARE(request.method, QByteArray("GET"));
        // Another port is another origin: the origin only.
        QCOMPARE(request.headers.value("referer"), QByteArray("http://127.0.0.1/"));
        // The User-Agent is the one Network reports, not Qt's default.
        QCOMPARE(QString::fromLatin1(request.headers.value("user-agent")), Network::userAgent());
    }

    void chunkedBodyWithoutLength()
    {
        // A chunked body carries no Content-Length, so only the chunk framing says where it ends.
        Route r = Route::pdf(70000);
        r.chunked = true;
        server.route(QStringLiteral("/chunked.pdf"), r);
        Inet inet;
        inet.Execute(server.url(QStringLiteral("/chunked.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(inet.GetHeader(QStringLiteral("Content-Length")), QString());
        // 70,000 bytes read 2048 at a time take 34 full pieces (69,632 bytes) and one of 368.
        QCOMPARE(readAll(inet).size(), 70000);
        QVERIFY(inet.BodyComplete());
    }

    // Both follow redirects: the header block and the body are the final answer's.
    // The Referer as browsers send it by default.
    void refererAsBrowsersSendIt_data()
    {
        QTest::addColumn<QByteArray>("referer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("sent");
        // A page address with both a query and a fragment, so each row shows which of them
        // survives.
        const QByteArray page = "https://journals.example/search?q=secret#top";
        // Same origin sends the full address minus the fragment; another host or port sends only
        // the origin; naming port 443 on https is still the same origin.
        QTest::newRow("same origin") << page << "https://journals.example/doi/pdf/1" << QByteArray("https://journals.example/search?q=secret");
        QTest::newRow("another host") << page << "https://cdn.example/x.pdf" << QByteArray("https://journals.example/");
        QTest::newRow("another port") << page << "https://journals.example:8443/x" << QByteArray("https://journals.example/");
        QTest::newRow("the default port named") << page << "https://journals.example:443/x" << QByteArray("https://journals.example/search?q=secret");
        // Going from https to http sends nothing. A user and password in the address are dropped;
        // a non-web scheme or an empty Referer sends nothing.
        QTest::newRow("https to http") << page << "http://journals.example/x" << QByteArray();
        QTest::newRow("http to https, another host") << QByteArray("http://a.example/p?q=1") << "https://b.example/" << QByteArray("http://a.example/");
        QTest::newRow("a user in the address") << QByteArray("http://me:pw@a.example/p") << "http://a.example/q" << QByteArray("http://a.example/p");
        QTest::newRow("not a web address") << QByteArray("file:///etc/passwd") << "http://a.example/" << QByteArray();
        QTest::newRow("nothing") << QByteArray() << "http://a.example/" << QByteArray();
    }
    void refererAsBrowsersSendIt()
    {
        QFETCH(QByteArray, referer);
        QFETCH(QString, target);
        QFETCH(QByteArray, sent);
        // RefererSent is a pure function of the page and the target URL, so the rows need no
        // server.
        QCOMPARE(RefererSent(referer, QUrl(target)), sent);
    }

    void redirectsEndAtTheFinalAnswer()
    {
        Route moved = Route::html("<html><body>moved</body></html>");
        // The first answer redirects to the PDF route and also sets a cookie, so the test can show
        // that a cookie set during a redirect is used on the next hop.
        moved.redirectTo = server.url(QStringLiteral("/target.pdf")).toLatin1();
        moved.setCookie = "hop=1; Path=/";
        server.route(QStringLiteral("/moved"), moved);
        server.route(QStringLiteral("/target.pdf"), Route::pdf(3000));

        Inet inet;
        // The Referer is a search page on the same server, with a query the cross-host hop below
        // must not leak.
        const QString results = server.url(QStringLiteral("/results?q=search%20words"));
        inet.Execute(server.url(QStringLiteral("/moved")), QStringLiteral("GET"), {},
                     QStringLiteral("Referer: ") + results + QStringLiteral("\r\n"));
        QVERIFY(waitHeaders(inet));
        // GetHeader shows the final 200 answer, not the redirect that came first.
        QVERIFY(inet.GetHeader().startsWith(QStringLiteral("HTTP/1.1 200 OK")));
        QCOMPARE(inet.GetHeader(QStringLiteral("Content-Type")), QStringLiteral("application/pdf"));
        QCOMPARE(readAll(inet), Route::pdfBody(3000));
        QVERIFY(inet.BodyComplete());
        const ReceivedRequest hop = server.requestsFor(QStringLiteral("/target.pdf")).last();
        QCOMPARE(hop.headers.value("referer"), results.toLatin1()); // the same origin: the whole address
        QVERIFY(hop.headers.value("cookie").contains("hop=1")); // set by the redirect itself

        // Redirected to another host: the origin only, never the search that led there.
        Route away = Route::html("<html><body>away</body></html>");
        QUrl elsewhere(server.url(QStringLiteral("/target.pdf")));
        // The same port under a different host name counts as another origin.
        elsewhere.setHost(QStringLiteral("localhost"));
        away.redirectTo = elsewhere.toEncoded();
        server.route(QStringLiteral("/away"), away);
        inet.Execute(server.url(QStringLiteral("/away")), QStringLiteral("GET"), {},
                     QStringLiteral("Referer: ") + results + QStringLiteral("\r\n"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet), Route::pdfBody(3000));
        const ReceivedRequest there = server.requestsFor(QStringLiteral("/target.pdf")).last();
        // The Host header includes ":port", so only its first nine characters, "localhost", are
        // compared.
        QCOMPARE(there.headers.value("host").left(9), QByteArray("localhost"));
        QUrl origin(results);
        origin.setPath(QStringLiteral("/"));
        origin.setQuery(QString());
        QCOMPARE(there.headers.value("referer"), origin.toEncoded());

        // OpenURL follows the same redirect and hands back the whole final body in one awaited
        // result.
        QCOMPARE(Test::awaited(inet.OpenURL(server.url(QStringLiteral("/moved")))), Route::pdfBody(3000));

        Route loop;
        // The route redirects to itself, so following it never ends.
        loop.redirectTo = "/loop";
        server.route(QStringLiteral("/loop"), loop);
        const int before = server.requestsFor(QStringLiteral("/loop")).size();
        QCOMPARE(Test::awaited(inet.OpenURL(server.url(QStringLiteral("/loop")))),
                 QByteArray()); // gives up after 20
        QVERIFY(inet.TransferFailed());
        // 21 requests reached the server: the first, then 20 redirects followed before Inet gave
        // up.
        QCOMPARE(server.requestsFor(QStringLiteral("/loop")).size() - before, 21);
        // Execute on the same loop leaves no header block, because the block belongs to a final
        // answer and there is none.
        inet.Execute(server.url(QStringLiteral("/loop")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(inet.GetHeader(), QString());
        QVERIFY(inet.TransferFailed());
    }

    void transportFailuresAreNotCompletion_data()
    {
        // Two kinds of framing times two ways of ending early give four cases of a body cut short.
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed short of its length") << false << false;
        QTest::newRow("reset short of its length") << false << true;
        QTest::newRow("chunked, closed inside a chunk") << true << false;
        QTest::newRow("chunked, reset inside a chunk") << true << true;
    }
    void transportFailuresAreNotCompletion()
    {
        QFETCH(bool, chunked);
        QFETCH(bool, reset);
        Route r = Route::pdf(200000);
        r.chunked = chunked;
        // The server ends the connection after 5000 of 200,000 bytes, by a close or, with
        // resetOnClose, by a reset.
        r.closeAfter = 5000;
        r.resetOnClose = reset;
        server.route(QStringLiteral("/cut.pdf"), r);
        Inet inet;
        inet.Execute(server.url(QStringLiteral("/cut.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        const QByteArray body = readAll(inet);
        QVERIFY(body.size() < 200000);
        // Ended but failed and not complete: ending is not the same as finishing the body.
        QVERIFY(inet.TransferEnded());
        QVERIFY(inet.TransferFailed());
        QVERIFY(!inet.BodyComplete());
    }

    void cancelAtAnyTime()
    {
        // 2000 bytes every 20 ms means about 500 steps, around 10 s for 1,000,000 bytes, so the
        // body is still flowing whenever Cancel comes.
        Route slow = Route::pdf(1000000);
        slow.throttleBytes = 2000;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow.pdf"), slow);
        Inet inet;
        inet.Cancel(); // nothing runs: harmless
        inet.Execute(server.url(QStringLiteral("/slow.pdf")), QStringLiteral("GET"));
        inet.Cancel(); // before the headers
        // Cancel works synchronously: execution is over and the transfer has ended by the time it
        // returns.
        QVERIFY(!inet.StillExecuting());
        QVERIFY(inet.TransferEnded());
        QCOMPARE(inet.GetHeader(), QString());

        inet.Execute(server.url(QStringLiteral("/slow.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        // Two tries are allowed, since a first chunk can read empty before any body byte has
        // arrived.
        QVERIFY(!Test::awaited(inet.GetChunk(2048)).isEmpty() ||
                !Test::awaited(inet.GetChunk(2048)).isEmpty());
        inet.Cancel(); // in the middle of the body
        // A cancelled transfer counts as ended and failed, and what is left reads empty.
        QVERIFY(inet.TransferEnded());
        QVERIFY(inet.TransferFailed());
        QCOMPARE(Test::awaited(inet.GetChunk(2048)), QByteArray());
    }

    void stalledBodyReadsEmptyWithoutEnding()
    {
        Route stall = Route::pdf(100000);
        // The server sends 4096 bytes, then goes silent without closing.
        stall.stallAfter = 4096;
        server.route(QStringLiteral("/stall.pdf"), stall);
        Inet inet;
        inet.Execute(server.url(QStringLiteral("/stall.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QByteArray body;
        // Ten 2048-byte reads collect the 4096 bytes and then return empty, each after the short
        // chunk wait, instead of blocking.
        for (int i = 0; i < 10; ++i)
            body += Test::awaited(inet.GetChunk(2048));
        QCOMPARE(body.size(), 4096);
        QVERIFY(!inet.TransferEnded()); // still open, just silent
        inet.Cancel();
    }

    void refusedConnectionHasNoHeaders()
    {
        // Takes a port that was just in use and closes it, so a connection to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        Inet inet;
        QSignalSpy states(&inet, &Inet::StateChanged);
        inet.Execute(QStringLiteral("http://127.0.0.1:%1/x.pdf").arg(port), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(inet.GetHeader(), QString());
        QVERIFY(inet.TransferFailed());
        // A failure with no answer still carries a non-zero code and a description.
        QVERIFY(inet.ResponseCode() != 0);
        QVERIFY(!inet.ResponseInfo().isEmpty());
        QCOMPARE(states.last().first().toInt(), 11);
    }

    void httpErrorPagesAreAnswersNotFailures()
    {
        Inet inet;
        // No route is registered for this path, so the fixture server answers 404.
        inet.Execute(server.url(QStringLiteral("/nowhere.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QVERIFY(inet.GetHeader().startsWith(QStringLiteral("HTTP/1.1 404 Not Found")));
        // An error page is read like any other body and completes normally, because it is an
        // answer, not a failure.
        QVERIFY(readAll(inet).contains("Not Found"));
        QVERIFY(inet.BodyComplete());
    }

    void cookiesAreSharedWithEveryTransfer()
    {
        Route setter = Route::html("<html><body>results</body></html>");
        setter.setCookie = "session=abc123; Path=/";
        server.route(QStringLiteral("/results"), setter);
        Route guarded = Route::pdf(1000);
        guarded.requireCookie = "session=abc123";
        server.route(QStringLiteral("/guarded.pdf"), guarded);

        Inet first;
        first.Execute(server.url(QStringLiteral("/guarded.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(first));
        // Without the cookie the guarded route answers 403.
        QVERIFY(first.GetHeader().startsWith(QStringLiteral("HTTP/1.1 403")));

        first.Execute(server.url(QStringLiteral("/results")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(first));
        // The body is drained so the transfer that received the session cookie has finished before
        // another Inet starts.
        readAll(first);

        Inet second; // another transfer sees the cookie the first one received
        second.Execute(server.url(QStringLiteral("/guarded.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(second));
        QVERIFY(second.GetHeader().startsWith(QStringLiteral("HTTP/1.1 200")));
        QCOMPARE(readAll(second).size(), 1000);

        // A cookie put into the shared jar (as the browser does) goes out too.
        Network::cookieJar()->insertCookie([this] {
            QNetworkCookie c("lang", "zh");
            c.setDomain(QStringLiteral("127.0.0.1"));
            c.setPath(QStringLiteral("/"));
            return c;
        }());
        // /a.pdf was routed in headerBlockAndChunkedReads; the check reads the last request
        // recorded there, which is this one.
        second.Execute(server.url(QStringLiteral("/a.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(second));
        QVERIFY(
            server.requestsFor(QStringLiteral("/a.pdf")).last().headers.value("cookie").contains("lang=zh"));
    }

    // Certificates are verified: one nobody vouches for fails the transfer; the same server
    // trusted reads as any other.
    void tlsCertificatesAreVerified()
    {
        // Without a TLS backend neither side could start a handshake.
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
        TlsServer tls;
        Inet inet;
        inet.Execute(tls.url(), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(inet.GetHeader(), QString());
        QVERIFY(inet.TransferFailed());
        // An untrusted certificate fails in the handshake: no header block, the handshake error
        // code, and a failure kind that names the host.
        QCOMPARE(inet.ResponseCode(), int(QNetworkReply::SslHandshakeFailedError));
        QCOMPARE(inet.Failure().kind, FailureKind::CertificateUntrusted);
        QCOMPARE(inet.Failure().host, QStringLiteral("127.0.0.1"));

        // The default TLS configuration is process-wide, so the original is saved and restored at
        // the end.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(QSslCertificate(fixture("cert.pem")));
        // Trusting the fixture certificate as a CA makes the self-signed server acceptable to
        // every later transfer.
        QSslConfiguration::setDefaultConfiguration(trusting);
        inet.Execute(tls.url(), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet), QByteArray("%PDF-1.4\n"));
        QVERIFY(inet.BodyComplete());
        // Trusted, but named for another server than the one asked.
        inet.Execute(QString(tls.url()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
                     QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QVERIFY(inet.TransferFailed());
        QCOMPARE(inet.Failure().kind, FailureKind::CertificateNameMismatch);
        QCOMPARE(inet.Failure().host, QStringLiteral("localhost"));
        QSslConfiguration::setDefaultConfiguration(before);
    }

    // A connection whose answer ended exactly at its framing, and that the server keeps, carries the
    // next request to the same place; anything else is closed, and the next request has a new one.
    void connectionsAreKeptOnlyWhenWhole_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("kept"); // the second of two requests came on the first one's connection

        // Each row is one kind of answer, with the expectation of whether the next request reuses
        // its connection.
        Route kept = Route::pdf(30000);
        kept.keepAlive = true;
        QTest::newRow("length, kept alive") << kept << true;
        // Chunked framing ends at its last chunk, so it can be kept like a length-framed body.
        Route chunked = kept;
        chunked.chunked = true;
        chunked.chunkBytes = 4000;
        QTest::newRow("chunked, kept alive") << chunked << true;
        // A gzip body whose decoded form is the same 30,000-byte PDF, so the compare in the test
        // holds for every row.
        Route compressed;
        compressed.body = Test::deflated(Route::pdfBody(30000), 31);
        compressed.headers = {{"Content-Type", "application/pdf"}, {"Content-Encoding", "gzip"}};
        compressed.keepAlive = true;
        QTest::newRow("compressed, kept alive") << compressed << true;
        // Route::pdf without keepAlive: the server asks for the connection to close.
        QTest::newRow("the server says close") << Route::pdf(30000) << false;
        Route old = kept;
        // HTTP/1.0 closes by default unless the answer says keep-alive, as the next row does.
        old.version = "HTTP/1.0";
        QTest::newRow("HTTP/1.0 without keep-alive") << old << false;
        Route oldKept = old;
        oldKept.headers.append(qMakePair(QByteArray("Connection"), QByteArray("keep-alive")));
        QTest::newRow("HTTP/1.0 with keep-alive") << oldKept << true;
        Route untilClose = kept;
        // With no length the body ends only at the close, so the connection cannot carry another
        // answer.
        untilClose.sendLength = false;
        QTest::newRow("framed by the close") << untilClose << false;
        Route tooMuch = kept;
        // Bytes after the body cannot be told apart from a next answer, so the connection is
        // dropped.
        tooMuch.afterBody = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("bytes past the answer") << tooMuch << false;
        Route idleClosed = kept;
        // The server closes the idle connection as soon as the answer is sent.
        idleClosed.closeIdleAfterMs = 0;
        QTest::newRow("closed by the server once answered") << idleClosed << false;
    }
    void connectionsAreKeptOnlyWhenWhole()
    {
        QFETCH(Route, route);
        QFETCH(bool, kept);
        // The data tag becomes the path, with spaces turned into hyphens: "length, kept alive" →
        // "/kept/length,-kept-alive", so each row gets its own route.
        const QString path =
            QStringLiteral("/kept/") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        server.route(path, route);
        // HttpGet counts opened connections across all instances, so only the difference across
        // this test is checked.
        const quint64 openedBefore = HttpGet::connectionsOpened();
        Inet inet;
        for (int i = 0; i < 2; ++i) {
            inet.Execute(server.url(path), QStringLiteral("GET"));
            QVERIFY(waitHeaders(inet));
            QCOMPARE(readAll(inet), Route::pdfBody(30000));
            QVERIFY(inet.BodyComplete());
            Test::serveFor(milliseconds(50)); // a close the server sent is seen before the next request
        }
        const QList<ReceivedRequest> requests = server.requestsFor(path);
        QCOMPARE(requests.size(), 2);
        // The server numbers connections, so equal numbers mean the second request rode the first
        // one's connection.
        QCOMPARE(requests[1].connection == requests[0].connection, kept);
        // The first may have come on a connection an earlier request left kept; the second opened
        // one of its own exactly when it was not kept.
        QVERIFY(HttpGet::connectionsOpened() - openedBefore >= quint64(kept ? 0 : 1));
        // Two requests can never need more than two new connections.
        QVERIFY(HttpGet::connectionsOpened() - openedBefore <= 2);
    }

    // A kept connection that the server lets go of just as the next request goes out: a GET is asked
    // again on a new connection; a POST, which may not be sent twice, fails.
    void aKeptConnectionClosedUnderTheRequest_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("GET") << QStringLiteral("GET") << true;
        QTest::newRow("POST") << QStringLiteral("POST") << false;
    }
    void aKeptConnectionClosedUnderTheRequest()
    {
        QFETCH(QString, operation);
        QFETCH(bool, asksAgain);
        // A path per operation keeps the GET row's requests apart from the POST row's.
        const QString path = QStringLiteral("/closes-on-reuse-") + operation;
        Route r = Route::pdf(5000);
        r.keepAlive = true;
        // The server closes a kept connection as soon as a request arrives on it again.
        r.closeOnReuse = true;
        server.route(path, r);
        Inet inet;
        inet.Execute(server.url(path), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet).size(), 5000);
        // Counts the earlier requests so that `mid(asked)` below holds only the second request's
        // attempts.
        const qsizetype asked = server.requestsFor(path).size();
        const int kept = server.requestsFor(path).last().connection;

        // The third argument is the request body; the GET row sends one too, which keeps the two
        // rows alike except for the method.
        inet.Execute(server.url(path), operation, "form=1");
        QVERIFY(waitHeaders(inet));
        const QList<ReceivedRequest> requests = server.requestsFor(path).mid(asked);
        // The first attempt went out on the kept connection and met the close.
        QCOMPARE(requests.first().connection, kept);
        if (asksAgain) {
            QCOMPARE(readAll(inet), Route::pdfBody(5000));
            QVERIFY(inet.BodyComplete());
            QCOMPARE(requests.size(), 2); // the one met by the close, and again on a new connection
            QVERIFY(requests[1].connection != kept);
        } else {
            // A POST is not retried, so the close surfaces as a failure that was cut short, with
            // no answer.
            QCOMPARE(inet.GetHeader(), QString());
            QVERIFY(inet.TransferFailed());
            QCOMPARE(inet.Failure().kind, FailureKind::CutShort);
            QCOMPARE(requests.size(), 1);
        }
    }

    // What a kept connection holds is looked for in the system's socket too: bytes or an end that the
    // socket has not been told of yet (its owner's thread has not looked since they came) count.
    void aConnectionHoldsWhatWaitsInTheSystem_data()
    {
        QTest::addColumn<QString>("peer"); // what the other end did
        QTest::addColumn<bool>("seen");    // the socket has read it into its buffer
        QTest::addColumn<bool>("holdsNothing");
        QTest::newRow("nothing") << "nothing" << false << true;
        QTest::newRow("bytes, not seen") << "bytes" << false << false;
        QTest::newRow("bytes, seen") << "bytes" << true << false;
        QTest::newRow("closed, not seen") << "close" << false << false;
        QTest::newRow("reset, not seen") << "reset" << false << false;
    }
    void aConnectionHoldsWhatWaitsInTheSystem()
    {
        QFETCH(QString, peer);
        QFETCH(bool, seen);
        QFETCH(bool, holdsNothing);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        // Waits for both ends: the client connected, and the listener holding the accepted socket.
        QVERIFY(Test::serveUntil(
            [&] {
                return client.state() == QAbstractSocket::ConnectedState && listener.hasPendingConnections();
            },
            milliseconds(5000)));
        QTcpSocket* other = listener.nextPendingConnection();
        // A fresh connection with nothing sent holds nothing.
        QVERIFY(ConnectionHoldsNothing(client));

        const int otherEnd = int(other->socketDescriptor());
        if (peer == QLatin1String("bytes")) {
            // Sends 17 bytes ("HTTP/1.1 200 OK\r\n") through the system call, bypassing Qt, so the
            // client's QTcpSocket is not told of them.
            QCOMPARE(::send(otherEnd, "HTTP/1.1 200 OK\r\n", 17, 0), 17);
        } else if (peer == QLatin1String("close")) {
            ::shutdown(otherEnd, SHUT_WR);
        } else if (peer == QLatin1String("reset")) {
            // Lingering on with a zero timeout makes the following close send a reset instead of a
            // normal end.
            const linger reset{1, 0};
            ::setsockopt(otherEnd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            other->abort();
        }
        if (peer != QLatin1String("nothing")) {
            // Waits until it is there for the socket to read, serving no event, so that it has not
            // looked yet.
            pollfd readable{int(client.socketDescriptor()), POLLIN, 0};
            // POLLIN also reports an end or a reset. A count of 1 proves the event is waiting in
            // the system before any Qt event has run.
            QCOMPARE(::poll(&readable, 1, 5000), 1);
        }
        // Only the "seen" row serves events, letting the socket pull the bytes into its own
        // buffer.
        if (seen) QVERIFY(Test::serveUntil([&] { return client.bytesAvailable() > 0; }, milliseconds(5000)));
        if (!seen) {
            // In the other rows, the socket's own view still shows no bytes and a live connection.
            QCOMPARE(client.bytesAvailable(), 0);
            QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
        }
        // Holding nothing must be judged from the system socket as well, otherwise the unseen rows
        // would pass as empty.
        QCOMPARE(ConnectionHoldsNothing(client), holdsNothing);
    }

    // Bytes a server sends after its answer, unasked, are never read as the next request's answer:
    // whether they came after a whole framed body, or where the framing says there is no body at
    // all (a length of 0, a 204 or 304, an answer to HEAD). The next request asks once they wait at
    // this end, its socket told of them or not, and goes out on a new connection.
    void unaskedBytesNeverAnswerTheNextRequest_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("method");

        // A complete, well-formed answer of 44 bytes, with a six-byte body, "forged", that would
        // pass for a real answer if the next request read it.
        const QByteArray forged = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged";
        Route framed = Route::pdf(30000);
        framed.keepAlive = true;
        framed.lateBytes = forged;
        QTest::newRow("after a framed body") << framed << "GET";
        Route chunked = framed;
        chunked.chunked = true;
        QTest::newRow("after a chunked body") << chunked << "GET";
        // A default Route with keepAlive: length 0, so any byte after the head is unasked.
        Route empty;
        empty.keepAlive = true;
        empty.lateBytes = forged;
        QTest::newRow("after Content-Length: 0") << empty << "GET";
        for (const int status : {204, 304}) {
            Route bodyless = empty;
            bodyless.status = status;
            bodyless.reason = status == 204 ? "No Content" : "Not Modified";
            // The answer announces a length equal to forged.size(), 44 bytes, although a 204 or
            // 304 carries no body.
            bodyless.announcedLength = forged.size();
            QTest::newRow(qPrintable(QStringLiteral("a %1 with a body").arg(status))) << bodyless << "GET";
        }
        Route head = empty;
        // An answer to HEAD has no body whatever length it announces, so the late bytes again
        // stand alone.
        head.announcedLength = forged.size();
        QTest::newRow("an answer to HEAD with a body") << head << "HEAD";
    }
    void unaskedBytesNeverAnswerTheNextRequest()
    {
        QFETCH(Route, route);
        QFETCH(QString, method);
        const QString path =
            QStringLiteral("/unasked/") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        server.route(path, route);
        Route next = Route::html("the answer asked for");
        next.keepAlive = true;
        // The next route answers on a kept connection; if the old connection were reused, it would
        // read "forged" instead.
        server.route(path + QStringLiteral("/next"), next);

        Inet inet;
        // Counts late byte deliveries so the wait below can tell when this row's have been sent.
        const int settled = server.lateBytesSettled();
        inet.Execute(server.url(path), method);
        QVERIFY(waitHeaders(inet));
        readAll(inet);
        QVERIFY(inet.BodyComplete());
        // Waits until the late bytes have been sent, so they are already at this end when the next
        // request goes out.
        QVERIFY(Test::serveUntil([&] { return server.lateBytesSettled() > settled; }, milliseconds(5000)));

        inet.Execute(server.url(path + QStringLiteral("/next")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet), QByteArray("the answer asked for"));
        QVERIFY(inet.BodyComplete());
        const int first = server.requestsFor(path).last().connection;
        // The next request opened a new connection rather than reuse the one that held the unasked
        // bytes.
        QVERIFY(server.requestsFor(path + QStringLiteral("/next")).last().connection != first);
    }

    // A transfer stopped in the middle leaves its connection in a state no next answer could be read
    // from: it is closed, never kept.
    void aStoppedTransfersConnectionIsNotKept()
    {
        Route slow = Route::pdf(400000);
        slow.keepAlive = true;
        // 4000 bytes every 10 ms means 100 steps, about a second for 400,000 bytes, so the cancel
        // lands mid-body.
        slow.throttleBytes = 4000;
        slow.throttleMs = 10;
        server.route(QStringLiteral("/kept-slow.pdf"), slow);
        Inet inet;
        inet.Execute(server.url(QStringLiteral("/kept-slow.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QVERIFY(!Test::awaited(inet.GetChunk(2048)).isEmpty() ||
                !Test::awaited(inet.GetChunk(2048)).isEmpty());
        inet.Cancel();
        // Routes the same path again without throttling, so the second request finishes fast;
        // reading it through proves a fresh answer.
        slow.throttleMs = 0;
        server.route(QStringLiteral("/kept-slow.pdf"), slow);
        inet.Execute(server.url(QStringLiteral("/kept-slow.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet), Route::pdfBody(400000));
        const QList<ReceivedRequest> requests = server.requestsFor(QStringLiteral("/kept-slow.pdf"));
        QCOMPARE(requests.size(), 2);
        // The cancelled transfer's connection was not reused.
        QVERIFY(requests[1].connection != requests[0].connection);
    }

    // Why a transfer failed, as data the window words: the kind, and whose fault (the server, or the
    // proxy for the proxy's failures).
    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("proxy"); // the named proxy, "host:port", or none
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");

        // This data function runs before its rows, so a closed port taken here stays refused for
        // the "refused" and "proxy refuses" rows.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 nobody = closed.serverPort();
        closed.close();

        Route cut = Route::pdf(50000);
        // Cut after 3000 of 50,000 bytes.
        cut.closeAfter = 3000;
        server.route(QStringLiteral("/why/cut.pdf"), cut);
        Route garbage;
        // The raw answer has no HTTP status line.
        garbage.raw = "HELLO THERE\r\n\r\n";
        server.route(QStringLiteral("/why/garbage"), garbage);
        Route bigHead = Route::pdf(100);
        // Three headers of 90 KiB each add up to 276,480 bytes, beyond 256 KiB (262,144).
        for (int i = 0; i < 3; ++i)
            bigHead.headers.append({"X-Big-" + QByteArray::number(i), QByteArray(90 * 1024, 'h')});
        server.route(QStringLiteral("/why/big-head.pdf"), bigHead);
        Route loop;
        // A redirect to itself, which ends at the redirect limit.
        loop.redirectTo = "/why/loop";
        server.route(QStringLiteral("/why/loop"), loop);
        // A proxy that wants a password answers in its own name, as the server in its place here.
        Route wantsPassword = Route::html("<html><body>Proxy Authentication Required</body></html>");
        wantsPassword.status = 407;
        wantsPassword.reason = "Proxy Authentication Required";
        wantsPassword.headers.append(
            qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"proxy\"")));
        server.route(QStringLiteral("/why/needs-password.pdf"), wantsPassword);

        // The fixture server's own address, used as the proxy in the password row.
        const QString self = QStringLiteral("127.0.0.1:%1").arg(server.port());
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/x.pdf").arg(nobody) << QString()
                                 << int(FailureKind::ConnectionRefused) << "127.0.0.1";
        QTest::newRow("cut short") << server.url(QStringLiteral("/why/cut.pdf")) << QString()
                                   << int(FailureKind::CutShort) << "127.0.0.1";
        QTest::newRow("not HTTP") << server.url(QStringLiteral("/why/garbage")) << QString()
                                  << int(FailureKind::NotHttp) << "127.0.0.1";
        QTest::newRow("head over 256 KiB") << server.url(QStringLiteral("/why/big-head.pdf")) << QString()
                                           << int(FailureKind::HeadTooLarge) << "127.0.0.1";
        QTest::newRow("redirects without end") << server.url(QStringLiteral("/why/loop")) << QString()
                                               << int(FailureKind::BadRedirect) << "127.0.0.1";
        // A refused proxy is blamed on the proxy's host, not on journals.example.org.
        QTest::newRow("proxy refuses")
            << QStringLiteral("http://journals.example.org/x.pdf")
            << QStringLiteral("127.0.0.1:%1").arg(nobody) << int(FailureKind::ProxyRefused) << "127.0.0.1";
        // The request for journals.example.org goes to the fixture server as proxy, which answers
        // 407 on the route with the same path.
        QTest::newRow("proxy wants a password")
            << QStringLiteral("http://journals.example.org/why/needs-password.pdf") << self
            << int(FailureKind::ProxyNeedsPassword) << "127.0.0.1";
    }
    void failuresSayWhy()
    {
        QFETCH(QString, address);
        QFETCH(QString, proxy);
        QFETCH(int, kind);
        QFETCH(QString, host);
        Inet inet;
        // A named proxy is used only when the row gives one; otherwise the default access applies.
        inet.AccessType = proxy.isEmpty() ? Inet::icUseDefault : Inet::icNamedProxy;
        inet.Proxy = proxy;
        inet.Execute(address, QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        // The body, if any, is drained so the failure is final before it is checked.
        readAll(inet);
        QVERIFY(inet.TransferFailed());
        QCOMPARE(int(inet.Failure().kind), kind);
        QCOMPARE(inet.Failure().host, host);
        // Nothing of a proxy's own page passes for the server's answer.
        if (kind == int(FailureKind::ProxyNeedsPassword)) QCOMPARE(inet.GetHeader(), QString());
    }

    void namedProxyCarriesTheRequest()
    {
        server.route(QStringLiteral("/via-proxy.pdf"), Route::pdf(2000));
        Inet inet;
        inet.AccessType = Inet::icNamedProxy;
        // The fixture server stands in as the proxy, so it records the proxied request under its
        // path.
        inet.Proxy = QStringLiteral("127.0.0.1:%1").arg(server.port());
        inet.Execute(QStringLiteral("http://journals.example.org/via-proxy.pdf"), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        QCOMPARE(readAll(inet).size(), 2000);
        const auto requests = server.requestsFor(QStringLiteral("/via-proxy.pdf"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().viaProxy);
        // The request went to the proxy, yet its Host header names the target server.
        QCOMPARE(requests.first().headers.value("host"), QByteArray("journals.example.org"));

        // Back to no proxy for the next request.
        inet.AccessType = Inet::icUseDefault;
        inet.Execute(server.url(QStringLiteral("/via-proxy.pdf")), QStringLiteral("GET"));
        QVERIFY(waitHeaders(inet));
        // Switching AccessType back applies to the very next Execute.
        QVERIFY(!server.requestsFor(QStringLiteral("/via-proxy.pdf")).last().viaProxy);
    }
};

LUNOVEX_TEST_MAIN(InetTest)
#include "tst_inet.moc"
