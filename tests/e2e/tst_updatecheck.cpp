#include "app/Globals.h"
#include "app/UpdateCheck.h"
#include "app/fCover.h"
#include "platform/Clock.h"
#include "support/FixtureServer.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "transfer/uXMLHTTP.h"
#include "util/Product.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::RecordingShell;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

// The XMLHTTP control against the fixture server, and the start window's update check on it.
class UpdateCheckTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString dir;

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        Timing::current().startWindowDelay = milliseconds(10);
    }

    void init()
    {
        ResetGlobals();
        dir = Test::freshFolder(QStringLiteral("xh")) + QLatin1Char('/');
        qunsetenv("LUNOVEX_MAKER_SITE");
    }

    // 200 with a save file: the body replaces the old file before OnDateArrived; an empty body writes
    // nothing and still raises it; DownOK follows the request.
    void answersAndTheSaveFile()
    {
        server.route(QStringLiteral("/x/file.txt"), Route::html("new body"));
        server.route(QStringLiteral("/x/empty.txt"), Route::html(""));
        const QString target = Test::writeFile(dir + QStringLiteral("saved.txt"), "old body");
        uXMLHTTP x;
        QSignalSpy arrived(&x, &uXMLHTTP::OnDateArrived);
        QSignalSpy polled(&x, &uXMLHTTP::OnReadyStateChange);
        x.SetRequestHeader(QStringLiteral("X-Early"), QStringLiteral("1")); // before Open_: nothing
        QVERIFY(!x.findChild<QTimer*>(QStringLiteral("tmrReader"))->isActive());
        QVERIFY(x.Open_(QStringLiteral("get"), server.url(QStringLiteral("/x/file.txt")), target));
        x.SetRequestHeader(QStringLiteral("X-Late"), QStringLiteral("2"));
        QVERIFY(!x.DownOK());
        x.Send_();
        QVERIFY(x.findChild<QTimer*>(QStringLiteral("tmrReader"))->isActive());
        QVERIFY(arrived.wait(5000));
        QVERIFY(x.DownOK());
        QVERIFY(!polled.isEmpty());
        QVERIFY(!x.findChild<QTimer*>(QStringLiteral("tmrReader"))->isActive()); // idle again
        QCOMPARE(x.Status(), 200);
        QCOMPARE(x.StatusText(), QStringLiteral("OK"));
        QCOMPARE(x.ResponseText(), QStringLiteral("new body"));
        QCOMPARE(Test::readFile(target), QByteArray("new body"));
        const auto sent = server.requestsFor(QStringLiteral("/x/file.txt")).last();
        QVERIFY(!sent.headers.contains("x-early"));
        QCOMPARE(sent.headers.value("x-late"), QByteArray("2"));
        QVERIFY(x.GetAllResponseHeaders().contains(QStringLiteral("Content-Type: text/html")));

        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/empty.txt")), dir + "none.txt"));
        x.Send_();
        QVERIFY(arrived.wait(5000));
        QVERIFY(!QFile::exists(dir + QStringLiteral("none.txt")));
    }

    void errorStatusesAndAbort_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("404") << 404 << QStringLiteral("没有发现文件?查询或URl");
        QTest::newRow("418, no description") << 418 << QString();
        QTest::newRow("503") << 503 << QStringLiteral("服务器过载或暂停维修");
    }
    void errorStatusesAndAbort()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        Route r = Route::html("no");
        r.status = status;
        r.reason = "Whatever";
        server.route(QStringLiteral("/x/status"), r);
        uXMLHTTP x;
        QStringList texts;
        connect(&x, &uXMLHTTP::OnDateErr, this, [&](QString& t) { texts << t; });
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/status"))));
        x.Send_();
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, 20'000);
        QCOMPARE(texts.first(), text);
        QVERIFY(x.DownOK());

        Route slow = Route::html("late");
        slow.delayMs = 300;
        server.route(QStringLiteral("/x/slow"), slow);
        QSignalSpy arrived(&x, &uXMLHTTP::OnDateArrived);
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/slow"))));
        x.Send_();
        x.Abort_();
        QTest::qWait(600);
        QCOMPARE(arrived.size(), 0);
        QCOMPARE(texts.size(), 1);
        QVERIFY(!x.Open_(QStringLiteral("GET"), QStringLiteral("not an address"))); // said to the caller
    }

    // The body is held in memory, so it has a ceiling: a longer one, announced or streamed, ends the
    // request at once as failed; a server that sends nothing ends it after the stall time; the reader
    // stops however the request ends.
    void boundedReplies_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("at the ceiling") << qint64(1000) << true << 0 << true << false;
        QTest::newRow("one byte past it, streamed") << qint64(1001) << false << 0 << false << true;
        QTest::newRow("4 GB announced") << qint64(4'000'000'000) << true << 0 << false << true;
        QTest::newRow("4 GB streamed without a length")
            << qint64(4'000'000'000) << false << 0 << false << true;
        QTest::newRow("a server that never answers") << qint64(10) << true << 60'000 << false << false;
    }
    void boundedReplies()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, announced);
        QFETCH(int, delayMs);
        QFETCH(bool, arrives);
        QFETCH(bool, tooLarge);
        Route r = Route::pdf(bytes);
        r.sendLength = announced;
        r.delayMs = delayMs;
        server.route(QStringLiteral("/x/big"), r);
        Timing::current().xmlHttpStall = milliseconds(300);
        uXMLHTTP x;
        x.SetMaxResponseSize(1000);
        QSignalSpy arrived(&x, &uXMLHTTP::OnDateArrived);
        QSignalSpy failed(&x, &uXMLHTTP::OnDateErr);
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/big"))));
        x.Send_();
        QTRY_VERIFY_WITH_TIMEOUT(x.DownOK(), 20'000);
        QCOMPARE(arrived.size(), arrives ? 1 : 0);
        QCOMPARE(failed.size(), arrives ? 0 : 1);
        QCOMPARE(x.ResponseTooLarge(), tooLarge);
        QCOMPARE(x.ResponseBody().size(), arrives ? bytes : 0);
        if (!arrives) QCOMPARE(x.Status(), 0);
        QVERIFY(!x.findChild<QTimer*>(QStringLiteral("tmrReader"))->isActive());
        Timing::reset();
        Timing::current().startWindowDelay = milliseconds(10);
    }

    // A server that sends a byte now and then never stalls: the request ends at its deadline all the
    // same, as failed, and the reader stops.
    void aTricklingServerMeetsTheDeadline()
    {
        Route trickle = Route::pdf(200);
        trickle.throttleBytes = 1;
        trickle.throttleMs = 100;
        server.route(QStringLiteral("/x/trickle"), trickle);
        Timing::current().xmlHttpStall = milliseconds(300);
        Timing::current().xmlHttpDeadline = milliseconds(800);
        uXMLHTTP x;
        QSignalSpy failed(&x, &uXMLHTTP::OnDateErr);
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/trickle"))));
        x.Send_();
        QTRY_VERIFY_WITH_TIMEOUT(x.DownOK(), 20'000);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(x.Status(), 0);
        QVERIFY(x.ResponseBody().isEmpty());
        QVERIFY(!x.findChild<QTimer*>(QStringLiteral("tmrReader"))->isActive());
        Timing::reset();
        Timing::current().startWindowDelay = milliseconds(10);
    }

    // Opened again while a request runs, or aborted and sent without an opening: the reader does
    // not tick on for a request that no longer runs.
    void theReaderStopsWithItsRequest()
    {
        Route slow = Route::html("late");
        slow.delayMs = 60'000;
        server.route(QStringLiteral("/x/forever"), slow);
        uXMLHTTP x;
        auto* reader = x.findChild<QTimer*>(QStringLiteral("tmrReader"));
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/forever"))));
        x.Send_();
        QVERIFY(reader->isActive());
        QVERIFY(x.Open_(QStringLiteral("GET"), server.url(QStringLiteral("/x/forever"))));
        QVERIFY(!reader->isActive());
        x.Send_();
        x.Abort_();
        x.Send_();
        QVERIFY(!reader->isActive());
    }

    void versionReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.0.5") << "1.0.5" << true;
        QTest::newRow("1.0.4, the same") << "1.0.4" << false;
        QTest::newRow("1.0.3") << "1.0.3" << false;
        QTest::newRow("two parts") << "1.0" << false;
        QTest::newRow("four parts") << "1.0.5.1" << false;
        QTest::newRow("letters") << "a.b.c" << false;
        QTest::newRow("21 characters") << "1.0.50000000000000000" << false;
        QTest::newRow("spaces and a line end") << " 2.0.0\r\n" << true;
        QTest::newRow("an empty part") << "1..5" << false;
        // Only digits make a part: what a float parser also reads is no version.
        QTest::newRow("inf") << "inf.0.0" << false;
        QTest::newRow("INF last") << "1.0.INF" << false;
        QTest::newRow("nan") << "nan.0.0" << false;
        QTest::newRow("1e38") << "1e38.0.0" << false;
        QTest::newRow("a sign") << "+2.0.0" << false;
        QTest::newRow("hexadecimal") << "0x10.0.0" << false;
    }
    void versionReplies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerRelease(reply, QStringLiteral("1.0.4")), newer);
    }

    void singlePrecisionSum()
    {
        QCOMPARE(VersionNumber(QStringLiteral("1.0.10000")), VersionNumber(QStringLiteral("1.1.0")));
        QVERIFY(!IsNewerRelease(QStringLiteral("1.0.10000"), QStringLiteral("1.1.0")));
    }

    // The start window asks the maker's site named by the environment; a newer release shows the
    // notice, opens the product page and says so; an error status asks for the network; no site, no
    // request.
    void startWindowChecksOnce_data()
    {
        QTest::addColumn<bool>("siteSet");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("newer") << true << 200 << QByteArray("99.0.0\n")
                               << QStringLiteral("有新版本发布，请下载安装升级！");
        QTest::newRow("the same") << true << 200 << QByteArray("0.0.0") << QString();
        QTest::newRow("server error")
            << true << 500 << QByteArray("oops") << QStringLiteral("请保持网络畅通！");
        QTest::newRow("a megabyte of bytes") << true << 200 << QByteArray(1 << 20, '\x07') << QString();
        QTest::newRow("a version after a long line")
            << true << 200 << QByteArray(300, ' ') + "99.0.0" << QString();
        QTest::newRow("no site") << false << 200 << QByteArray("99.0.0") << QString();
    }
    void startWindowChecksOnce()
    {
        QFETCH(bool, siteSet);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        Route r = Route::html(reply);
        r.status = status;
        server.route(QStringLiteral("/site/") + Product::executableName() + QStringLiteral("/newver.txt"), r);
        // Requests for the version file only: a connection of an earlier test may still be read.
        const QString versionFile =
            QStringLiteral("/site/") + Product::executableName() + QStringLiteral("/newver.txt");
        const int before = server.requestsFor(versionFile).size();
        if (siteSet) qputenv("LUNOVEX_MAKER_SITE", server.url(QStringLiteral("/site")).toUtf8());
        ScriptedPrompts prompts;
        RecordingShell shell;
        {
            fCover cover;
            cover.Form_Load();
            // The check has run (the button comes on with it) and, where it asked, has its answer.
            const auto* check = cover.findChild<uXMLHTTP*>(QStringLiteral("uXMLHTTP2"));
            QVERIFY(check);
            QVERIFY(Test::serveUntil(
                [&] {
                    return control<QPushButton>(&cover, "Command1")->isEnabled() &&
                           (!siteSet || check->DownOK());
                },
                milliseconds(30'000)));
            const bool newer = message == QStringLiteral("有新版本发布，请下载安装升级！");
            QCOMPARE(control<QLabel>(&cover, "Label3")->isVisible(), newer);
            if (newer) {
                QCOMPARE(control<QLabel>(&cover, "Label3")->text(),
                         QStringLiteral("有最新版本：V99.0.0可以下载升级。"));
                QCOMPARE(Globals().LatestVersion, QStringLiteral("99.0.0"));
                const QString page = QStringLiteral("openUrl ") + server.url(QStringLiteral("/site/")) +
                                     Product::executableName() + QLatin1Char('/');
                QCOMPARE(shell.calls, QStringList{page});
                QTest::mouseClick(control<QLabel>(&cover, "Label3"), Qt::LeftButton); // opens it again
                QCOMPARE(shell.calls, (QStringList{page, page}));
            }
            QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
            cover.hide();
        }
        QCOMPARE(server.requestsFor(versionFile).size() - before, siteSet ? 1 : 0);
        qunsetenv("LUNOVEX_MAKER_SITE");
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::UpdateCheckTest)
#include "tst_updatecheck.moc"
