/*
 * Drives the search window against a local fixture server, checking its menus, the rules of its
 * address history, that new windows stay in its own browser, its page commands, what it reopens
 * with, and how a result page goes into the harvest list. One server is started and given all its
 * routes once, and every test function then reads from it. Modal questions are answered in one of
 * two ways: ScriptedPrompts queues answers ahead of time, or a QTimer polls
 * QApplication::activeModalWidget() and acts as a user would. The timer works because a dialog's
 * exec() keeps running the event loop while the triggering call is blocked.
 */
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fSeleFileSavePath.h"
#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "net/Inet.h"
#include "net/Network.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineProfile>

using namespace Lunovex;
using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;
using Lunovex::Test::waitForPage;

namespace {

// Item texts of a combo box in index order; an empty combo gives an empty list.
QStringList entries(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// The captions of a menu in order, a separator as "-".
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

} // namespace

// Holds the one FixtureServer that every test function uses; it is started in initTestCase and its
// routes persist for the whole run.
class SearchWindowTest : public QObject
{
    Q_OBJECT

    FixtureServer server;

private slots:
    // Starts the server and registers its routes. Tests after this one rely on these paths and on
    // the fixed cookie value.
    void initTestCase()
    {
        QVERIFY(server.start());
        // Of the three list items, only the first two carry the sfxbutton image, and only those
        // two are expected in the harvest list. The trailing script tries window.close() and
        // alert(), and resultPageIntoTheHarvestList checks that the window is still visible
        // afterwards.
        Route page =
            Route::html("<html><head><title>Results</title></head><body><ul id='allTabsContainer'>"
                        "<li><div class='art_title'><a href='/doi/full/10.1/a'>Alpha article</a></div><img "
                        "src='/sfxbutton.gif'></li>"
                        "<li><div class='art_title'><a href='/doi/abs/10.1/b'>Beta article</a></div><img "
                        "src='/sfxbutton.gif'></li>"
                        "<li><div class='art_title'><a href='/doi/full/10.1/c'>No access</a></div></li>"
                        "</ul><script>window.close(); alert('hello');</script></body></html>");
        // The results page hands out the session cookie, and the PDF route requires it. A
        // successful transfer in resultPageIntoTheHarvestList therefore shows that the browser's
        // cookie reached the network layer.
        page.setCookie = "session=s3cr3t; Path=/";
        server.route(QStringLiteral("/results"), page);
        Route pdf = Route::pdf(4000);
        pdf.requireCookie = "session=s3cr3t";
        server.route(QStringLiteral("/doi/pdf/10.1/a"), pdf);
        // /popup opens /target through window.open, and /blank-opener opens about:blank. These two
        // routes feed the two new-window tests.
        server.route(QStringLiteral("/popup"),
                     Route::html("<html><body><script>window.open('/target');</script></body></html>"));
        server.route(QStringLiteral("/blank-opener"),
                     Route::html("<html><body><script>window.open('about:blank');</script></body></html>"));
        server.route(QStringLiteral("/target"), Route::html("<html><head><title>Target</title></head><body>"
                                                            "<p>the page asked for</p></body></html>"));
    }

    // Runs before each test function. reopensOnThePageAndPauseLastUsed stores the last page on
    // close, so clearing it keeps a new window from reopening a page an earlier test left behind.
    void init() { SaveSetting(Setting::SearchPageUrl(), QString()); }

    // A menu bar entry that is present but not visible is marked " (hidden)". The "&&" in the
    // captions is Qt's escape for a literal ampersand in menu text.
    void menusInTheirOrder()
    {
        fWebSearch w;
        QStringList bar;
        for (const QAction* a : w.menuBar()->actions())
            bar << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        QCOMPARE(bar, (QStringList{"加入 (hidden)", "浏览(&B)", "清除(&C)", "工具(&T)", "帮助(&H)"}));
        QCOMPARE(captions(control<QMenu>(&w, "menu浏览")),
                 (QStringList{"打开Marlow && Vance查询首页", "打开指定网址...", "打开本地网页文件", "-",
                              "后退", "前进", "-", "关闭本窗口"}));
        QCOMPARE(captions(control<QMenu>(&w, "menu工具")),
                 (QStringList{"设置", "设置下载保存路径", "打开下载窗口", "已下载文献库...", "-",
                              "查看IE浏览器缓存", "清空IE浏览器缓存", "网页源码另存为", "显示当前网址"}));
        QCOMPARE(captions(control<QMenu>(&w, "menu帮助")),
                 (QStringList{"关于(&A)", "-", "最新版本", "使用方法", "售后服务", "作者网站", "软件定制"}));
        QCOMPARE(captions(control<QMenu>(&w, "menu作者网站")), (QStringList{"辰星软件", "墨舟软件"}));
        // At least 9000 × 5000 twips, and as much as the controls need in the language in use.
        QVERIFY(w.minimumSize().width() >= 600 && w.minimumSize().height() >= 333);
        QVERIFY(w.minimumSize().width() >= w.minimumSizeHint().width());
    }

