#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "support/FixtureServer.h"
#include "support/LocalPorts.h"
#include "support/PageWait.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/ServerProgram.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

using Lunovex::Test::FixtureServer;
using Lunovex::Test::freePort;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

// Debian's tinyproxy on a free loopback port, with a configuration of its own in the test's folder.
class TinyProxy
{
public:
    bool start(const QString& name, const QByteArray& extra = {})
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty()) return false;
        port_ = freePort();
        const QString folder = Test::freshFolder(name);
        const QString config = Test::writeFile(folder + QStringLiteral("/tinyproxy.conf"),
                                               "Port " + QByteArray::number(port_) +
                                                   "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n" +
                                                   "MaxClients 20\nLogLevel Info\nLogFile \"" +
                                                   folder.toLocal8Bit() + "/tinyproxy.log\"\n" + extra);
        return server_.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), config}, {port_});
    }

    QByteArray address(const QByteArray& user = {}) const
    {
        return "http://" + (user.isEmpty() ? QByteArray() : user + '@') +
               "127.0.0.1:" + QByteArray::number(port_);
    }
    quint16 port() const { return port_; }

private:
    Test::ServerProgram server_;
    quint16 port_ = 0;
};

void useSystemProxy(const QByteArray& address)
{
    qputenv("http_proxy", address);
    qputenv("https_proxy", address);
}

} // namespace

// The transfers and the embedded browser go through the proxy the system names (here http_proxy, as a
// desktop without settings of its own has it), a real proxy process on loopback; method one's own
// proxy, when the settings name one, is its alone. The server is asked by this machine's name, which
// resolves to loopback: a loopback address itself would go direct, as the system's rules say.
class SystemProxyTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString host;
    TinyProxy open;
    TinyProxy guarded; // asks for a user name and password
    QString dir;

    QString address(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(server.port()).arg(path);
    }

    // Every request the server saw came through a proxy: nothing went around it.
    void nothingWentAroundTheProxy()
    {
        QVERIFY(!server.requests().isEmpty());
        for (const Test::ReceivedRequest& request : server.requests()) {
            QVERIFY2(request.headers.value("via").contains("tinyproxy"), request.path.constData());
            QVERIFY(!request.headers.contains("proxy-authorization")); // never passed on to the server
        }
    }

    static fFileDownload* window(int method)
    {
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        return new fFileDownload;
    }

    // A row fetched in the window; the row once the run has ended.
    DownloadItem fetch(fFileDownload* w, const QString& path)
    {
        w->AddDownloadItem(address(path), QStringLiteral("article"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(w->list()->count() - 1);
        w->StartDownloads();
        Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                         milliseconds(20000));
        return it;
    }

private slots:
    void initTestCase()
    {
        host = QHostInfo::localHostName();
        QHostAddress loopback;
        for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
            if (a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) loopback = a;
        if (loopback.isNull()) QSKIP("this machine's name does not resolve to a loopback address");
        QVERIFY(server.start(loopback));
        QVERIFY2(open.start(QStringLiteral("proxy")), "tinyproxy (Debian's tinyproxy) did not start");
        QVERIFY(guarded.start(QStringLiteral("guarded-proxy"), "BasicAuth reader secret\n"));
        // Before any browser exists: Chromium takes the proxy once, at its start.
        useSystemProxy(open.address());
        server.route(QStringLiteral("/article.pdf"), Route::pdf(40000));
        server.route(QStringLiteral("/page.html"),
                     Route::html("<html><head><title>through</title></head><body>page</body></html>"));
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        t.headerWait = milliseconds(5000);
    }

    void init()
    {
        ResetGlobals();
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        SaveSetting(Setting::ProxyEnabled(), 0);
        useSystemProxy(open.address());
        dir = Test::freshFolder(QStringLiteral("proxied")) + QLatin1Char('/');
    }

    void bothMethodsGoThroughTheSystemsProxy_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("method 1") << 1;
        QTest::newRow("method 2") << 2;
    }
    void bothMethodsGoThroughTheSystemsProxy()
    {
        QFETCH(int, method);
        ScriptedPrompts prompts;
        auto* w = window(method);
        const DownloadItem it = fetch(w, QStringLiteral("/article.pdf"));
        QCOMPARE(int(it.state()), int(Finished));
        QCOMPARE(Test::readFile(dir + it.BaseName() + QStringLiteral(".pdf")), Route::pdfBody(40000));
        nothingWentAroundTheProxy();
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    void theBrowserGoesThroughTheSystemsProxy()
    {
        auto* browser = new Browser;
        browser->navigate(address(QStringLiteral("/page.html")));
        QVERIFY(Test::waitForPage(browser, address(QStringLiteral("/page.html"))));
        QVERIFY(!server.requestsFor(QStringLiteral("/page.html")).isEmpty());
        nothingWentAroundTheProxy();
        delete browser;
    }

    // A proxy that asks for a password fails the row with that reason, and no page of the proxy's is
    // kept; method one's own proxy is its alone, whatever the system names.
    void aProxyThatAsksForAPasswordFailsTheRow_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("ownProxy"); // method one's settings name the proxy
        QTest::newRow("method 1, the system's proxy") << 1 << false;
        QTest::newRow("method 2, the system's proxy") << 2 << false;
        QTest::newRow("method 1, its own proxy") << 1 << true;
    }
    void aProxyThatAsksForAPasswordFailsTheRow()
    {
        QFETCH(int, method);
        QFETCH(bool, ownProxy);
        if (ownProxy) {
            SaveSetting(Setting::ProxyEnabled(), 1);
            SaveSetting(Setting::ProxyAddress(), QStringLiteral("127.0.0.1"));
            SaveSetting(Setting::ProxyPort(), QString::number(guarded.port()));
        } else {
            useSystemProxy(guarded.address());
        }
        const int before = server.requests().size();
        ScriptedPrompts prompts;
        auto* w = window(method);
        const DownloadItem it = fetch(w, QStringLiteral("/article.pdf"));
        QCOMPARE(int(it.state()), int(Failed));
        QCOMPARE(it.FailureReason(), QStringLiteral("代理服务器 127.0.0.1 要求输入用户名和密码"));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
        QCOMPARE(server.requests().size(), before); // the proxy let nothing through
        // Selected, the row says why in the status bar, whole.
        w->list()->setSelected(it.row(), false);
        w->list()->setCurrentRow(it.row());
        w->list()->setSelected(it.row(), true);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel3"))->text(), it.FailureReason());
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A proxy named with its user (http_proxy=http://user:password@host:port) is told who asks.
    void aProxyNamedWithItsUserLetsTheRowThrough()
    {
        useSystemProxy(guarded.address("reader:secret"));
        ScriptedPrompts prompts;
        auto* w = window(2);
        const DownloadItem it = fetch(w, QStringLiteral("/article.pdf"));
        QCOMPARE(int(it.state()), int(Finished));
        nothingWentAroundTheProxy();
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::SystemProxyTest)
#include "tst_systemproxy.moc"
