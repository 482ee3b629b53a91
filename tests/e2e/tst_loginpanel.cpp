#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "support/FixtureServer.h"
#include "support/RunFlow.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::ReceivedRequest;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

const QByteArray kWelcome = "<html><head><title>Welcome</title></head><body>in</body></html>";

QByteArray page(const QByteArray& body)
{
    return "<html><head><title>Sign in</title></head><body>" + body + "</body></html>";
}

// A journal whose PDFs need a session that lapses after a few files: every login gives a new
// session, and a PDF asked without the current one gets the sign-in page.
struct LapsingSite
{
    int session = 0;
    int servedInSession = 0;
    int perSession = 3;
    QList<QByteArray> cookiesOfPdfs; // the cookie each PDF was asked with

    void install(FixtureServer& server)
    {
        server.route(QStringLiteral("/j/login"),
                     Route::html(page(
                         "<form action='/j/session' method='post'><input name='username'>"
                         "<input name='password' type='password'><input type='submit' value='go'></form>")));
        server.handle(QStringLiteral("/j/session"), [this](const ReceivedRequest& r) {
            Route welcome = Route::html(kWelcome);
            if (r.formValue(QStringLiteral("username")) == QLatin1String("reader") &&
                r.formValue(QStringLiteral("password")) == QLatin1String("s3cret")) {
                ++session;
                servedInSession = 0;
                welcome.setCookie = "sess=" + QByteArray::number(session) + "; Path=/";
            }
            return welcome;
        });
        for (int i = 1; i <= 8; ++i)
            server.handle(QStringLiteral("/j/%1.pdf").arg(i), [this, i](const ReceivedRequest& r) {
                const QByteArray cookie = r.headers.value("cookie");
                const bool valid = session > 0 && cookie.contains("sess=" + QByteArray::number(session)) &&
                                   servedInSession < perSession;
                if (!valid) return Route::html(page("<a href='/j/login'>Sign in</a>"));
                ++servedInSession;
                cookiesOfPdfs.append(cookie);
                return Route::pdf(10000 + i);
            });
    }
};

} // namespace

