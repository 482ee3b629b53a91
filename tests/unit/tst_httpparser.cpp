/*
 * Checks the incremental HTTP/1.x response parser by feeding byte streams in varied piece sizes
 * and checking where the parser thinks the body ends. Each run ends in one of three states: done,
 * failed or still open. The test also checks limits on the size of the head, early detection of
 * bytes that are not HTTP/1.x at all, and FailureKind, which tells whether a proxy made the answer
 * itself. A helper owns one parser and the body it collects. feedHead can read the head alone, and
 * feed takes head and body together. endOfStream is called only while the parser is neither done
 * nor failed. feed returns how many bytes belong to the current answer.
 */
#include "net/HttpGet.h"
#include "net/HttpParser.h"

#include <QTest>

using namespace Lunovex;

namespace {

// Keeps the parser together with the body it wrote, so one return value carries both.
struct Parsed
{
    HttpParser parser;
    QByteArray body;
};

// Feeds the answer in pieces of the given size (0: whole; -1: its head, then the rest), then ends the
// stream when asked.
Parsed parse(const QByteArray& answer, int piece, bool endStream, bool head = false)
{
    // The head flag makes the parser treat the answer as a reply to HEAD, which has no body
    // whatever its headers say.
    Parsed p{HttpParser(head), {}};
    // Piece -1 tests the split path: feedHead must stop exactly at the end of the head, and feed
    // then takes the rest.
    if (piece < 0) {
        const qsizetype taken = p.parser.feedHead(answer.constData(), answer.size());
        // If feedHead had counted any body bytes, the later comparison of bodies would be
        // meaningless, so the test aborts.
        if (p.parser.bodyBytes() != 0) qFatal("the head took body bytes");
        p.parser.feed(answer.constData() + taken, answer.size() - taken, &p.body);
        // Closing is signalled only to a parser still waiting. Answers framed by the close reach
        // done here, and answers cut short reach failed.
        if (endStream && !p.parser.done() && !p.parser.failed()) p.parser.endOfStream();
        return p;
    }
    // For piece 0, the whole answer is fed at once. The max with 1 keeps the step positive for an
    // empty answer, which would otherwise loop forever with a step of 0.
    const int step = piece > 0 ? piece : int(std::max<qsizetype>(answer.size(), 1));
    for (qsizetype at = 0; at < answer.size(); at += step)
        p.parser.feed(answer.constData() + at, std::min<qsizetype>(step, answer.size() - at), &p.body);
    if (endStream && !p.parser.done() && !p.parser.failed()) p.parser.endOfStream();
    return p;
}

} // namespace

