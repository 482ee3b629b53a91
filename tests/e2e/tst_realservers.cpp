#include "app/Globals.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "net/HttpGet.h"
#include "net/Network.h"
#include "support/Compressed.h"
#include "support/FixtureServer.h"
#include "support/LocalPorts.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/ServerProgram.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using Lunovex::Test::deflated;
using Lunovex::Test::freePort;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

// How many lines of a server's log hold needle.
int linesWith(const QString& log, const QByteArray& needle)
{
    int count = 0;
    for (const QByteArray& line : Test::readFile(log).split('\n'))
        count += line.contains(needle) ? 1 : 0;
    return count;
}

bool english()
{
    return InterfaceLanguageInUse() == InterfaceLanguage::English;
}

// nginx's variables, built up from pieces short enough for its configuration: "set $name value;".
QByteArray nginxPieces()
{
    QByteArray text =
        "    set $k1 " + QByteArray(1024, 'v') + ";\n    set $tail " + QByteArray(1016, 'v') + ";\n";
    text += "    set $k10 " + QByteArray("$k1").repeated(10) + ";\n";
    text += "    set $k90 " + QByteArray("$k10").repeated(9) + ";\n";
    text += "    set $k100 " + QByteArray("$k10").repeated(10) + ";\n";
    text += "    set $line $k100$tail;\n"; // "X-Long: " and 103,416 bytes: a line of 103,424
    return text;
}

enum Proxy { Direct, OpenSquid, GuardedSquid };

} // namespace