// The download window's web login against login pages of every kind, and automatic logins when a
// run's session lapses.
class LoginPanelTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    ScriptedPrompts* prompts = nullptr;
    fFileDownload* w = nullptr;
    QString dir;
    int pageNumber = 0;

    template <typename T> T* c(const char* name) { return control<T>(w, name); }
    // Presses a button of the panel and waits until the routine it started has ended (the button is
    // enabled again), as a person does before looking.
    void press(const char* name)
    {
        QPushButton* button = c<QPushButton>(name);
        button->click();
        QVERIFY(Test::serveUntil([button] { return button->isEnabled(); }, milliseconds(60'000)));
    }
    Browser* web() { return c<Browser>("Web1"); }

    void setAccount(const QString& address, const QString& user = QStringLiteral("reader"),
                    const QString& password = QStringLiteral("s3cret"))
    {
        c<QLineEdit>("Text1")->setText(address);
        c<QLineEdit>("Text2")->setText(user);
        c<QLineEdit>("Text3")->setText(password);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        server.route(QStringLiteral("/lp/done"), Route::html(kWelcome));
        server.route(QStringLiteral("/lp/again"),
                     Route::html(page("<p>Wrong password</p><form action='/lp/again' method='post'>"
                                      "<input name='username'><input name='password' type='password'>"
                                      "<input type='submit'></form>")));
        Timing& t = Timing::current();
        t.loginWaitLong = milliseconds(5000);
        t.loginWaitShort = milliseconds(200);
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        t.chunkWait = milliseconds(30);
    }

    void init()
    {
        ResetGlobals();
        dir = Test::freshFolder(QStringLiteral("login")) + QLatin1Char('/');
        prompts = new ScriptedPrompts;
        w = new fFileDownload;
        w->show();
    }

    void cleanup()
    {
        prompts->answer(PromptAnswer::Yes);
        w->close();
        delete prompts;
    }

    void panelControlsAndPlace()
    {
        QVERIFY(!c<QWidget>("PicWebBK")->isVisible());
        QCOMPARE(c<QPushButton>("Command1")->text(), QStringLiteral("网页登录"));
        QCOMPARE(c<QLineEdit>("Text3")->echoMode(), QLineEdit::Password);
        QVERIFY(c<QRadioButton>("Option4")->isChecked());
        QCOMPARE(c<QComboBox>("Combo3")->currentText(), QStringLiteral("下载到网页文件(htm/html/asp)文件"));
        c<QPushButton>("Command1")->click();
        QVERIFY(c<QWidget>("PicWebBK")->isVisible());
        w->resize(w->width() + 40, w->height() + 30);
        QTRY_COMPARE_WITH_TIMEOUT(c<QWidget>("PicWebBK")->geometry(), w->list()->geometry(), 20'000);
        c<QCheckBox>("Check1")->setChecked(true); // refresh every minute
        QVERIFY(c<QTimer>("Timer2")->isActive());
        QCOMPARE(c<QTimer>("Timer2")->interval(), int(Timing::current().loginRefreshTick.count()));
        c<QCheckBox>("Check1")->setChecked(false);
        QVERIFY(!c<QTimer>("Timer2")->isActive());
        c<QPushButton>("Command3")->click();
        QVERIFY(!c<QWidget>("PicWebBK")->isVisible());
    }

    void autoLoginRefusesMissingSettings()
    {
        c<QCheckBox>("Check2")->setChecked(true);
        QVERIFY(!c<QCheckBox>("Check2")->isChecked());
        c<QLineEdit>("Text1")->setText(QStringLiteral("http://127.0.0.1/"));
        c<QCheckBox>("Check2")->setChecked(true);
        QVERIFY(!c<QCheckBox>("Check2")->isChecked());
        QCOMPARE(prompts->messages(),
                 (QStringList{QStringLiteral("必须先设置登录网址！"),
                              QStringLiteral("帐号登录,必须先设置登录帐号和登录密码！")}));
        c<QRadioButton>("Option5")->setChecked(true); // an IP login needs no account
        c<QCheckBox>("Check2")->setChecked(true);
        QVERIFY(c<QCheckBox>("Check2")->isChecked());
    }

    void loginPages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ipLogin");
        QTest::addColumn<QByteArray>("submitted"); // the form sent, empty: nothing sent
        QTest::addColumn<QString>("outcome");      // what the panel says the login came to
        const QByteArray form = "<form action='/lp/done' method='post'>";
        const QString loggedIn = QStringLiteral("已登录：登录后的网页不再要求密码");
        const QString noFields = QStringLiteral("登录未完成：登录页上没有找到帐号栏、密码栏和其后的登录按钮");
        QTest::newRow("account fields, then the button")
            << form + "<input name='UserName'><input name='Password' type='password'><input "
                      "type='submit'></form>"
            << false << QByteArray("UserName=reader&Password=s3cret") << loggedIn;
        QTest::newRow("the button before the fields")
            << form + "<input type='submit'><input name='user'><input name='passwd' type='password'></form>"
            << false << QByteArray() << noFields;
        QTest::newRow("a single account field")
            << form + "<input name='user'><input type='submit'></form>" << false << QByteArray() << noFields;
        QTest::newRow("IP login") << form + "<input type='hidden' name='via' value='ip'><input type='submit' "
                                            "id='submitip'></form>"
                                  << true << QByteArray("via=ip") << loggedIn;
        QTest::newRow("IP login without its button")
            << form + "<input type='submit' id='other'></form>" << true << QByteArray()
            << QStringLiteral("登录未完成：登录页上没有IP登录按钮");
        QTest::newRow("a page that throws and alerts")
            << "<script>alert('x'); throw new Error('no');</script>" + form +
                   "<input name='userid'><input name='pass'><input type='submit'></form>"
            << false << QByteArray("userid=reader&pass=s3cret") << loggedIn;
        // A wrong password: the site answers with its sign-in page again.
        QTest::newRow("the sign-in page again")
            << QByteArray("<form action='/lp/again' method='post'><input name='username'><input "
                          "name='password' type='password'><input type='submit'></form>")
            << false << QByteArray()
            << QStringLiteral("登录未成功：登录后的网页仍是登录页，请检查帐号和密码");
    }

    void loginPages()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ipLogin);
        QFETCH(QByteArray, submitted);
        QFETCH(QString, outcome);
        const QString path = QStringLiteral("/lp/form%1.html").arg(++pageNumber);
        server.route(path, Route::html(page(body)));
        setAccount(server.url(path));
        if (ipLogin) c<QRadioButton>("Option5")->setChecked(true);
        const int before = server.requestsFor(QStringLiteral("/lp/done")).size();
        c<QPushButton>("Command1")->click(); // the panel, where its outcome is read

        QElapsedTimer timer;
        timer.start();
        press("Command5");
        QVERIFY(timer.elapsed() >= Timing::current().loginWaitShort.count()); // the pause comes every time
        QVERIFY(c<QPushButton>("Command5")->isEnabled());

        const QList<ReceivedRequest> sent = server.requestsFor(QStringLiteral("/lp/done")).mid(before);
        if (submitted.isEmpty()) {
            QCOMPARE(sent.size(), 0);
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().method, QByteArray("POST"));
            QCOMPARE(sent.first().body, submitted);
        }
        // Said in the panel, and in the status bar where an automatic login is seen.
        auto* said = c<QLabel>("LabelLoginOutcome");
        QVERIFY(said->isVisible());
        QCOMPARE(said->text(), outcome);
        QCOMPARE(c<QLabel>("StatusBar1Panel3")->text(), outcome);
    }

    // The typed http address sends the browser to another host: the account stays here.
    void accountOnlyForTheLoginHost()
    {
        server.route(QStringLiteral("/lp/elsewhere.html"),
                     Route::html(page(
                         "<form action='/lp/done' method='post'><input name='user'><input name='password'>"
                         "<input type='submit'></form>")));
        Route moved;
        moved.redirectTo =
            QStringLiteral("http://localhost:%1/lp/elsewhere.html").arg(server.port()).toLatin1();
        server.route(QStringLiteral("/lp/moved"), moved);
        setAccount(server.url(QStringLiteral("/lp/moved")));
        const int before = server.requestsFor(QStringLiteral("/lp/done")).size();
        press("Command5");
        QCOMPARE(server.requestsFor(QStringLiteral("/lp/done")).size(), before);
        QCOMPARE(c<QLabel>("StatusBar1Panel3")->text(),
                 QStringLiteral("登录页既非https也不在登录网址的主机上，未填写帐号"));
    }

    // A login page of the login host that moves itself, right after it has loaded, to a plain-http
    // page of another host: whatever the moment of the move, the account never reaches that host.
    void aPageThatMovesAwayAfterLoadingGetsNothing_data()
    {
        QTest::addColumn<int>("delayMs"); // from the page's load to its move
        for (int delay : {0, 0, 5, 15, 30, 60})
            QTest::addRow("after %d ms", delay) << delay;
    }
    void aPageThatMovesAwayAfterLoadingGetsNothing()
    {
        QFETCH(int, delayMs);
        const QByteArray form =
            "<input name='user'><input name='password' type='password'><input type='submit'></form>";
        server.route(QStringLiteral("/lp/trap.html"),
                     Route::html(page("<form action='/lp/taken' method='post'>" + form)));
        // "localhost" is another host than the 127.0.0.1 typed in.
        const QByteArray trap =
            QStringLiteral("http://localhost:%1/lp/trap.html").arg(server.port()).toLatin1();
        const QString hop = QStringLiteral("/lp/hop%1.html").arg(++pageNumber);
        server.route(hop, Route::html(page("<form action='/lp/done' method='post'>" + form +
                                           "<script>addEventListener('load',function(){setTimeout(function(){"
                                           "location.href='" +
                                           trap + "';}," + QByteArray::number(delayMs) + ");});</script>")));
        setAccount(server.url(hop));
        press("Command5");
        Test::serveFor(milliseconds(300));
        for (const ReceivedRequest& r : server.requests()) {
            if (!r.headers.value("host").startsWith("localhost")) continue;
            QVERIFY2(!(r.path + r.body).contains("s3cret") && !(r.path + r.body).contains("reader"),
                     r.path.constData());
        }
        QVERIFY(server.requestsFor(QStringLiteral("/lp/taken")).isEmpty());
    }

    // A page of the login host whose form would send the account to another host over plain http,
    // whether the markup says so or the page's handlers change it while the account is typed or the
    // button pressed: nothing reaches that host, and the fields are emptied again.
    void aFormThatSendsTheAccountElsewhereGetsNothing_data()
    {
        QTest::addColumn<QByteArray>("form"); // OTHER: the other host's address
        QTest::newRow("in the markup") << QByteArray(
            "<form action='OTHER/lp/taken' method='post'><input name='user'><input name='password'>"
            "<input type='submit'></form>");
        QTest::newRow("changed as the account is typed") << QByteArray(
            "<form id='f' action='/lp/done' method='post'><input name='user' "
            "oninput=\"document.getElementById('f').action='OTHER/lp/taken'\"><input name='password'>"
            "<input type='submit'></form>");
        QTest::newRow("the button's own target, set on change") << QByteArray(
            "<form action='/lp/done' method='post'><input name='user'><input name='password' "
            "onchange=\"document.getElementById('go').setAttribute('formaction','OTHER/lp/taken')\">"
            "<input id='go' type='submit'></form>");
        QTest::newRow("changed when pressed") << QByteArray(
            "<form id='f' action='/lp/done' method='post'><input name='user'><input name='password'>"
            "<input type='submit' onclick=\"document.getElementById('f').action='OTHER/lp/taken'\"></form>");
        QTest::newRow("changed as it is sent") << QByteArray(
            "<form action='/lp/done' method='post' onsubmit=\"this.action='OTHER/lp/taken'\"><input "
            "name='user'><input name='password'><input type='submit'></form>");
        // A form sent into a window of its own is sent by that window's page, not the login's.
        QTest::newRow("into a new window when pressed") << QByteArray(
            "<form id='f' action='/lp/done' method='post'><input name='user'><input name='password'>"
            "<input type='submit' onclick=\"var f=document.getElementById('f');f.action='OTHER/lp/taken';"
            "f.method='get';f.target='_blank'\"></form>");
        QTest::newRow("into a new window later") << QByteArray(
            "<form id='f' action='/lp/done' method='post' onsubmit=\"event.preventDefault();"
            "setTimeout(function(){var f=document.getElementById('f');f.action='OTHER/lp/taken';"
            "f.method='get';f.target='_blank';f.submit();},100)\"><input name='user'><input name='password'>"
            "<input type='submit'></form>");
    }
    void aFormThatSendsTheAccountElsewhereGetsNothing()
    {
        QFETCH(QByteArray, form);
        form.replace("OTHER", QStringLiteral("http://localhost:%1").arg(server.port()).toLatin1());
        const QString path = QStringLiteral("/lp/elsewhere%1.html").arg(++pageNumber);
        server.route(path, Route::html(page(form)));
        setAccount(server.url(path));
        press("Command5");
        Test::serveFor(milliseconds(1000)); // a new window's page asks a moment later
        QVERIFY(server.requestsFor(QStringLiteral("/lp/taken")).isEmpty());
        for (const ReceivedRequest& r : server.requests())
            if (r.headers.value("host").startsWith("localhost"))
                QVERIFY2(!(r.path + r.body).contains("s3cret"), (r.path + " " + r.body).constData());
    }

    // A login page of the login host that keeps its document when pressed (it sends the account
    // itself) and sends its form again to another host after the login has ended: the gate holds
    // for as long as that document lives, and the fields no longer hold the account. The next
    // document is free of it.
    void aFormSentAgainLaterGetsNothing()
    {
        const QByteArray other = QStringLiteral("http://localhost:%1").arg(server.port()).toLatin1();
        const QString path = QStringLiteral("/lp/again%1.html").arg(++pageNumber);
        server.route(
            path,
            Route::html(page(
                "<form id='f' action='/lp/done' method='post' onsubmit=\"event.preventDefault();"
                "fetch('/lp/done', {method: 'POST', body: new FormData(this)});"
                "setTimeout(function() { var f = document.getElementById('f'); f.action = '" +
                other +
                "/lp/taken'; f.submit(); }, 1500);\">"
                "<input name='user'><input name='password' type='password'><input type='submit'></form>")));
        server.route(QStringLiteral("/lp/other-form.html"),
                     Route::html(page("<form id='f' action='" + other +
                                      "/lp/taken' method='post'><input name='q' value='free'></form>")));
        Timing::current().loginWaitLong = milliseconds(300); // the press brings no page: the wait ends first
        setAccount(server.url(path));
        const int before = server.requestsFor(QStringLiteral("/lp/done")).size();
        press("Command5");
        Timing::current().loginWaitLong = milliseconds(5000);
        QCOMPARE(web()->locationUrl(), server.url(path));
        // The page sends the account itself, a moment after the press: waited for, not sampled.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(QStringLiteral("/lp/done")).mid(before).size(), 1,
                                  20'000);
        const QList<ReceivedRequest> pressed = server.requestsFor(QStringLiteral("/lp/done")).mid(before);
        QVERIFY(pressed.first().body.contains("s3cret"));
        QCOMPARE(Test::awaited(web()->runScript(
                     QStringLiteral("Array.prototype.map.call(document.getElementsByTagName('input'),"
                                    "function(e) { return e.value; }).join('|')"))),
                 QVariant(QStringLiteral("||")));
        Test::serveFor(milliseconds(2500)); // the page's second sending comes meanwhile
        QVERIFY(server.requestsFor(QStringLiteral("/lp/taken")).isEmpty());
        for (const ReceivedRequest& r : server.requests())
            if (r.headers.value("host").startsWith("localhost"))
                QVERIFY2(!(r.path + r.body).contains("s3cret"), (r.path + " " + r.body).constData());

        web()->navigate(server.url(QStringLiteral("/lp/other-form.html")));
        QTRY_COMPARE_WITH_TIMEOUT(web()->locationUrl(), server.url(QStringLiteral("/lp/other-form.html")),
                                  20'000);
        QTRY_VERIFY_WITH_TIMEOUT(!web()->busy(), 20'000);
        Test::awaited(web()->runScript(QStringLiteral("document.getElementById('f').submit()")));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(QStringLiteral("/lp/taken")).size(), 1, 20'000);
        QCOMPARE(server.requestsFor(QStringLiteral("/lp/taken")).first().body, QByteArray("q=free"));
    }

    void newWindowOpensInTheLoginBrowser()
    {
        server.route(QStringLiteral("/lp/links.html"),
                     Route::html(page("<a id='out' href='/lp/done' target='_blank'>elsewhere</a>")));
        setAccount(server.url(QStringLiteral("/lp/links.html")));
        press("Command2");
        Test::awaited(web()->runScript(QStringLiteral("document.getElementById('out').click()")));
        QTRY_COMPARE_WITH_TIMEOUT(web()->url().path(), QStringLiteral("/lp/done"), 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(c<QLabel>("StatusBar1Panel3")->text(), QStringLiteral("Welcome"),
                                  20'000); // the page's title
    }

    // An empty new window, by a link or by script, leaves the login page where it is.
    void anEmptyNewWindowLeavesTheLoginPage()
    {
        server.route(QStringLiteral("/lp/blank.html"),
                     Route::html(page("<a id='blank' href='about:blank' target='_blank'>blank</a>")));
        setAccount(server.url(QStringLiteral("/lp/blank.html")));
        press("Command2");
        QCOMPARE(web()->locationUrl(), server.url(QStringLiteral("/lp/blank.html")));
        Test::awaited(web()->runScript(
            QStringLiteral("document.getElementById('blank').click(); window.open('about:blank');")));
        QTRY_COMPARE_WITH_TIMEOUT(web()->findChildren<QWebEnginePage*>().size(), 1, 30'000);
        QCOMPARE(web()->locationUrl(), server.url(QStringLiteral("/lp/blank.html")));
    }

    // Addresses that lead nowhere: the routine ends after its waits, the window keeps serving
    // events, and the automatic login stays armed.
    void badLoginAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not an address") << QStringLiteral("::: not a url");
        QTest::newRow("a page that never answers") << QStringLiteral("/lp/silent");
        QTest::newRow("nobody listening") << QStringLiteral("http://127.0.0.1:1/login");
    }
    void badLoginAddresses()
    {
        QFETCH(QString, address);
        Route silent = Route::html(page("x"));
        silent.delayMs = 60000;
        server.route(QStringLiteral("/lp/silent"), silent);
        Timing::current().loginWaitLong = milliseconds(800);
        setAccount(address.startsWith(QLatin1Char('/')) ? server.url(address) : address);
        c<QCheckBox>("Check2")->setChecked(true);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        QElapsedTimer timer;
        timer.start();
        press("Command5");
        Timing::current().loginWaitLong = milliseconds(5000);
        QVERIFY(timer.elapsed() < 15000);
        QVERIFY(ticks > 10);
        QVERIFY(c<QCheckBox>("Check2")->isChecked());
        QVERIFY(c<QPushButton>("Command5")->isEnabled());
    }

    void secondLoginWhileOneRunsIsIgnored()
    {
        server.route(QStringLiteral("/lp/noform.html"), Route::html(page("<p>no form</p>")));
        setAccount(server.url(QStringLiteral("/lp/noform.html")));
        // Pressed again once the first login has asked for its page, while it looks at it: however
        // fast or slow the machine, the second press comes while the first login runs.
        QPushButton* button = c<QPushButton>("Command5");
        button->click();
        QVERIFY(
            Test::serveUntil([&] { return !server.requestsFor(QStringLiteral("/lp/noform.html")).isEmpty(); },
                             milliseconds(60'000)));
        button->click();
        QVERIFY(Test::serveUntil([button] { return button->isEnabled(); }, milliseconds(60'000)));
        QCOMPARE(server.requestsFor(QStringLiteral("/lp/noform.html")).size(), 1);
    }

    // A run whose session lapses every three files logs in again by itself, re-fetches the rows that
    // came as web pages, and ends with every PDF whole.
    void lapsingSessionEndToEnd_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("method one") << 1;
        QTest::newRow("method two, three slots") << 2;
    }
    void lapsingSessionEndToEnd()
    {
        QFETCH(int, method);
        w->close();
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("覆盖"));
        w = new fFileDownload;
        LapsingSite site;
        site.install(server);
        if (method == 2) c<QComboBox>("Combo1")->setCurrentText(QStringLiteral("3"));
        setAccount(server.url(QStringLiteral("/j/login")));
        c<QCheckBox>("Check2")->setChecked(true);
        c<QComboBox>("Combo4")->setCurrentIndex(1); // 文件类型为HTM和HTML项
        c<QCheckBox>("Check3")->setChecked(true);
        for (int i = 1; i <= 8; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/j/%1.pdf").arg(i)), QStringLiteral("a%1").arg(i),
                               QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        const auto allPdf = [&] {
            for (int row = 0; row < w->list()->count(); ++row)
                if (w->item(row).state() != Finished || w->item(row).Extension() != QStringLiteral("pdf"))
                    return false;
            return true;
        };
        QVERIFY(Test::serveUntil(allPdf, milliseconds(60000)));
        c<QPushButton>("Command31")->click();
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(QFileInfo(dir + QStringLiteral("a%1.pdf").arg(i)).size(), 10000 + i);
        QVERIFY(site.session >= 3); // it lapsed, and was logged in again
        for (const QByteArray& cookie : site.cookiesOfPdfs)
            QVERIFY(cookie.contains("sess="));
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::LoginPanelTest)
#include "tst_loginpanel.moc"