    // The edit text is set first, to show that recording addresses never changes what the user
    // typed.
    void historyRules()
    {
        fWebSearch w;
        auto* history = control<QComboBox>(&w, "Combo1");
        history->setEditText(QStringLiteral("typed by hand"));
        for (const char* address : {"about:blank", "ABOUT:BLANK", "", "http://h/Page", "HTTP://H/page",
                                    "https://lunovex.example.org/x", "http://mirror/?from=MOZHOU.example.org",
                                    "http://h/other", "http://h/page", "view-source:http://h/other"})
            w.记录url(QString::fromUtf8(address));
        QCOMPARE(entries(history), (QStringList{"http://h/Page", "http://h/other"}));
        QVERIFY(w.查找Combo1(QStringLiteral("http://H/OTHER")));
        QCOMPARE(history->currentText(), QStringLiteral("typed by hand"));
        // Command1 empties the history.
        control<QPushButton>(&w, "Command1")->click();
        QCOMPARE(history->count(), 0);
    }

    // window.open('/target') loads in the same browser rather than a new top-level window. Only
    // one visible window counts, and the target is recorded in the history exactly once.
    void newWindowOpensInTheSameBrowser()
    {
        fWebSearch w;
        w.show();
        w.browser()->navigate(server.url(QStringLiteral("/popup")));
        QVERIFY(waitForPage(w.browser(), server.url(QStringLiteral("/target"))));
        QCOMPARE(
            entries(control<QComboBox>(&w, "Combo1")).filter(server.url(QStringLiteral("/target"))).size(),
            1);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget* t) { return t->isVisible(); }), 1);
        QVERIFY(w.statusBar()->isVisible());
        // The maker's own pages go without the status bar.
        w.browser()->navigate(QStringLiteral("https://lunovex.example.org/"));
        QVERIFY(Test::serveUntil([&] { return !w.statusBar()->isVisible(); }, milliseconds(30'000)));
        QVERIFY(entries(control<QComboBox>(&w, "Combo1")).filter(QStringLiteral("lunovex")).isEmpty());
    }

    // An empty new window leaves the result page where it is.
    void anEmptyNewWindowLeavesThePage()
    {
        fWebSearch w;
        w.show();
        w.browser()->navigate(server.url(QStringLiteral("/blank-opener")));
        QVERIFY(waitForPage(w.browser(), server.url(QStringLiteral("/blank-opener"))));
        // The page's window.open('about:blank') may briefly create a second QWebEnginePage. The
        // test waits for exactly one to remain, with the location unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(w.browser()->findChildren<QWebEnginePage*>().size(), 1, 30'000);
        QCOMPARE(w.browser()->locationUrl(), server.url(QStringLiteral("/blank-opener")));
    }

    // ScriptedPrompts records each question, with its caption, prompt text, starting text and
    // icon, so the test checks both what was asked and how the answer was used.
    void pageCommands()
    {
        ScriptedPrompts prompts;
        fWebSearch w;
        w.show();
        // "打开指定网址...": remembered, trimmed; silent mode unless the address is https.
        SaveSetting(Setting::SearchOtherUrl(), QStringLiteral("http://before/"));
        // The padded answer is saved trimmed (checked two lines below), and the saved previous
        // address is offered as the starting text.
        prompts.answerText(QStringLiteral("  ") + server.url(QStringLiteral("/target")) +
                           QStringLiteral(" "));
        control<QAction>(&w, "menu打开指定网址")->trigger();
        QCOMPARE(prompts.records().last().start, QStringLiteral("http://before/"));
        QCOMPARE(prompts.records().last().text, QStringLiteral("请输入需要打开的网址："));
        QCOMPARE(prompts.records().last().caption, QStringLiteral("请输入..."));
        QCOMPARE(GetSetting(Setting::SearchOtherUrl()), server.url(QStringLiteral("/target")));
        QVERIFY(control<QCheckBox>(&w, "Check2")->isChecked());
        QVERIFY(waitForPage(w.browser(), server.url(QStringLiteral("/target"))));
        // cancelNext consumes the second trigger. The queued HTTPS answer is still waiting and is
        // used by the third trigger, which is why the setting ends up holding it.
        prompts.answerText(QStringLiteral("HTTPS://unused.example/"));
        prompts.cancelNext(); // the second time: cancelled, nothing remembered
        control<QAction>(&w, "menu打开指定网址")->trigger();
        QVERIFY(!control<QCheckBox>(&w, "Check2")->isChecked());
        w.browser()->stop();
        w.browser()->navigate(server.url(QStringLiteral("/target")));
        QVERIFY(waitForPage(w.browser(), server.url(QStringLiteral("/target"))));
        control<QAction>(&w, "menu打开指定网址")->trigger();
        QVERIFY(control<QCheckBox>(&w, "Check2")->isChecked());
        QCOMPARE(GetSetting(Setting::SearchOtherUrl()), QStringLiteral("HTTPS://unused.example/"));

        // The address shown, in a plain box.
        prompts.clear();
        control<QAction>(&w, "menu显示当前网址")->trigger();
        QCOMPARE(prompts.messages(), QStringList{server.url(QStringLiteral("/target"))});
        QCOMPARE(prompts.records().last().icon, PromptIcon::None);

        // The page source, as the live page has it, into a .htm file.
        const QString dir = Test::freshFolder(QStringLiteral("source"));
        // The old file is longer than the page source. If the saved bytes still contained it, the
        // file would have been overwritten in place instead of replaced.
        Test::writeFile(dir + QStringLiteral("/page.htm"), "old contents, longer than the new ones will be");
        prompts.clear();
        // The answer has no extension; ".htm" is appended, as the file opened below shows.
        prompts.answerText(dir + QStringLiteral("/page"));
        control<QAction>(&w, "menu网页源码另存为")->trigger();
        // The save runs as a flow, so the test serves the event loop until no flow is running
        // before it reads the file.
        QVERIFY(Test::serveUntil([&] { return !w.flowsRunning(); }, milliseconds(20'000)));
        QFile saved(dir + QStringLiteral("/page.htm"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray source = saved.readAll();
        QVERIFY(source.startsWith("<html>"));
        QVERIFY(source.contains("<p>the page asked for</p>"));
        QVERIFY(!source.contains("old contents"));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("已经保存！")});
        prompts.clear();
        // A cancelled save dialog writes nothing and shows no message.
        prompts.cancelNext();
        control<QAction>(&w, "menu网页源码另存为")->trigger();
        QVERIFY(prompts.messages().isEmpty());

        // The usage text: eight lines, each ended by CR LF.
        control<QAction>(&w, "menu使用方法")->trigger();
        const auto usage = prompts.records().last();
        QCOMPARE(usage.caption, QStringLiteral("软件使用方法"));
        QCOMPARE(usage.icon, PromptIcon::Information);
        // Eight lines each ended by CR LF split into nine parts, and the last part is empty.
        const QStringList lines = usage.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines.last().isEmpty());
        QCOMPARE(lines.first(), QStringLiteral("1、点击菜单“浏览” => “打开Marlow && Vance查询首页”；"));
        QVERIFY(lines[7].startsWith(QStringLiteral("8、测试账号网站账号， 请在IE浏览器登陆")));
    }

    // Through the real dialog: the source goes to a file that does not exist yet.
    void pageSourceToANewFileThroughTheDialog()
    {
        fWebSearch w;
        w.show();
        w.browser()->navigate(server.url(QStringLiteral("/target")));
        QVERIFY(waitForPage(w.browser(), server.url(QStringLiteral("/target"))));
        const QString path = Test::freshFolder(QStringLiteral("new-source")) + QStringLiteral("/saved");
        bool accepted = false;
        QStringList messages;
        QTimer user;
        // Polls every 20 ms while the dialog's exec() blocks the trigger. If Enter did not close
        // the file dialog, it is rejected so the test cannot hang. Any message box has its text
        // recorded and is accepted.
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // As a user does: the new name typed into the name box, then Enter.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
                accepted = !dialog->isVisible();
                if (!accepted) dialog->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                box->accept();
            }
        });
        user.start(20);
        control<QAction>(&w, "menu网页源码另存为")->trigger();
        // Checked right after trigger() returns, because the dialog was already answered inside
        // that call.
        QVERIFY(accepted);
        QVERIFY(Test::serveUntil([&] { return !messages.isEmpty(); }, milliseconds(20'000)));
        QFile saved(path + QStringLiteral(".htm"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<p>the page asked for</p>"));
        QCOMPARE(messages, QStringList{QStringLiteral("已经保存！")});
    }

    void reopensOnThePageAndPauseLastUsed()
    {
        {
            // Kept in its own block so that only the closed window has set Combo2 and navigated.
            // Closing it stores the page address and the pause choice for the next window.
            auto* w = new fWebSearch;
            w->show();
            w->browser()->navigate(server.url(QStringLiteral("/target")));
            QVERIFY(waitForPage(w->browser(), server.url(QStringLiteral("/target"))));
            control<QComboBox>(w, "Combo2")->setCurrentIndex(3);
            w->close();
        }
        QCOMPARE(GetSetting(Setting::SearchPageUrl()), server.url(QStringLiteral("/target")));
        auto* w = new fWebSearch;
        w->show();
        QVERIFY(waitForPage(w->browser(), server.url(QStringLiteral("/target"))));
        QCOMPARE(control<QComboBox>(w, "Combo2")->currentText(), QStringLiteral("3"));
        // Check2 is checked again because the reopened page is plain http.
        QVERIFY(control<QCheckBox>(w, "Check2")->isChecked()); // not https
        w->close();
    }

    // Closed maximised, it opens maximised on the screen too, not at its design size hanging off the
    // screen (its browser, set up after the state was given, once made the window anew without it).
    // Needs a window manager: LUNOVEX_TEST_DISPLAY.
    void closedMaximisedOpensMaximisedOnTheScreen()
    {
        // Maximised placement needs a real window manager, so the test is skipped on any platform
        // other than xcb.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with a window manager (LUNOVEX_TEST_DISPLAY)");
        // The window's 分辨率 setting is written before the window opens and written again
        // afterwards, so the value set here does not carry into later tests.
        SaveSetting(QStringLiteral("fWebSearch"), QStringLiteral("分辨率"), QStringLiteral("0*0"));
        QPointer<fWebSearch> w = new fWebSearch;
        QVERIFY(Test::shownMaximisedOnTheScreen(w));
        w->close();
        SaveSetting(QStringLiteral("fWebSearch"), QStringLiteral("分辨率"), QStringLiteral("000"));
    }

    void resultPageIntoTheHarvestList()
    {
        // The flag is saved as "0" before the first add. Later the in-memory flag is set to 1
        // directly, to show that an add bringing nothing new asks for no folder.
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0"));
        ScriptedPrompts prompts;
        auto* w = new fWebSearch;
        w->show();
        Browser* browser = w->browser();
        browser->setSilent(true);
        QSignalSpy loaded(browser, &Browser::documentComplete);
        browser->navigate(server.url(QStringLiteral("/results")));
        QVERIFY(loaded.wait(30000));
        QVERIFY(w->isVisible()); // the page's script could not close it

        // Command9 adds the current page. Each entry's key is its article's /doi/pdf/ address with
        // ?needAccess=true, whether the page linked it through /doi/full/ or /doi/abs/. The
        // entry's tag holds the result page's address, and Label1 shows the count.
        w->findChild<QPushButton*>(QStringLiteral("Command9"))->click();
        QVERIFY(Test::serveUntil([&] { return !w->flowsRunning(); }, milliseconds(20'000)));
        ReportList* list = w->harvestList();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->text(0), QStringLiteral("Alpha article"));
        QCOMPARE(list->key(0), server.url(QStringLiteral("/doi/pdf/10.1/a?needAccess=true")));
        QCOMPARE(list->key(1), server.url(QStringLiteral("/doi/pdf/10.1/b?needAccess=true")));
        QCOMPARE(list->tag(0).toString(), server.url(QStringLiteral("/results")));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("2"));
        // The columns fitted to the new entries still leave the status column room for the statuses
        // the entries get later, whole.
        for (HandOffState state : {HandOffState::Analysing, HandOffState::Done, HandOffState::Failed}) {
            const QString status = HandOffStatusText(state);
            QVERIFY2(list->fontMetrics().elidedText(status, Qt::ElideRight,
                                                    list->columnWidth(HarvestStatus) - 8) == status,
                     qPrintable(status));
        }
        // The add says what it brought in, and the list, fitted to two rows, still fills its width.
        auto* said = w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel2"));
        QCOMPARE(said->text(), QStringLiteral("本页加入2项"));
        // Sums only the visible columns; together they must equal the viewport width exactly.
        int total = 0;
        for (int column = 0; column < list->columnCount(); ++column)
            if (!list->isColumnHidden(column)) total += list->columnWidth(column);
        QCOMPARE(total, list->viewport()->width());

        // The same page again: nothing new, said so, and no folder asked for it.
        Globals().ExtractSavePathFlag = 1;
        int folderAsked = 0;
        QTimer user;
        // Counts and rejects any fSeleFileSavePath dialog, so a folder question would fail the
        // test instead of blocking it.
        connect(&user, &QTimer::timeout, this, [&] {
            if (auto* d = qobject_cast<fSeleFileSavePath*>(QApplication::activeModalWidget())) {
                ++folderAsked;
                d->reject();
            }
        });
        user.start(10);
        w->findChild<QPushButton*>(QStringLiteral("Command9"))->click();
        QVERIFY(Test::serveUntil([&] { return !w->flowsRunning(); }, milliseconds(20'000)));
        QCOMPARE(list->count(), 2);
        QCOMPARE(folderAsked, 0);
        QCOMPARE(said->text(), QStringLiteral("本页的2篇全文文章都已在列表中"));
        // A page without a full-text article.
        loaded.clear();
        browser->navigate(server.url(QStringLiteral("/target")));
        QVERIFY(loaded.wait(30000));
        // What was said of the page before is not said of this one.
        QCOMPARE(said->text(), QString());
        w->findChild<QPushButton*>(QStringLiteral("Command9"))->click();
        QVERIFY(Test::serveUntil([&] { return !w->flowsRunning(); }, milliseconds(20'000)));
        QCOMPARE(folderAsked, 0);
        QCOMPARE(said->text(), QStringLiteral("本页没有可下载全文的文章"));
        Globals().ExtractSavePathFlag = 0;

        // The session the browser got lets the transfers through, with the browser's user agent.
        QVERIFY(Test::serveUntil(
            [&] {
                for (const QNetworkCookie& c :
                     Network::cookieJar()->cookiesForUrl(QUrl(server.url(QStringLiteral("/doi/pdf/10.1/a")))))
                    if (c.name() == "session") return true;
                return false;
            },
            milliseconds(30'000)));
        Inet inet;
        // A 200 here depends on the route's required cookie being sent. The logged request then
        // shows the cookie and a user agent equal to the browser profile's.
        inet.Execute(server.url(QStringLiteral("/doi/pdf/10.1/a?needAccess=true")), QStringLiteral("GET"));
        QVERIFY(Test::serveUntil([&] { return !inet.StillExecuting(); }, milliseconds(30'000)));
        QVERIFY(inet.GetHeader().startsWith(QStringLiteral("HTTP/1.1 200")));
        const auto request = server.requestsFor(QStringLiteral("/doi/pdf/10.1/a")).last();
        QVERIFY(request.headers.value("cookie").contains("session=s3cr3t"));
        QCOMPARE(QString::fromLatin1(request.headers.value("user-agent")),
                 Browser::sharedProfile()->httpUserAgent());
        w->close();
    }
};

LUNOVEX_TEST_MAIN(SearchWindowTest)
#include "tst_searchwindow.moc"
