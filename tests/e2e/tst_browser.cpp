// The embedded browser over pages that try to steer it: pages that redefine what a snapshot reads,
// trees deeper than any parser builds, new windows to addresses that are not web pages or too many of
// them, and script dialogs in silent mode or in a loop.

#include "app/Application.h"
#include "publisher/ResultExtraction.h"
#include "platform/Clock.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/RunFlow.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "web/Dom.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>

using namespace Lunovex;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::waitForPage;

namespace {

// How long a new window may take to name its address here: short, so that one that names none
// goes soon, yet long enough for a page on a busy machine.
constexpr milliseconds kNewWindowWait{3000};

// How deep the elements of markup nest, read from the markup itself.
int nestingOf(const QString& markup, const QString& tag)
{
    int depth = 0, deepest = 0;
    const QString open = QLatin1Char('<') + tag, close = QStringLiteral("</") + tag + QLatin1Char('>');
    for (qsizetype at = 0; at < markup.size(); ++at) {
        if (markup.mid(at, close.size()) == close)
            --depth;
        else if (markup.mid(at, open.size()) == open)
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace

class BrowserTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    Browser* browser = nullptr;

    void open(const QString& path)
    {
        browser->navigate(server.url(path));
        QVERIFY(waitForPage(browser, server.url(path)));
    }

    // The browser's right-click menu at a point of the page. A busy machine may lose a click that
    // comes before the page can take it: it is clicked again.
    QMenu* menuAt(const QPoint& at)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::mouseClick(browser->focusProxy(), Qt::RightButton, {}, at);
            if (Test::serveUntil([] { return QApplication::activePopupWidget() != nullptr; },
                                 milliseconds(3000)))
                return qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        return nullptr;
    }

    // The link at a point saved through the right-click menu, the save dialog answered with target.
    bool saveLinkAt(const QPoint& at, Test::ScriptedPrompts& prompts, const QString& target)
    {
        prompts.answerText(target);
        QMenu* menu = menuAt(at);
        if (!menu) return false;
        menu->findChild<QAction*>(QStringLiteral("actionSaveLink"))->trigger();
        menu->close();
        return true;
    }

    // A page may ask before it is left only once a person has used it: clicked (again, while a busy
    // machine lets a click go by) until the page says so.
    bool usedByAPerson()
    {
        return Test::serveUntil(
            [&] {
                QTest::mouseClick(browser->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
                return Test::awaited(
                           browser->runScript(QStringLiteral("navigator.userActivation.hasBeenActive")))
                    .toBool();
            },
            milliseconds(20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        Timing::current().newWindowWait = kNewWindowWait;
    }

    void init()
    {
        browser = new Browser;
        browser->resize(800, 600);
        browser->show();
    }

    void cleanup() { delete browser; }

    void snapshotIgnoresWhatThePageRedefines()
    {
        server.route(
            QStringLiteral("/lying"),
            Route::html(
                "<html><body><ul id='allTabsContainer'><li><div class='art_title'><a href='/doi/full/1'>"
                "Real</a></div><img src='/sfxbutton.gif'></li></ul>"
                "<ul><li class='pagelink-with-arrow'><a class='nextpage' href='/next'>&gt;</a></li></ul>"
                "<script>"
                "Object.defineProperty(Element.prototype, 'outerHTML', {get: function () {"
                "  return '<html><body><ul id=allTabsContainer><li><div class=art_title>"
                "<a href=javascript:alert(1)>Fake</a></div><img "
                "src=/sfxbutton.gif></li></ul></body></html>'; }});"
                "Object.defineProperty(document, 'URL', {get: function () { return 'https://evil.example/'; "
                "}});"
                "document.getElementsByTagName = function () { return []; };"
                "Element.prototype.getElementsByTagName = function () { return []; };"
                "HTMLElement.prototype.click = function () { document.title = 'fake click'; };"
                "</script></body></html>"));
        open(QStringLiteral("/lying"));

        const std::shared_ptr<const Dom> page = Test::awaited(browser->snapshot());
        QVERIFY(page);
        QCOMPARE(page->url(), server.url(QStringLiteral("/lying")));
        const QList<ExtractedEntry> entries = ExtractResultEntries(page.get());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().Title, QStringLiteral("Real"));
        QVERIFY(Test::awaited(browser->pageSource()).contains(QStringLiteral("Real</a>")));
        QVERIFY(Test::awaited(browser->runScript(NextPageLinkScript(NextPageAction::Find))).toBool());

        // The click is the element's own, not the page's replacement.
        server.route(QStringLiteral("/next"), Route::html("<html><body>next</body></html>"));
        Test::awaited(browser->runScript(NextPageLinkScript(NextPageAction::Click)));
        QVERIFY(waitForPage(browser, server.url(QStringLiteral("/next"))));
    }

    void deepTreesAreReadWhole_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("divs"); // every one of them is kept
        QTest::addColumn<int>(
            "depth"); // how deep they nest, as the page has them (0: as the parser left them)
        const QByteArray item =
            "<ul id='allTabsContainer'><li><div class='art_title'><a href='/doi/full/deep'>"
            "After the depths</a></div><img src='/sfxbutton.gif'></li></ul>";
        // Out of sight: the engine's own layout of a tree that deep, shown, takes it minutes.
        QTest::newRow("built by script, 20,000 levels")
            << "<html><body><div id='top' style='display:none'></div>" + item +
                   "<script>var e = document.getElementById('top');"
                   "for (var i = 0; i < 20000; ++i) e = e.appendChild(document.createElement('div'));"
                   "e.textContent = 'bottom';</script></body></html>"
            << 20001 + 1 << 20001;
        QTest::newRow("markup, 3,000 unclosed")
            << "<html><body>" + item + QByteArray("<div>").repeated(3000) + "bottom</body></html>" << 3001
            << 0;
        QTest::newRow("built by script inside a template")
            << "<html><body>" + item +
                   "<template id='t'></template><script>var e = document.getElementById('t').content;"
                   "for (var i = 0; i < 5000; ++i) e = e.appendChild(document.createElement('div'));"
                   "e.textContent = 'bottom';</script></body></html>"
            << 5001 << 5000;
    }
    void deepTreesAreReadWhole()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, divs);
        QFETCH(int, depth);
        server.route(QStringLiteral("/deep"), Route::html(page));
        open(QStringLiteral("/deep"));

        const std::shared_ptr<const Dom> dom = Test::awaited(browser->snapshot());
        QVERIFY(dom);
        const QString markup = dom->documentElement().outerHTML();
        if (depth > 0) QCOMPARE(nestingOf(markup, QStringLiteral("div")), depth);
        QCOMPARE(int(markup.count(QStringLiteral("<div"))), divs);
        QVERIFY(markup.contains(QStringLiteral(">bottom<")));
        const QList<ExtractedEntry> entries = ExtractResultEntries(dom.get());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().Title, QStringLiteral("After the depths"));
    }

    void newWindowsOpenOnlyWebPages_data()
    {
        QTest::addColumn<QString>("address"); // BASE: the server's address
        QTest::addColumn<bool>("followed");
        QTest::newRow("http") << "BASE/popup" << true;
        // An empty window the page may write into; it does not move the browser.
        QTest::newRow("about:blank") << "about:blank" << false;
        QTest::newRow("file") << "file:///etc/hostname" << false;
        QTest::newRow("data") << "data:text/html,<img src='BASE/ran'>" << false;
        QTest::newRow("javascript") << "javascript:document.title='ran'" << false;
        QTest::newRow("blob") << "blob" << false;
    }
    void newWindowsOpenOnlyWebPages()
    {
        QFETCH(QString, address);
        QFETCH(bool, followed);
        address.replace(QStringLiteral("BASE"), server.url(QString()).chopped(1));
        server.route(QStringLiteral("/popup"), Route::html("<html><body>popup</body></html>"));
        server.route(QStringLiteral("/ran"), Route::html("ran"));
        const QByteArray target = address == QLatin1String("blob")
                                      ? "URL.createObjectURL(new Blob([\"<img src='" +
                                            server.url(QStringLiteral("/ran")).toUtf8() +
                                            "'>\"], {type: 'text/html'}))"
                                      : "\"" + address.toUtf8() + "\"";
        server.route(QStringLiteral("/opener"), Route::html("<html><body>opener<script>window.open(" +
                                                            target + ");</script></body></html>"));
        QSignalSpy requested(browser, &Browser::newWindowRequested);
        browser->navigate(server.url(QStringLiteral("/opener")));

        if (followed) {
            QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, 20'000);
            QTRY_COMPARE_WITH_TIMEOUT(browser->url(), QUrl(address), 20'000);
        } else {
            QVERIFY(waitForPage(browser, server.url(QStringLiteral("/opener"))));
            Test::serveFor(milliseconds(500));
            QCOMPARE(requested.size(), 0);
            QCOMPARE(browser->locationUrl(), server.url(QStringLiteral("/opener")));
            QVERIFY(server.requestsFor(QStringLiteral("/ran")).isEmpty()); // nothing of it ever ran
            QVERIFY(browser->title() != QLatin1String("ran"));
        }
        // The stand-in for the new window goes, followed or not.
        QTRY_COMPARE_WITH_TIMEOUT(browser->findChildren<QWebEnginePage*>().size(), 1, 20'000);
    }

    // A window opened empty and then sent to a web page opens that page; one only written into
    // moves nothing.
    void anEmptyWindowOpensWhereItIsSentLater_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("followed");
        QTest::newRow("sent on") << QByteArray("w.location.href = '/popup';") << true;
        QTest::newRow("written into") << QByteArray("w.document.write('<p>written</p>');") << false;
    }
    void anEmptyWindowOpensWhereItIsSentLater()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, followed);
        server.route(QStringLiteral("/popup"), Route::html("<html><body>popup</body></html>"));
        server.route(QStringLiteral("/blank-opener"),
                     Route::html("<html><body><script>var w = window.open('about:blank');" + script +
                                 "</script></body></html>"));
        browser->navigate(server.url(QStringLiteral("/blank-opener")));
        const QString expected =
            server.url(followed ? QStringLiteral("/popup") : QStringLiteral("/blank-opener"));
        QVERIFY(waitForPage(browser, expected));
        // The stand-in goes once it has handed its page on, or after its wait.
        QTRY_COMPARE_WITH_TIMEOUT(browser->findChildren<QWebEnginePage*>().size(), 1, 20'000);
        QCOMPARE(browser->locationUrl(), expected);
    }

    // The right-click menu offers what does what it says: on a link, its address copied and the
    // link saved where the user says; the page's source shown in the browser itself.
    void rightClickMenuDoesWhatItSays()
    {
        Test::ScriptedPrompts prompts;
        server.route(QStringLiteral("/paper.pdf"), Route::pdf(5000));
        server.route(
            QStringLiteral("/links"),
            Route::html("<html><body style='margin:0'><a id='l' href='/paper.pdf' "
                        "style='display:block;width:300px;height:100px'>the paper</a></body></html>"));
        server.route(
            QStringLiteral("/links-moved"),
            Route::html("<html><body style='margin:0'><a id='l' href='/elsewhere.pdf' "
                        "style='display:block;width:300px;height:100px'>the paper</a></body></html>"));
        open(QStringLiteral("/links"));
        const auto captions = [](QMenu* menu) {
            QStringList texts;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) texts << action->text();
            return texts;
        };
        QMenu* onLink = menuAt(QPoint(50, 50));
        QVERIFY(onLink);
        QCOMPARE(captions(onLink), (QStringList{"后退", "前进", "重新加载", "复制链接地址", "链接另存为...",
                                                "查看网页源代码"}));
        onLink->findChild<QAction*>(QStringLiteral("actionCopyLink"))->trigger();
        onLink->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), server.url(QStringLiteral("/paper.pdf")));

        // Saved where the user says, also when the link moves elsewhere on the way (publishers'
        // PDF links often do).
        Route moved;
        moved.redirectTo = "/paper.pdf";
        server.route(QStringLiteral("/elsewhere.pdf"), moved);
        // ... and when the server names the file itself.
        Route named = Route::pdf(5000);
        named.headers << qMakePair(QByteArray("Content-Disposition"),
                                   QByteArray("attachment; filename=\"server-name.pdf\""));
        server.route(QStringLiteral("/named.pdf"), named);
        server.route(
            QStringLiteral("/links-named"),
            Route::html("<html><body style='margin:0'><a id='l' href='/named.pdf' "
                        "style='display:block;width:300px;height:100px'>the paper</a></body></html>"));
        const QString folder = Test::freshFolder(QStringLiteral("saved"));
        for (const char* page : {"/links-moved", "/links-named", "/links"}) {
            const QString target = folder + QString::fromLatin1(page) + QStringLiteral(".pdf");
            open(QString::fromLatin1(page));
            QVERIFY(saveLinkAt(QPoint(50, 50), prompts, target));
            QTRY_COMPARE_WITH_TIMEOUT(Test::readFile(target), Route::pdfBody(5000), 30'000);
        }

        QMenu* onPage = menuAt(QPoint(50, 300));
        QVERIFY(onPage);
        QCOMPARE(captions(onPage), (QStringList{"后退", "前进", "重新加载", "查看网页源代码"}));
        onPage->findChild<QAction*>(QStringLiteral("actionViewSource"))->trigger();
        onPage->close();
        QTRY_COMPARE_WITH_TIMEOUT(browser->url().scheme(), QStringLiteral("view-source"), 20'000);
    }

    // A link whose save fails (the server refuses it, nothing answers, the body is cut off) says so in
    // a message box, and leaves nothing where the user said nor beside it.
    void aFailedLinkSaveSaysSo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("why");
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString refused = QStringLiteral("http://127.0.0.1:%1/x.pdf").arg(closed.serverPort());
        closed.close();
        QTest::newRow("404") << QStringLiteral("/failing/missing.pdf")
                             << "服务器拒绝了请求（文件不存在或无权访问）";
        QTest::newRow("refused") << refused << "与服务器的连接失败或中断";
        QTest::newRow("cut off") << QStringLiteral("/failing/cut.pdf") << "与服务器的连接失败或中断";
    }
    void aFailedLinkSaveSaysSo()
    {
        QFETCH(QString, link);
        QFETCH(QString, why);
        Test::ScriptedPrompts prompts;
        Route cut = Route::pdf(50000);
        cut.closeAfter = 1000;
        server.route(QStringLiteral("/failing/cut.pdf"), cut);
        const milliseconds stall = Timing::current().transferStall;
        Timing::current().transferStall = milliseconds(2000);
        const auto restore = qScopeGuard([stall] { Timing::current().transferStall = stall; });
        server.route(
            QStringLiteral("/failing/page"),
            Route::html("<html><body style='margin:0'><a href='" + link.toUtf8() +
                        "' style='display:block;width:300px;height:100px'>the paper</a></body></html>"));
        const QString folder = Test::freshFolder(QStringLiteral("failing"));
        const QString target = folder + QStringLiteral("/paper.pdf");
        open(QStringLiteral("/failing/page"));
        QVERIFY(saveLinkAt(QPoint(50, 50), prompts, target));
        QVERIFY(Test::serveUntil([&] { return !prompts.messages().isEmpty(); }, milliseconds(30'000)));
        const QString address = link.startsWith(QLatin1Char('/')) ? server.url(link) : link;
        QCOMPARE(prompts.messages().last(), QStringLiteral("链接没有保存：%1。\n%2").arg(why, address));
        QCOMPARE(prompts.records().last().icon, PromptIcon::Critical);
        Test::serveFor(milliseconds(300));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A saved link is the user's alone: a page that starts downloads of its own meanwhile gets none
    // of them written, nor does it take the place the user chose; two saves in a row on one page
    // each land where they were told.
    void aSavedLinkIsTheUsersAlone()
    {
        Test::ScriptedPrompts prompts;
        Route slow = Route::pdf(5000);
        slow.delayMs = 1500;
        server.route(QStringLiteral("/slow.pdf"), slow);
        server.route(QStringLiteral("/quick.pdf"), Route::pdf(7000));
        Route own;
        own.body = "the page's own";
        own.headers = {{"Content-Type", "application/octet-stream"},
                       {"Content-Disposition", "attachment; filename=\"own.pdf\""}};
        server.route(QStringLiteral("/own"), own);
        const QByteArray links =
            "<a href='/slow.pdf' style='display:block;width:300px;height:100px'>slow</a>"
            "<a href='/quick.pdf' style='display:block;width:300px;height:100px'>quick</a>";
        server.route(QStringLiteral("/two-links"),
                     Route::html("<html><body style='margin:0'>" + links + "</body></html>"));
        // Downloads all the time, by a link with a download name and by a frame sent to an attachment.
        server.route(QStringLiteral("/greedy"),
                     Route::html("<html><body style='margin:0'>" + links +
                                 "<iframe id='f' style='display:none'></iframe><script>var n = 0;"
                                 "setInterval(function() { var a = document.createElement('a');"
                                 "a.href = '/own?a' + n; a.download = '../../own' + n; a.click();"
                                 "document.getElementById('f').src = '/own?f' + n++; }, 20);"
                                 "</script></body></html>"));
        const QString folder = Test::freshFolder(QStringLiteral("users-alone"));
        for (const char* page : {"/two-links", "/greedy"}) {
            open(QString::fromLatin1(page));
            const QString first = folder + QString::fromLatin1(page) + QStringLiteral("-slow.pdf");
            const QString second = folder + QString::fromLatin1(page) + QStringLiteral("-quick.pdf");
            QVERIFY(saveLinkAt(QPoint(50, 50), prompts, first));
            QVERIFY(saveLinkAt(QPoint(50, 150), prompts, second));
            QTRY_COMPARE_WITH_TIMEOUT(Test::readFile(second), Route::pdfBody(7000), 30'000);
            QTRY_COMPARE_WITH_TIMEOUT(Test::readFile(first), Route::pdfBody(5000), 30'000);
            // Nothing of the page's own there, nor next to it.
            Test::serveFor(milliseconds(500));
            for (const QString& place : {folder, QFileInfo(folder).absolutePath()}) {
                QDirIterator all(place, QDir::Files);
                while (all.hasNext()) {
                    const QString file = all.next();
                    QVERIFY2(!Test::readFile(file).contains("the page's own"), qPrintable(file));
                }
            }
        }
        // The window goes while the page's downloads are on their way: they come to nothing.
        delete browser;
        browser = nullptr;
        Test::serveFor(milliseconds(1000));
    }

    void aNewWindowThatNamesNoAddressGoes()
    {
        server.route(QStringLiteral("/empty-opener"),
                     Route::html("<html><body><script>var w = window.open('');</script></body></html>"));
        open(QStringLiteral("/empty-opener"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->findChildren<QWebEnginePage*>().size(), 1, 20'000);
        QCOMPARE(browser->locationUrl(), server.url(QStringLiteral("/empty-opener")));
    }

    void silentModeAnswersScriptQuestionsWithCancel()
    {
        browser->setSilent(true);
        server.route(QStringLiteral("/questions"),
                     Route::html("<html><body><script>document.title = "
                                 "'confirm ' + confirm('Delete?') + ', prompt ' + prompt('Name?', 'x');"
                                 "</script></body></html>"));
        open(QStringLiteral("/questions"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("confirm false, prompt null"), 20'000);
    }

    // A page's own alert, confirm and prompt, when not silenced, are boxes of the program: captioned in
    // the interface's language with the page they come from, the page's text shown as text.
    void pageDialogsSpeakTheInterfaceLanguage()
    {
        Test::ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Ok);
        prompts.answer(PromptAnswer::Ok);
        prompts.answerText(QStringLiteral("typed"));
        // A box that is not ours would wait for a person: it is closed and its title kept.
        QStringList othersBoxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                othersBoxes << modal->windowTitle();
                modal->close();
            }
        });
        closer.start(200);
        server.route(QStringLiteral("/dialogs"),
                     Route::html("<html><body><script>alert('<a href=\"file:///etc\">here</a>');"
                                 "document.title = 'confirm ' + confirm('Sure?') + ', prompt ' + "
                                 "prompt('Name?', 'x');</script></body></html>"));
        open(QStringLiteral("/dialogs"));
        QTRY_VERIFY_WITH_TIMEOUT(browser->title().startsWith(QStringLiteral("confirm")), 20'000);
        QCOMPARE(othersBoxes, QStringList());
        QCOMPARE(browser->title(), QStringLiteral("confirm true, prompt typed"));
        QCOMPARE(prompts.records().size(), 3);
        for (const auto& record : prompts.records()) {
            QVERIFY2(record.caption.startsWith(QStringLiteral("网页消息")), qPrintable(record.caption));
            QVERIFY2(record.caption.contains(QStringLiteral("127.0.0.1")), qPrintable(record.caption));
        }
        // The page's markup is no markup of the box: no link to follow.
        QVERIFY(!prompts.records()[0].text.contains(QStringLiteral("<a ")));
        QVERIFY2(prompts.records()[0].text.contains(QStringLiteral("&lt;a href=")),
                 qPrintable(prompts.records()[0].text));
        QCOMPARE(prompts.records()[2].start, QStringLiteral("x"));
    }

    // A page that shows box after box: from the second box that comes soon after the last, the box
    // offers to drop the page's later boxes, and once ticked none comes (an alert is nothing, a
    // question is no, a prompt is cancelled) while the window goes on serving its events, a new
    // fragment or a pushed state changing nothing, and the page may still be left; the next
    // document's boxes show again.
    void aPageThatLoopsBoxesCanBeSilenced_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<int>("answeredYes"); // by the two boxes shown
        QTest::newRow("alert") << QByteArray("alert('again')") << 0;
        QTest::newRow("confirm") << QByteArray("confirm('again?')") << 2;
        QTest::newRow("prompt") << QByteArray("prompt('again?', 'x')") << 2;
    }
    void aPageThatLoopsBoxesCanBeSilenced()
    {
        QFETCH(QByteArray, call);
        QFETCH(int, answeredYes);
        Test::ScriptedPrompts prompts;
        Timing::current().pageBoxRepeat = milliseconds(10'000); // "soon" even on a busy machine
        const auto answerOne = [&] {
            call.startsWith("prompt") ? prompts.answerText(QStringLiteral("typed"))
                                      : prompts.answer(PromptAnswer::Ok);
        };
        answerOne();
        prompts.tickNext();
        answerOne();
        server.route(
            QStringLiteral("/loop"),
            Route::html("<html><body style='margin:0;height:500px'>loop<script>"
                        "window.addEventListener('beforeunload', function(e) {"
                        "e.preventDefault(); e.returnValue = 'stay'; });"
                        "var yes = 0; function ask() { var r = " +
                        call +
                        "; if (r === true || typeof r === "
                        "'string') ++yes; }"
                        "setTimeout(function() { for (var i = 0; i < 300; ++i) ask();"
                        "location.hash = 'moved'; ask(); history.pushState({}, '', '?pushed'); ask();"
                        "document.title = 'done ' + yes; }, 0);</script></body></html>"));
        server.route(QStringLiteral("/after"),
                     Route::html("<html><body><script>" + call + ";</script>after</body></html>"));
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(10);
        browser->navigate(server.url(QStringLiteral("/loop")));
        QTRY_VERIFY2_WITH_TIMEOUT(browser->title().startsWith(QStringLiteral("done")),
                                  qPrintable(browser->title() + QString::number(prompts.records().size())),
                                  20'000);
        QCOMPARE(browser->title(), QStringLiteral("done %1").arg(answeredYes));
        QVERIFY(ticks > 5);
        QCOMPARE(prompts.records().size(), 2);
        QCOMPARE(prompts.records()[0].check, QString());
        QCOMPARE(prompts.records()[1].check, QStringLiteral("禁止此网页再显示对话框"));
        QVERIFY(prompts.records()[1].ticked);

        // Asked whether it may be left, the silenced page is let go (once a person has used it).
        QVERIFY(usedByAPerson());
        browser->navigate(server.url(QStringLiteral("/after")));
        QVERIFY(waitForPage(browser, server.url(QStringLiteral("/after"))));
        QCOMPARE(prompts.records().size(), 3);
        QCOMPARE(prompts.records()[2].check, QString());
        Timing::current().pageBoxRepeat = Timing().pageBoxRepeat;
    }

    // A page that shows a box once loaded and then reloads, or moves on to another address of its
    // own: the second box, soon after the first, offers to drop the page's boxes, and once ticked
    // none comes while it goes on; an address the user asks for starts afresh.
    void aPageThatReloadsAfterEachBoxCanBeSilenced_data()
    {
        QTest::addColumn<QByteArray>("next");
        QTest::newRow("reloads") << QByteArray("location.reload()");
        QTest::newRow("moves on") << QByteArray("location.href = '/again?' + Math.random()");
    }
    void aPageThatReloadsAfterEachBoxCanBeSilenced()
    {
        QFETCH(QByteArray, next);
        Test::ScriptedPrompts prompts;
        Timing::current().pageBoxRepeat = milliseconds(10'000); // "soon" even on a busy machine
        const auto restore = qScopeGuard([] { Timing::current().pageBoxRepeat = Timing().pageBoxRepeat; });
        prompts.answer(PromptAnswer::Ok);
        prompts.tickNext();
        prompts.answer(PromptAnswer::Ok);
        const QByteArray page = "<html><body><script>window.onload = function() { setTimeout(function() {"
                                "alert('again'); " +
                                next + "; }, 0); };</script></body></html>";
        server.route(QStringLiteral("/again"), Route::html(page));
        int loads = 0;
        const QMetaObject::Connection counting =
            connect(browser, &Browser::documentComplete, this, [&] { ++loads; });
        browser->navigate(server.url(QStringLiteral("/again")));
        QTRY_VERIFY_WITH_TIMEOUT(loads > 10, 20'000); // it goes on, without a box
        disconnect(counting);
        QCOMPARE(prompts.records().size(), 2);
        QCOMPARE(prompts.records()[0].check, QString());
        QCOMPARE(prompts.records()[1].check, QStringLiteral("禁止此网页再显示对话框"));
        QVERIFY(prompts.records()[1].ticked);

        // The page the user asks for shows its box as any first box: the user's own navigation is
        // never held by the silenced page. (A page that moves itself on may commit a load of its own
        // between the user's request and its page; the user asks again, as a person would.)
        for (int i = 0; i < 20; ++i)
            prompts.answer(PromptAnswer::Ok);
        server.route(QStringLiteral("/after"),
                     Route::html("<html><body><script>alert('after');</script></body></html>"));
        const auto freshAfterBox = [&] {
            for (const auto& record : prompts.records())
                if (record.text.contains(QStringLiteral("after")) && record.check.isEmpty()) return true;
            return false;
        };
        QElapsedTimer sinceAsked;
        QVERIFY(Test::serveUntil(
            [&] {
                if (!sinceAsked.isValid() || sinceAsked.elapsed() > 2000) {
                    browser->navigate(server.url(QStringLiteral("/after")));
                    sinceAsked.start();
                }
                return freshAfterBox();
            },
            milliseconds(30'000)));
    }

    // A page that opens window after window gets a few; the rest are refused, and no page is left
    // for them.
    void aFloodOfWindowsIsRefused()
    {
        Timing::current().newWindowSpan = milliseconds(60'000);
        Timing::current().newWindowWait = milliseconds(60'000); // not what takes the pages
        server.route(
            QStringLiteral("/flood"),
            Route::html("<html><body><script>for (var i = 0; i < 300; ++i) window.open('/popup?' + i);"
                        "document.title = 'opened';</script></body></html>"));
        server.route(QStringLiteral("/popup"), Route::html("<html><body>popup</body></html>"));
        QSignalSpy requested(browser, &Browser::newWindowRequested);
        browser->navigate(server.url(QStringLiteral("/flood")));
        QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 3, 30'000);
        Test::serveFor(milliseconds(1000));
        QCOMPARE(requested.size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(browser->findChildren<QWebEnginePage*>().size(), 1, 20'000);
        QCOMPARE(requested.last().first().toUrl().path(), QStringLiteral("/popup"));
        Timing::current().newWindowSpan = Timing().newWindowSpan;
        Timing::current().newWindowWait = kNewWindowWait;
    }

    // A page that asks before it is left asks in the interface's language.
    void leavingAPageAsksInTheLanguage()
    {
        Test::ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::Ok);
        server.route(
            QStringLiteral("/keeps"),
            Route::html("<html><body style='margin:0;height:500px'><script>"
                        "window.addEventListener('beforeunload', function(e) {"
                        "e.preventDefault(); e.returnValue = 'stay'; });</script>page</body></html>"));
        server.route(QStringLiteral("/next"), Route::html("<html><body>next</body></html>"));
        open(QStringLiteral("/keeps"));
        // The page may ask only after a person has used it.
        QVERIFY(usedByAPerson());
        browser->navigate(server.url(QStringLiteral("/next")));
        QVERIFY(waitForPage(browser, server.url(QStringLiteral("/next"))));
        QCOMPARE(prompts.records().size(), 1);
        QVERIFY2(prompts.records()[0].caption.startsWith(QStringLiteral("网页消息")),
                 qPrintable(prompts.records()[0].caption));
        QVERIFY2(prompts.records()[0].text.contains(QStringLiteral("离开")),
                 qPrintable(prompts.records()[0].text));
    }

    // At the end of the run every window left, shown or hidden, goes with its pages, so that no page
    // outlives the browser profile, which goes with the application object. (The last test here: it
    // takes every window.)
    void endingTheApplicationTakesEveryPage()
    {
        auto* hiddenWindow = new QWidget;
        auto* inside = new Browser(hiddenWindow);
        const QPointer<QWebEnginePage> pages[] = {browser->page(), inside->page()};
        const QPointer<QWidget> windows[] = {browser, hiddenWindow};
        EndApplication();
        browser = nullptr;
        for (const QPointer<QWidget>& window : windows)
            QVERIFY(window.isNull());
        for (const QPointer<QWebEnginePage>& page : pages)
            QVERIFY(page.isNull());
    }
};

LUNOVEX_TEST_MAIN(BrowserTest)
#include "tst_browser.moc"