// Where a body ends, as the connection delivers it in any pieces.
class HttpParserTest : public QObject
{
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // closed makes parse call endOfStream. Rows without it show the state the parser holds
        // while the connection is still open.
        QTest::addColumn<bool>("closed");     // the connection ended after the answer
        QTest::addColumn<QString>("outcome"); // done, failed, open (still waiting)
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << false << "done" << 200
                                << QByteArray("hello");
        // Content-Length 2 takes "he". The remaining bytes are left unread and do not fail the
        // answer.
        QTest::newRow("bytes after the length are not the body")
            << ok + "Content-Length: 2\r\n\r\nhello" << false << "done" << 200 << QByteArray("he");
        // A length not reached before the close fails, but the bytes that did arrive are still
        // kept as body.
        QTest::newRow("short of its length")
            << ok + "Content-Length: 9\r\n\r\nhello" << true << "failed" << 200 << QByteArray("hello");
        QTest::newRow("close after headers") << ok + "Content-Length: 9\r\n\r\n"
                                             << true << "failed" << 200 << QByteArray();
        QTest::newRow("empty by its length") << ok + "Content-Length: 0\r\n\r\n"
                                             << false << "done" << 200 << QByteArray();
        // The chunk extension ";x=y" and the trailer "T: 1" are skipped. Only chunk data goes into
        // the body.
        QTest::newRow("chunked")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n1\r\n!\r\n0\r\nT: 1\r\n\r\n"
            << false << "done" << 200 << QByteArray("hello!");
        QTest::newRow("chunked, no last chunk") << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
                                                << true << "failed" << 200 << QByteArray("hello");
        QTest::newRow("chunked, cut inside a chunk") << ok + "Transfer-Encoding: chunked\r\n\r\n9\r\nhello"
                                                     << true << "failed" << 200 << QByteArray("hello");
        QTest::newRow("chunked, waiting for the last chunk")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
            << false << "open" << 200 << QByteArray("hello");
        // When chunked is the last transfer coding, its framing is used and the Content-Length of
        // 2 is ignored.
        QTest::newRow("chunked wins over a length")
            << ok + "Content-Length: 2\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
            << false << "done" << 200 << QByteArray("abc");
        // A chunk with more data than its size fails once its 2 bytes are taken.
        QTest::newRow("chunk longer than its size")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n"
            << false << "failed" << 200 << QByteArray("ab");
        QTest::newRow("chunk size not hex") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                                            << false << "failed" << 200 << QByteArray();
        // The hex size here is far larger than any body, and the answer fails as soon as the size
        // line is read.
        QTest::newRow("chunk size past any body")
            << ok + "Transfer-Encoding: chunked\r\n\r\n1000000000000000\r\n"
            << false << "failed" << 200 << QByteArray();
        // With neither a length nor chunking, the body runs until the close, and the answer is
        // done only once the close arrives.
        QTest::newRow("framed by the close")
            << ok + "\r\nhello" << true << "done" << 200 << QByteArray("hello");
        QTest::newRow("framed by the close, still open")
            << ok + "\r\nhello" << false << "open" << 200 << QByteArray("hello");
        // The interim 100 answer is skipped, and the status reported is the final one.
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi" << false << "done" << 200
            << QByteArray("hi");
        // A 304 has no body despite its Content-Length, so the answer is done at the end of the
        // head.
        QTest::newRow("no body for 304")
            << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n") << false << "done" << 304
            << QByteArray();
        // Bare LF line ends, a continuation line starting with a space, and a status line with no
        // reason phrase are all accepted.
        QTest::newRow("LF only, folded header, no reason")
            << QByteArray("HTTP/1.0 404\nX: a\n b\nContent-Length: 1\n\nz") << false << "done" << 404
            << QByteArray("z");
        QTest::newRow("garbage status line")
            << QByteArray("HELLO THERE\r\n\r\nbody") << true << "failed" << 0 << QByteArray();
        QTest::newRow("HTTP/2 is not what was asked")
            << QByteArray("HTTP/2 200 OK\r\n\r\n") << true << "failed" << 0 << QByteArray();
        // Two different Content-Length values fail the answer before any body is taken.
        QTest::newRow("two lengths that differ") << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc"
                                                 << false << "failed" << 200 << QByteArray();
        QTest::newRow("length not a number") << ok + "Content-Length: 1e3\r\n\r\n"
                                             << false << "failed" << 200 << QByteArray();
        QTest::newRow("header line without a name") << ok + ": x\r\n\r\n"
                                                    << false << "failed" << 200 << QByteArray();
        // 110000 bytes on one line pass the 102400-byte line limit, so the answer fails while
        // still open.
        QTest::newRow("headers without end")
            << ok + "X: " + QByteArray(110000, 'a') << false << "failed" << 200 << QByteArray();
        QTest::newRow("nothing at all") << QByteArray() << true << "failed" << 0 << QByteArray();
    }

    void framing()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closed);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Every row runs in five ways: whole, byte by byte, two odd piece sizes, and head then
        // body. The outcome must not depend on where the stream was split.
        for (int piece : {0, 1, 3, 7, -1}) {
            const Parsed p = parse(answer, piece, closed);
            const QString seen = p.parser.done()     ? QStringLiteral("done")
                                 : p.parser.failed() ? QStringLiteral("failed")
                                                     : QStringLiteral("open");
            QCOMPARE(seen, outcome);
            QCOMPARE(p.body, body);
            // Status 0 marks rows that fail before a status is known, so no status is compared for
            // them.
            if (status != 0) QCOMPARE(p.parser.status(), status);
            // bodyBytes counts exactly the bytes delivered into the body, including when the
            // answer failed.
            QCOMPARE(p.parser.bodyBytes(), qint64(body.size()));
        }
    }

    // Heads as large as browsers and curl read them: 256 KiB in all, each line up to 100 KiB; past
    // that the answer fails as too large, and says so.
    void headLimits_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("lineTooLong"); // the limit it failed on is a line's, not the head's

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        // A header line of size bytes, CR LF not counted.
        const auto line = [](int n, qsizetype size) {
            // "X-", the number and ": " take 4 bytes plus the digits, so the value fills the rest.
            // For line(0, 16000): 2 + 1 + 2 + 15995 = 16000.
            return "X-" + QByteArray::number(n) + ": " +
                   QByteArray(size - 4 - QByteArray::number(n).size(), 'v') + "\r\n";
        };
        QByteArray fiveOf16k;
        for (int i = 0; i < 5; ++i)
            fiveOf16k += line(i, 16000);
        QTest::newRow("five lines of 16 KB") << ok + fiveOf16k << true << false;
        QTest::newRow("one line of 100 KiB") << ok + line(0, 100 * 1024) << true << false;
        QTest::newRow("one line of 100 KiB, LF only")
            << ok + line(0, 100 * 1024).replace("\r\n", "\n") << true << false;
        // 102401 bytes is one past the 102400-byte line limit, so headerLineTooLong is set.
        QTest::newRow("one line past 100 KiB") << ok + line(0, 100 * 1024 + 1) << false << true;
        QByteArray justUnder;
        // Four lines of 65472 bytes are 261888 bytes. With the status line, Content-Length line
        // and line ends added, the head is still under 262144.
        for (int i = 0; i < 4; ++i)
            justUnder += line(i, 64 * 1024 - 64);
        QTest::newRow("about 256 KiB in all") << ok + justUnder << true << false;
        // Adding a 2000-byte line takes the head past 262144, so it fails on the total size, not
        // on one line.
        QTest::newRow("past 256 KiB in all") << ok + justUnder + line(9, 2000) << false << false;
        // A line past its own limit while the head has room for it, and lines each within theirs that
        // pass the head's.
        QTest::newRow("one line of 101 KiB") << ok + line(0, 101 * 1024) << false << true;
        // Each 92160-byte line is within the line limit, but together they come to 276480, past
        // the head's total.
        QTest::newRow("three lines of 90 KiB")
            << ok + line(0, 90 * 1024) + line(1, 90 * 1024) + line(2, 90 * 1024) << false << false;
    }
    void headLimits()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, read);
        QFETCH(bool, lineTooLong);
        // Content-Length 2 and "hi" make every head a full answer, so read rows must end done with
        // that body.
        const QByteArray answer = head + "Content-Length: 2\r\n\r\nhi";
        // The 4096-byte pieces split long lines across feeds. Piece -1 puts the whole head through
        // feedHead.
        for (int piece : {0, 4096, -1}) {
            const Parsed p = parse(answer, piece, false);
            QCOMPARE(p.parser.done(), read);
            QCOMPARE(p.parser.headTooLarge(), !read);
            QCOMPARE(p.parser.headerLineTooLong(), lineTooLong);
            // A head that is too large is a limit failure, never a not-HTTP failure.
            QVERIFY(!p.parser.notHttp());
            if (read) QCOMPARE(p.body, QByteArray("hi"));
        }
    }

    // What is no HTTP/1.x answer says so from its first bytes, without waiting for a line end that
    // another protocol never sends; an answer that stops inside its status line was cut, not foreign.
    void notHttp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("notHttp");
        QTest::newRow("HTTP/2 frames")
            << QByteArray::fromHex("000012040000000000000300000080") << false << true;
        QTest::newRow("TLS alert") << QByteArray::fromHex("15030300020228") << false << true;
        QTest::newRow("an HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << false << true;
        QTest::newRow("a word") << QByteArray("HELLO THERE\r\n\r\n") << false << true;
        QTest::newRow("cut inside the status line") << QByteArray("HTTP/1.1 20") << true << false;
        QTest::newRow("cut at its start") << QByteArray("HTT") << true << false;
    }
    void notHttp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(bool, notHttp);
        // Feeding one byte at a time shows the decision is made from the first bytes, without
        // waiting for a line end.
        for (int piece : {0, 1}) {
            const Parsed p = parse(bytes, piece, closed);
            QVERIFY(p.parser.failed());
            QCOMPARE(p.parser.notHttp(), notHttp);
        }
    }

    // A proxy's own page is told from the server's answer it passes on.
    void proxyMadeAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind");
        // Kinds are compared as ints, so the data rows can carry them in a plain column.
        const auto no = int(FailureKind::None);
        const auto reach = int(FailureKind::ProxyCannotReach);
        const auto declined = int(FailureKind::ProxyDeclined);
        // The proxy's own error header marks the answer as made by the proxy. Its code tells a
        // host it could not reach from a refusal.
        QTest::newRow("squid, no such host") << QByteArray("HTTP/1.1 502 Bad Gateway\r\nServer: squid/5.7\r\n"
                                                           "X-Squid-Error: ERR_DNS_FAIL 0\r\n")
                                             << reach;
        QTest::newRow("squid, access denied")
            << QByteArray(
                   "HTTP/1.1 403 Forbidden\r\nServer: squid/5.7\r\nX-Squid-Error: ERR_ACCESS_DENIED 0\r\n")
            << declined;
        // squid's deny_info with an address: its refusal sends the browser elsewhere.
        QTest::newRow("squid, access denied, sent elsewhere")
            << QByteArray("HTTP/1.1 302 Found\r\nServer: squid/5.7\r\nLocation: http://portal.example/\r\n"
                          "X-Squid-Error: 403 Access Denied\r\n")
            << declined;
        QTest::newRow("tinyproxy, unable to connect")
            << QByteArray("HTTP/1.1 500 Unable to connect\r\nServer: tinyproxy/1.11.1\r\n") << reach;
        // A 504 with no Server header also counts as the proxy failing to reach the server.
        QTest::newRow("a gateway time-out") << QByteArray("HTTP/1.1 504 Gateway Timeout\r\n") << reach;
        // A 503 carrying Retry-After is the publisher asking to wait, not a proxy failure.
        QTest::newRow("the publisher asks to wait")
            << QByteArray("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 60\r\n") << no;
        // A Via header alone only shows the answer passed through a proxy. With the origin's own
        // Server header, or no proxy error header, the kind stays None.
        QTest::newRow("the server's 404, passed on")
            << QByteArray("HTTP/1.1 404 Not Found\r\nServer: nginx\r\nVia: 1.1 proxy (squid/5.7)\r\n") << no;
        // A server that names itself made its 502/503/504: the publisher busy, or its own gateway failing.
        QTest::newRow("the publisher's 503, passed on")
            << QByteArray(
                   "HTTP/1.1 503 Service Unavailable\r\nServer: nginx\r\nVia: 1.1 proxy (squid/5.7)\r\n")
            << no;
        QTest::newRow("the publisher's gateway fails, passed on")
            << QByteArray("HTTP/1.1 502 Bad Gateway\r\nServer: Apache\r\nVia: 1.1 proxy (squid/5.7)\r\n")
            << no;
        QTest::newRow("the server's 500, passed on")
            << QByteArray("HTTP/1.1 500 Oops\r\nVia: 1.1 proxy (squid/5.7)\r\n") << no;
        QTest::newRow("the file, passed on")
            << QByteArray("HTTP/1.1 200 OK\r\nVia: 1.1 proxy (squid/5.7)\r\nX-Cache: MISS\r\n") << no;
    }
    void proxyMadeAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        HttpParser parser;
        // Content-Length 0 ends the answer at its head, so feedHead alone completes the headers.
        const QByteArray answer = head + "Content-Length: 0\r\n\r\n";
        parser.feedHead(answer.constData(), answer.size());
        QVERIFY(parser.headersComplete());
        QCOMPARE(int(ProxyMadeAnswer(parser)), kind);
    }

    // What follows an answer is not taken: the caller learns where the answer ended.
    void feedSaysWhereTheAnswerEnded()
    {
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
        HttpParser parser;
        QByteArray body;
        // The 12 bytes after the answer begin another status line. feed returns only
        // answer.size(), which leaves them for the caller.
        QCOMPARE(parser.feed((answer + "HTTP/1.1 200").constData(), answer.size() + 12, &body),
                 answer.size());
        QVERIFY(parser.done());
        QVERIFY(!parser.bodyEndsWithConnection());
        HttpParser untilClose;
        const QByteArray open = "HTTP/1.1 200 OK\r\n\r\nhi";
        // Without a length, the body runs to the close, so feed takes every byte and reports that
        // the body ends with the connection.
        QCOMPARE(untilClose.feed(open.constData(), open.size(), &body), open.size());
        QVERIFY(untilClose.bodyEndsWithConnection());
    }

    void headerValues()
    {
        const Parsed p =
            parse("HTTP/1.1 302 Found\r\nlocation: /next\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
                  "Content-Length: 0\r\n\r\n",
                  0, false);
        QVERIFY(p.parser.done());
        QCOMPARE(p.parser.version(), QByteArray("HTTP/1.1"));
        QCOMPARE(p.parser.reason(), QByteArray("Found"));
        // Header lookup ignores case: "location" in the answer is found as "Location".
        QCOMPARE(p.parser.header("Location"), QByteArray("/next"));
        // Both Set-Cookie lines are kept, so the count is 4 and not 3.
        QCOMPARE(p.parser.headers().size(), 4);
        QCOMPARE(p.parser.contentLength(), 0);
        // With the HEAD flag, a Content-Length of 5 brings no body, and the answer is done at the
        // end of its head.
        QVERIFY(parse("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 0, false, true).parser.done()); // HEAD
    }
};

// Creates main with a QCoreApplication, since the parser tests need no GUI.
QTEST_GUILESS_MAIN(HttpParserTest)
#include "tst_httpparser.moc"