// The download window against real servers from Debian, started here on loopback with configurations
// of the test's own: nginx (a listener that speaks only HTTP/2, TLS with a certificate nobody signed, a
// redirect loop, heads with a line or a whole too long, bodies labelled gzip that do not decode) and
// squid (its own page for a host that does not exist, a password it asks for). Every failed row says
// what really happened, in the window's language (the test runs in Chinese and, again, in English),
// and method two asks the server no more often than method one.
class RealServersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir place{QDir::tempPath() + QStringLiteral("/lunovex-servers-XXXXXX")};
    Test::ServerProgram nginx;
    Test::ServerProgram squid;
    bool haveNginx = false;
    bool haveSquid = false;
    bool haveTls = false;
    quint16 plainPort = 0;
    quint16 http2Port = 0;
    quint16 tlsPort = 0;
    quint16 squidPort = 0;
    quint16 guardedPort = 0;
    quint16 closedPort = 0; // nothing listens there
    QString host;           // this machine's name, which resolves to loopback: the system's proxy takes it
    QString dir;

    QString in(const QString& name) const { return place.path() + QLatin1Char('/') + name; }

    bool startNginx(const QString& nginxProgram)
    {
        const QString www = in(QStringLiteral("www"));
        QDir().mkpath(www);
        const QByteArray pdf = Route::pdfBody(3000);
        for (const char* name : {"article.pdf", "line.pdf", "head.pdf", "labelled.pdf"})
            Test::writeFile(www + QLatin1Char('/') + QLatin1String(name), pdf);
        QByteArray broken = deflated(pdf, 31);
        for (qsizetype i = broken.size() / 3; i < broken.size() / 2; ++i)
            broken[i] = char(broken[i] ^ 0x5a);
        Test::writeFile(www + QStringLiteral("/broken.pdf"), broken);

        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        haveTls = !openssl.isEmpty() &&
                  QProcess::execute(
                      openssl,
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), in(QStringLiteral("key.pem")), QStringLiteral("-out"),
                       in(QStringLiteral("cert.pem")), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("2")}) == 0;

        plainPort = freePort();
        http2Port = freePort();
        tlsPort = freePort();
        const QByteArray d = place.path().toLocal8Bit();
        QByteArray listen = "    listen 127.0.0.1:" + QByteArray::number(plainPort) + ";\n";
        for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
            if (!host.isEmpty() && a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol &&
                a != QHostAddress(QHostAddress::LocalHost))
                listen +=
                    "    listen " + a.toString().toLatin1() + ':' + QByteArray::number(plainPort) + ";\n";
        QByteArray config = "daemon off;\nmaster_process off;\nerror_log " + d + "/nginx-error.log;\npid " +
                            d + "/nginx.pid;\nevents { worker_connections 64; }\nhttp {\n  access_log " + d +
                            "/nginx-access.log;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            config += "  " + QByteArray(temp) + "_temp_path " + d + "/temp-" + temp + ";\n";
        config += "  types { application/pdf pdf; }\n";
        config += "  server {\n" + listen + "    root " + www.toLocal8Bit() + ";\n" + nginxPieces() +
                  "    location = /loop.pdf { return 302 /loop.pdf; }\n"
                  "    location ~ ^/gateway-[0-9]+\\.pdf$ { return 502; }\n"
                  "    location = /line.pdf { add_header X-Long $line; }\n"
                  "    location = /head.pdf { add_header X-Big-0 $k90; add_header X-Big-1 $k90; "
                  "add_header X-Big-2 $k90; }\n"
                  "    location ~ ^/(broken|labelled)\\.pdf$ { add_header Content-Encoding gzip; }\n  }\n";
        // HTTP/2 only, without TLS: it answers an HTTP/1.1 request with its frames.
        config += "  server {\n    listen 127.0.0.1:" + QByteArray::number(http2Port) + " http2;\n    root " +
                  www.toLocal8Bit() + ";\n  }\n";
        QList<quint16> ports{plainPort, http2Port};
        if (haveTls) {
            config += "  server {\n    listen 127.0.0.1:" + QByteArray::number(tlsPort) + " ssl;\n    root " +
                      www.toLocal8Bit() + ";\n    ssl_certificate " + d +
                      "/cert.pem;\n    ssl_certificate_key " + d + "/key.pem;\n  }\n";
            ports.append(tlsPort);
        }
        config += "}\n";
        const QString file = Test::writeFile(in(QStringLiteral("nginx.conf")), config);
        const bool started = nginx.start(nginxProgram,
                                         {QStringLiteral("-p"), place.path(), QStringLiteral("-c"), file,
                                          QStringLiteral("-e"), in(QStringLiteral("nginx-error.log"))},
                                         ports);
        if (!started) qWarning() << nginx.said() << Test::readFile(in(QStringLiteral("nginx-error.log")));
        return started;
    }

    bool startSquid(const QString& squidProgram)
    {
        squidPort = freePort();
        guardedPort = freePort();
        const QByteArray d = place.path().toLocal8Bit();
        Test::writeFile(in(QStringLiteral("passwd")), QByteArray());
        const QString helper = QStringLiteral("/usr/lib/squid/basic_ncsa_auth");
        const QByteArray config =
            "http_port 127.0.0.1:" + QByteArray::number(squidPort) +
            "\nhttp_port 127.0.0.1:" + QByteArray::number(guardedPort) +
            "\nvisible_hostname lunovex-test\npid_filename none\ncache_log " + d + "/squid-cache.log\n" +
            "access_log stdio:" + d + "/squid-access.log\ncache deny all\nshutdown_lifetime 0 seconds\n" +
            "pinger_enable off\nnetdb_filename none\ncoredump_dir " + d + "\ndns_timeout 5 seconds\n" +
            "auth_param basic program " + helper.toLocal8Bit() + ' ' + d + "/passwd\n" +
            "auth_param basic children 1\nacl guarded localport " + QByteArray::number(guardedPort) +
            "\nacl users proxy_auth REQUIRED\nhttp_access allow guarded users\nhttp_access deny guarded\n" +
            "acl blocked dstdomain blocked.invalid\ndeny_info http://portal.invalid/blocked.html blocked\n"
            "http_access deny blocked\n" +
            "http_access allow localhost\nhttp_access deny all\n";
        const QString file = Test::writeFile(in(QStringLiteral("squid.conf")), config);
        const bool started = squid.start(squidProgram, {QStringLiteral("-N"), QStringLiteral("-f"), file},
                                         {squidPort, guardedPort});
        if (!started) qWarning() << squid.said() << Test::readFile(in(QStringLiteral("squid-cache.log")));
        return started;
    }

    // Method one through its own proxy (the settings'), method two through the system's.
    static void useProxy(int method, quint16 port)
    {
        SaveSetting(Setting::ProxyEnabled(), method == 1 && port != 0 ? 1 : 0);
        SaveSetting(Setting::ProxyAddress(), QStringLiteral("127.0.0.1"));
        SaveSetting(Setting::ProxyPort(), QString::number(port));
        if (method == 2 && port != 0) {
            const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port);
            qputenv("http_proxy", address);
            qputenv("https_proxy", address);
        } else {
            qunsetenv("http_proxy");
            qunsetenv("https_proxy");
        }
    }

    // A row fetched in a window of the method's; the window stays for the test to look at.
    DownloadItem fetch(fFileDownload* w, const QString& address)
    {
        w->AddDownloadItem(address, QStringLiteral("article"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(w->list()->count() - 1);
        w->StartDownloads();
        [&] {
            QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                     milliseconds(30000)));
        }();
        return it;
    }

    static QLabel* panel3(fFileDownload* w)
    {
        return w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel3"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(place.isValid());
        // Squid, started by root, works as its own user: its folder is open to it.
        QFile::setPermissions(place.path(), QFileDevice::Permissions(0x7777));
        host = QHostInfo::localHostName();
        bool loopbackName = false;
        for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
            loopbackName = loopbackName || a.isLoopback();
        if (!loopbackName) host.clear();
        const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
        const QString nginxProgram = QStandardPaths::findExecutable(QStringLiteral("nginx"), system);
        const QString squidProgram = QStandardPaths::findExecutable(QStringLiteral("squid"), system);
        haveNginx = !nginxProgram.isEmpty() && startNginx(nginxProgram);
        QVERIFY2(haveNginx || nginxProgram.isEmpty(), "nginx did not start");
        haveSquid = !squidProgram.isEmpty() && startSquid(squidProgram);
        QVERIFY2(haveSquid || squidProgram.isEmpty(), "squid did not start");
        closedPort = freePort();
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        t.chunkWait = milliseconds(30);
        t.headerWait = milliseconds(5000);
    }

    void init()
    {
        ResetGlobals();
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        useProxy(1, 0);
        dir = Test::freshFolder(QStringLiteral("real")) + QLatin1Char('/');
    }

    void cleanup() { useProxy(1, 0); }

    // Each way a real server or proxy fails a row: the row's reason (and, under method one, status
    // panel 3, after the error's number) says what happened in the window's language, and the row
    // cost as many requests at the server, and connections from here, as it must: method two's whole
    // fetch does not ask again what would fail the same way.
    void aFailureSaysWhatHappened_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("proxy");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("log");        // the log that counts the requests
        QTest::addColumn<QByteArray>("request"); // what a request's line there holds
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("connections");

        const auto at = [](quint16 port, const char* path, const char* scheme = "http") {
            return QStringLiteral("%1://127.0.0.1:%2%3")
                .arg(QLatin1String(scheme))
                .arg(port)
                .arg(QLatin1String(path));
        };
        const QString nginxLog = QStringLiteral("nginx-access.log");
        const QString squidLog = QStringLiteral("squid-access.log");
        for (int method : {1, 2}) {
            const auto row = [method](const char* name) -> QTestData& {
                return QTest::addRow("%s, method %d", name, method) << method;
            };
            row("HTTP/2-only listener")
                << int(Direct) << at(http2Port, "/article.pdf") << "127.0.0.1 的应答不是有效的HTTP应答"
                << "The response of 127.0.0.1 is not valid HTTP" << nginxLog << QByteArray("/article.pdf")
                << 0 << 1;
            row("certificate nobody signed")
                << int(Direct) << at(tlsPort, "/article.pdf", "https") << "127.0.0.1 的证书不受系统信任"
                << "The certificate of 127.0.0.1 is not trusted by the system" << nginxLog
                << QByteArray("/article.pdf") << 0 << 1;
            row("header line too long")
                << int(Direct) << at(plainPort, "/line.pdf") << "127.0.0.1 的应答头中有一行太长（超过100 KB）"
                << "A line in the response headers of 127.0.0.1 is too long (over 100 KB)" << nginxLog
                << QByteArray("GET /line.pdf ") << 1 << 1;
            row("head too large") << int(Direct) << at(plainPort, "/head.pdf")
                                  << "127.0.0.1 的应答头太大（超过256 KB）"
                                  << "The response headers of 127.0.0.1 are too large (over 256 KB)"
                                  << nginxLog << QByteArray("GET /head.pdf ") << 1 << 1;
            row("broken gzip")
                << int(Direct) << at(plainPort, "/broken.pdf")
                << "127.0.0.1 送来的压缩数据已损坏，或不是所标明的压缩格式"
                << "The compressed data from 127.0.0.1 is damaged, or not compressed as it claims" << nginxLog
                << QByteArray("GET /broken.pdf ") << 1 << 1;
            row("labelled gzip, is none")
                << int(Direct) << at(plainPort, "/labelled.pdf")
                << "127.0.0.1 送来的压缩数据已损坏，或不是所标明的压缩格式"
                << "The compressed data from 127.0.0.1 is damaged, or not compressed as "
                   "it claims"
                << nginxLog << QByteArray("GET /labelled.pdf ") << 1 << 1;
            row("redirect loop")
                << int(Direct) << at(plainPort, "/loop.pdf")
                << "127.0.0.1 重定向次数过多，或转向了不允许的网址"
                << "127.0.0.1 redirected too many times, or to an address that may not be followed"
                << nginxLog << QByteArray("GET /loop.pdf ") << Network::kMaxRedirects + 1
                << Network::kMaxRedirects + 1;
            row("squid, no such host")
                << int(OpenSquid) << QStringLiteral("http://nosuch.invalid/article.pdf")
                << "代理服务器 127.0.0.1 无法访问 nosuch.invalid"
                << "Proxy server 127.0.0.1 could not reach nosuch.invalid" << squidLog
                << QByteArray("nosuch.invalid/article.pdf") << 1 << 1;
            // Through a tunnel (CONNECT) the proxy's refusal is all there is to go by: its status,
            // without a page. Either way it is the proxy that says so.
            row("squid, no such host, https")
                << int(OpenSquid) << QStringLiteral("https://nosuch.invalid/article.pdf")
                << "代理服务器 127.0.0.1 拒绝连接或无法访问"
                << "Proxy server 127.0.0.1 refused the connection or cannot be reached" << squidLog
                << QByteArray("CONNECT nosuch.invalid:443") << 1 << 1;
            const QString nobody =
                host.isEmpty() ? QString()
                               : QStringLiteral("https://%1:%2/article.pdf").arg(host).arg(closedPort);
            row("squid, nothing listens, https")
                << int(OpenSquid) << nobody << QStringLiteral("代理服务器 127.0.0.1 无法访问 %1").arg(host)
                << QStringLiteral("Proxy server 127.0.0.1 could not reach %1").arg(host) << squidLog
                << QStringLiteral("CONNECT %1:%2").arg(host).arg(closedPort).toLatin1() << 1 << 1;
            // squid's deny_info with an address answers with a redirect: its refusal, not the server's
            // page, and not to be followed.
            row("squid turns the address away")
                << int(OpenSquid) << QStringLiteral("http://blocked.invalid/article.pdf")
                << "代理服务器 127.0.0.1 拒绝代为访问 blocked.invalid"
                << "Proxy server 127.0.0.1 refused to fetch from blocked.invalid" << squidLog
                << QByteArray("blocked.invalid/article.pdf") << 1 << 1;
            row("squid asks for a password")
                << int(GuardedSquid) << QStringLiteral("http://nosuch.invalid/guarded.pdf")
                << "代理服务器 127.0.0.1 要求输入用户名和密码"
                << "Proxy server 127.0.0.1 asks for a user name and password" << squidLog
                << QByteArray("nosuch.invalid/guarded.pdf") << 1 << 1;
        }
    }
    void aFailureSaysWhatHappened()
    {
        QFETCH(int, method);
        QFETCH(int, proxy);
        QFETCH(QString, address);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        QFETCH(QString, log);
        QFETCH(QByteArray, request);
        QFETCH(int, requests);
        QFETCH(int, connections);
        if (!haveNginx) QSKIP("needs nginx (Debian's nginx-light)");
        if (address.isEmpty()) QSKIP("this machine's name does not resolve to a loopback address");
        if (proxy != Direct && !haveSquid) QSKIP("needs squid (Debian's squid)");
        if (address.startsWith(QLatin1String("https")) && !haveTls)
            QSKIP("needs openssl to make a certificate");
        useProxy(method, proxy == OpenSquid ? squidPort : proxy == GuardedSquid ? guardedPort : 0);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        const QString reason = english() ? en : zh;
        const int asked = linesWith(in(log), request);
        const quint64 opened = HttpGet::connectionsOpened();

        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const DownloadItem it = fetch(w, address);
        QCOMPARE(int(it.state()), int(Failed));
        QCOMPARE(it.FailureReason(), reason);
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
        // A server writes its log line as it ends the request, which may be just after the answer.
        QTRY_COMPARE(linesWith(in(log), request) - asked, requests);
        QCOMPARE(int(HttpGet::connectionsOpened() - opened), connections);
        if (method == 1) {
            const QString prefix =
                QCoreApplication::translate("Lunovex::fFileDownload", "11 与主机通讯时出现了错误:");
            const QString text = panel3(w)->text();
            QVERIFY2(text.startsWith(prefix) && text.endsWith(QLatin1Char(':') + reason), qPrintable(text));
        }
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A page the server made, passed on by the proxy, is the server's: the row names the server. (The
    // proxy's own page names the proxy, above.)
    // So is a 502 the server made itself (its own gateway failing), which names the server that made it.
    void aServersPagePassedOnIsTheServers_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("page");
        for (int method : {1, 2}) {
            QTest::addRow("404, method %d", method) << method << QByteArray("/missing-");
            QTest::addRow("its own gateway's 502, method %d", method) << method << QByteArray("/gateway-");
        }
    }
    void aServersPagePassedOnIsTheServers()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, page);
        if (!haveNginx || !haveSquid) QSKIP("needs nginx and squid (Debian's nginx-light and squid)");
        if (host.isEmpty()) QSKIP("this machine's name does not resolve to a loopback address");
        useProxy(method, squidPort);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        const QByteArray request = page + QByteArray::number(method) + ".pdf";
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const DownloadItem it = fetch(
            w, QStringLiteral("http://%1:%2%3").arg(host).arg(plainPort).arg(QString::fromLatin1(request)));
        QCOMPARE(int(it.state()), int(Failed));
        QCOMPARE(it.FailureReason(),
                 english()
                     ? QStringLiteral("%1 sent a web page (a sign-in or error page), not the file asked for")
                           .arg(host)
                     : QStringLiteral("%1 送来的是网页（登录页或出错页），不是所要的文件").arg(host));
        // Through the proxy, to the server, once.
        QTRY_COMPARE(linesWith(in(QStringLiteral("squid-access.log")), request), 1);
        QTRY_COMPARE(linesWith(in(QStringLiteral("nginx-access.log")), "GET " + request + " "), 1);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::RealServersTest)
#include "tst_realservers.moc"
