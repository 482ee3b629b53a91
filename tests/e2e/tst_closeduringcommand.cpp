// Every flow of every window, ended in its middle by closing its window and by the program quitting:
// the window goes at once (or refuses to close, where the design says so), no step of the flow runs
// after, no box is shown over a window that went, and what a stop leaves is left.

#include "app/Application.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fCover.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "support/CacheEntries.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "tools/Form_Copy_Move.h"
#include "tools/fIEcache.h"
#include "transfer/uXMLHTTP.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "web/UrlCache.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <functional>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

// Drives each window flow part way against a local fixture server, then ends it either by closing
// its window or by ending the application, and checks what follows. Each helper starts one flow
// and returns a Running: a guarded pointer to the window plus optional checks for right after the
// close and for after the window has gone. endDuringFlow picks the helper from the row's flow
// text, ends the flow as the row's End says, and waits until the window is deleted. It then fails
// on any prompt whose owner had gone, or any prompt recorded after the end point. initTestCase
// sets every server route and shortens the shared Timing ticks before any row runs, and
// closeDuringTheUpdateCheck runs last because it ends the application's event loop.
enum class End { Close, Quit };

// A flow under way, and what is to hold once it was ended.
struct Running
{
    // QPointer turns null once the widget is deleted, which is how endDuringFlow sees that the
    // window went; a default Running leaves it null, so the QVERIFY after the helper fails.
    QPointer<QWidget> window;
    // When true, the close is expected to be turned down with this message, and the window stays
    // until EndApplication ends it.
    bool refusesToClose = false;      // the design's "正在工作，停止以后才能关闭！"
    // Called only on Close rows whose window does not refuse; Quit rows never call it.
    std::function<void()> afterClose; // right after the close was taken, before the window is deleted
    // Called after the prompt checks, once the window pointer is null.
    std::function<void()> afterEnd;   // once the window has gone
};

// Reads the label named StatusBar1Panel plus the panel number, so panel 2 reads StatusBar1Panel2.
QString statusText(QWidget* window, int panel)
{
    return control<QLabel>(window, qPrintable(QStringLiteral("StatusBar1Panel%1").arg(panel)))->text();
}

} // namespace

class CloseDuringCommandTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    // Per-row folder for downloaded and saved files; init resets it with a trailing slash, so dir
    // + name lands inside it.
    QString dir;

    // A cache with enough entries that listing or clearing it takes a while aside.
    void fillCache()
    {
        const QString cacheFolder = freshFolder(QStringLiteral("cache"));
        // Points the browser cache at this fresh folder; cleanup clears the override after each
        // row.
        UrlCache::setBrowserCacheFolderOverride(cacheFolder);
        UrlCache cache(cacheFolder);
        // 60 entries of 400,000 bytes each, about 24 MB in all; the fill byte cycles 'a' to 'z' by
        // i % 26.
        for (int i = 0; i < 60; ++i) {
            const QByteArray key = "1/0/https://a.example/paper" + QByteArray::number(i) + ".pdf";
            putCacheEntry(cache, key, cacheEntry(key, QByteArray(400'000, char('a' + i % 26))));
        }
    }

    fFileDownload* downloadWindowWith(const QString& path, int method)
    {
        // The method goes into both the globals and the saved setting before the window is
        // constructed.
        Globals().DownloadMethod = method;
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        auto* w = new fFileDownload;
        // Adds a single row for the server path into dir; nothing starts until StartDownloads.
        w->AddDownloadItem(server.url(path), QStringLiteral("article"), QStringLiteral("pdf"), dir,
                           QString());
        w->show();
        return w;
    }

    Running methodOneTransfer()
    {
        // /slow.pdf is throttled to 2000 bytes per 20 ms, so its 2,000,000 bytes take about 20 s
        // and the transfer is still under way when the row ends it.
        fFileDownload* w = downloadWindowWith(QStringLiteral("/slow.pdf"), 1);
        w->StartDownloads();
        const DownloadItem row = w->item(0);
        // Waits up to 30 s for the received text to parse above zero; a timeout only warns, so the
        // end is still tried.
        if (!serveUntil([&] { return row.ReceivedText().toLongLong() > 0; }, milliseconds(30'000)))
            qWarning("the transfer did not begin");
        // Taken here so afterClose reads the list rather than the window itself.
        ReportList* list = w->list();
        return {w, false,
                [list] {
                    // The row ends as a stop leaves it.
                    QCOMPARE(DownloadItem::stateAt(list, 0), Failed);
                    QCOMPARE(DownloadItem(list, 0).SizeText(), QStringLiteral("下载取消"));
                },
                [this] { QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList()); }};
    }

    Running methodOnePause()
    {
        // /busy.pdf answers 429 with Retry-After 30, so the pause lasts well past the end.
        fFileDownload* w = downloadWindowWith(QStringLiteral("/busy.pdf"), 1);
        w->StartDownloads();
        // Waits up to 30 s for panel 2 to begin with the pause message.
        if (!serveUntil([&] { return statusText(w, 2).startsWith(QStringLiteral("服务器要求暂停下载")); },
                        milliseconds(30'000)))
            qWarning("no pause");
        return {w, false, {}, [this] { QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList()); }};
    }

    Running methodTwoWholeFileRetry()
    {
        // /retried.pdf alternates: even-numbered requests close at once with a reset, odd-numbered
        // ones wait 60 s before answering.
        fFileDownload* w = downloadWindowWith(QStringLiteral("/retried.pdf"), 2);
        w->StartDownloads();
        // The first read is reset; the whole-file fetch is asked and answers slowly.
        if (!serveUntil([&] { return server.requestsFor(QStringLiteral("/retried.pdf")).size() >= 2; },
                        milliseconds(30'000)))
            qWarning("no retry");
        serveFor(milliseconds(50));
        return {w, false, {}, [this] { QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList()); }};
    }

    // The button chooses the action; byIp ticks Option5 before it is pressed.
    Running login(const char* button, bool byIp)
    {
        auto* w = new fFileDownload;
        w->show();
        control<QPushButton>(w, "Command1")->click();
        // /login answers only after 400 ms, keeping the action in progress for a while.
        control<QLineEdit>(w, "Text1")->setText(server.url(QStringLiteral("/login")));
        control<QLineEdit>(w, "Text2")->setText(QStringLiteral("reader"));
        control<QLineEdit>(w, "Text3")->setText(QStringLiteral("s3cret"));
        if (byIp) control<QRadioButton>(w, "Option5")->setChecked(true);
        QPushButton* pressed = control<QPushButton>(w, button);
        pressed->click();
        // The flow counts as under way once the pressed button is disabled, waited for up to 30 s.
        if (!serveUntil([&] { return !pressed->isEnabled(); }, milliseconds(30'000))) qWarning("no login");
        return {w, false, {}, {}};
    }

    // Takes a window of either kind; the cache is filled before the show so the menu action has 60
    // entries to clear.
    Running clearingTheCache(QWidget* w)
    {
        fillCache();
        w->show();
        // Returns right after the trigger, so the end comes while clearing is still going.
        control<QAction>(w, "menu清空IE浏览器缓存")->trigger();
        return {w, false, {}, {}};
    }

    Running addingThisPage()
    {
        auto* w = new fWebSearch;
        w->show();
        w->browser()->navigate(server.url(QStringLiteral("/results")));
        // Waits for the result page so the button below acts on it.
        waitForPage(w->browser(), server.url(QStringLiteral("/results")));
        control<QPushButton>(w, "Command9")->click();
        return {w, false, {}, {}};
    }

    Running savingThePageSource(ScriptedPrompts& prompts)
    {
        auto* w = new fWebSearch;
        w->show();
        w->browser()->navigate(server.url(QStringLiteral("/results")));
        waitForPage(w->browser(), server.url(QStringLiteral("/results")));
        const QString target = dir + QStringLiteral("source.htm");
        // The next text question is answered with target, so a finished save would write there;
        // afterEnd checks that it never appears.
        prompts.answerText(target);
        control<QAction>(w, "menu网页源码另存为")->trigger();
        return {w, false, {}, [target] { QVERIFY(!QFile::exists(target)); }};
    }

    Running harvestingEveryPage()
    {
        auto* w = new fWebSearch;
        w->show();
        w->browser()->navigate(server.url(QStringLiteral("/results")));
        waitForPage(w->browser(), server.url(QStringLiteral("/results")));
        auto* pause = control<QComboBox>(w, "Combo2");
        // Picks the last entry of Combo2, and the wait below looks for the pause between pages in
        // the status text.
        pause->setCurrentIndex(pause->count() - 1);
        control<QPushButton>(w, "Command4")->click();
        if (!serveUntil([&] { return statusText(w, 2).contains(QStringLiteral("秒后读取下一页")); },
                        milliseconds(20'000)))
            qWarning("no pause between pages");
        // This flow is the one the design will not let close while it runs.
        return {w, true, {}, {}};
    }

    Running analysing()
    {
        auto* w = new fWebSearch;
        w->show();
        // 3000 rows so the analysis lasts past the end.
        for (int i = 0; i < 3000; ++i)
            w->加入LV1(QStringLiteral("Paper %1").arg(i),
                       server.url(QStringLiteral("/doi/pdf/10.1/%1").arg(i)), QString(),
                       QStringLiteral("pdf"), dir, QStringLiteral("ss"));
        // Set after the rows are added and before the click.
        Globals().ExtractSavePathFlag = 1; // no question first
        control<QPushButton>(w, "Command2")->click();
        return {w, true, {}, {}};
    }

    Running listingInTheViewer()
    {
        fillCache();
        auto* viewer = new fIEcache;
        // WA_DeleteOnClose makes an accepted close delete the viewer, which nulls the QPointer
        // that endDuringFlow waits on.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        control<QPushButton>(viewer, "Command1")->click();
        return {viewer, false, {}, {}};
    }

    Running copying()
    {
        const QString from = freshFolder(QStringLiteral("from"));
        auto* dialog = new Form_Copy_Move;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        for (int i = 0; i < 6; ++i)
            dialog->FileList << writeFile(from + QStringLiteral("/f%1.bin").arg(i), QByteArray(8 << 20, 'x'));
        dialog->show();
        control<QComboBox>(dialog, "Combo1")->setEditText(freshFolder(QStringLiteral("to")));
        control<QPushButton>(dialog, "Command1")->click();
        return {dialog, false, {}, {}};
    }

private slots:
    void initTestCase()
    {
        // Every route and handler below needs the server started.
        QVERIFY(server.start());
        Route slowLogin =
            Route::html("<html><head><title>Sign in</title></head><body><form action='/done' method='post'>"
                        "<input name='user'><input name='password'><input type='submit' id='submitip'></form>"
                        "</body></html>");
        slowLogin.delayMs = 400;
        server.route(QStringLiteral("/login"), slowLogin);
        server.route(QStringLiteral("/done"), Route::html("<html><head><title>in</title></head></html>"));

        Route slow = Route::pdf(2'000'000);
        // 2000 bytes every 20 ms is 100,000 bytes a second.
        slow.throttleBytes = 2000;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow.pdf"), slow);

        Route busy = Route::html("busy");
        busy.status = 429;
        busy.reason = "Too Many Requests";
        busy.headers = {{"Retry-After", "30"}};
        server.route(QStringLiteral("/busy.pdf"), busy);

        // The counter is shared by every call of the handler through the captured pointer, and
        // atomic so concurrent requests still count once each.
        auto asked = std::make_shared<std::atomic<int>>(0);
        server.handle(QStringLiteral("/retried.pdf"), [asked](const ReceivedRequest&) {
            Route route = Route::pdf(50'000);
            // fetch_add returns the value before the increment: request 0 resets, 1 is slow, 2
            // resets again, and so on.
            if (asked->fetch_add(1) % 2 == 0) {
                route.closeAfter = 0; // the first read brings nothing
                route.resetOnClose = true;
            } else {
                route.delayMs = 60'000; // the whole-file fetch answers slowly
            }
            return route;
        });

        // A result page whose pager leads on, for as long as a harvest goes.
        QByteArray page = "<html><body><div id='allTabsContainer'><ul>";
        // Twenty result entries per page, with the markup the harvest reads.
        for (int i = 0; i < 20; ++i)
            page += "<li><img src='/sfxbutton.gif'><div class='art_title'><a href='/doi/full/10.1/" +
                    QByteArray::number(i) + "'>Paper " + QByteArray::number(i) + "</a></div></li>";
        // The next link leads to /results2, which serves the same page, so the harvest never runs
        // out of pages.
        page += "</ul></div><ul><li class='pagelink-with-arrow'><a class='nextpage' href='/results2'>next</a>"
                "</li></ul></body></html>";
        server.route(QStringLiteral("/results"), Route::html(page));
        server.route(QStringLiteral("/results2"), Route::html(page));

        // The version file answers only after 60 s, so the update check in
        // closeDuringTheUpdateCheck is still waiting when the cover closes.
        Route silent = Route::html("9.9.9");
        silent.delayMs = 60'000;
        server.route(QStringLiteral("/site/") + Product::executableName() + QStringLiteral("/newver.txt"),
                     silent);

        // Shortened waits and ticks, shared by every row of this run.
        Timing& t = Timing::current();
        t.loginWaitLong = milliseconds(3000);
        t.loginWaitShort = milliseconds(2000);
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(50);
        t.pageSettle = milliseconds(50);
    }

    void init()
    {
        // Rows change DownloadMethod and ExtractSavePathFlag, so each row starts from reset
        // globals.
        ResetGlobals();
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0")); // no folder asked for a page
        dir = freshFolder(QStringLiteral("files")) + QLatin1Char('/');
    }

    void cleanup() { UrlCache::setBrowserCacheFolderOverride({}); }

    void endDuringFlow_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<End>("end");
        const QStringList flows = {
            QStringLiteral("download window, method one's transfer"),
            QStringLiteral("download window, method one paused by the publisher"),
            QStringLiteral("download window, method two's whole-file retry"),
            QStringLiteral("download window, opening the login page"),
            QStringLiteral("download window, logging in"),
            QStringLiteral("download window, logging in by IP"),
            QStringLiteral("download window, clearing the cache"),
            QStringLiteral("search window, clearing the cache"),
            QStringLiteral("search window, taking this page"),
            QStringLiteral("search window, saving the page's source"),
            QStringLiteral("search window, taking every page"),
            QStringLiteral("search window, analysing"),
            QStringLiteral("cache viewer, listing"),
            QStringLiteral("copy dialog, copying"),
        };
        for (const QString& flow : flows) {
            // Each flow gives two rows, one per End, 28 rows in all.
            QTest::newRow(qPrintable(flow + QStringLiteral(" × closed"))) << flow << End::Close;
            QTest::newRow(qPrintable(flow + QStringLiteral(" × quit"))) << flow << End::Quit;
        }
    }
    void endDuringFlow()
    {
        QFETCH(QString, flow);
        QFETCH(End, end);
        ScriptedPrompts prompts;
        Running running;
        // Flows are matched by their endings, in this order; the two cache-clearing rows share an
        // ending, so they are compared whole, and copying is whatever is left.
        if (flow.endsWith(QLatin1String("method one's transfer")))
            running = methodOneTransfer();
        else if (flow.endsWith(QLatin1String("paused by the publisher")))
            running = methodOnePause();
        else if (flow.endsWith(QLatin1String("whole-file retry")))
            running = methodTwoWholeFileRetry();
        else if (flow.endsWith(QLatin1String("opening the login page")))
            running = login("Command2", false);
        else if (flow.endsWith(QLatin1String("logging in")))
            running = login("Command5", false);
        else if (flow.endsWith(QLatin1String("logging in by IP")))
            running = login("Command5", true);
        else if (flow == QLatin1String("download window, clearing the cache"))
            running = clearingTheCache(new fFileDownload);
        else if (flow == QLatin1String("search window, clearing the cache"))
            running = clearingTheCache(new fWebSearch);
        else if (flow.endsWith(QLatin1String("taking this page")))
            running = addingThisPage();
        else if (flow.endsWith(QLatin1String("page's source")))
            running = savingThePageSource(prompts);
        else if (flow.endsWith(QLatin1String("taking every page")))
            running = harvestingEveryPage();
        else if (flow.endsWith(QLatin1String("analysing")))
            running = analysing();
        else if (flow.endsWith(QLatin1String("listing")))
            running = listingInTheViewer();
        else
            running = copying();
        QVERIFY(running.window);
        // A question at the close (the download window asks whether to stop a run) is answered yes.
        prompts.answer(PromptAnswer::Yes);
        // On Quit rows this count stays, so any prompt during EndApplication counts as after the
        // end; on Close rows it is taken again after the close, so the refusal and close questions
        // are allowed.
        qsizetype saidAtTheEnd = prompts.records().size();

        if (end == End::Close) {
            running.window->close();
            if (running.refusesToClose) {
                // The design's refusal, said over the window, which stays with its flow.
                QVERIFY(running.window);
                QCOMPARE(prompts.messages().last(), QStringLiteral("正在工作，停止以后才能关闭！"));
                EndApplication(); // the flow ends with the program
            } else if (running.afterClose) {
                running.afterClose();
            }
            saidAtTheEnd = prompts.records().size();
        } else {
            EndApplication();
        }
        // Waits up to 20 s for the window to be deleted.
        QTRY_VERIFY_WITH_TIMEOUT(running.window.isNull(), 20'000);
        // Keeps serving 300 ms so any late step of the flow gets its chance to show up.
        serveFor(milliseconds(300)); // anything of the flow still to come would come now
        for (const ScriptedPrompts::Record& record : prompts.records())
            QVERIFY2(!record.ownerGone, qPrintable(record.text));
        for (qsizetype i = saidAtTheEnd; i < prompts.records().size(); ++i)
            QVERIFY2(false, qPrintable(QStringLiteral("a box after the end: ") + prompts.records()[i].text));
        if (running.afterEnd) running.afterEnd();
        // Ends the application again so nothing of this row carries into the next.
        EndApplication(); // nothing of this row is left for the next
    }

    // The start window closed while the update check asks for a version file that never comes: the
    // application ends, the check with it, and nothing is said. (Last: it ends the application's loop.)
    void closeDuringTheUpdateCheck()
    {
        ScriptedPrompts prompts;
        // Points the update check at the fixture server's /site route.
        qputenv("LUNOVEX_MAKER_SITE", server.url(QStringLiteral("/site")).toUtf8());
        Timing::current().startWindowDelay = milliseconds(10);
        auto* cover = new fCover;
        cover->Form_Load();
        // The reader timer, found by its object name inside the uXMLHTTP child, shows whether the
        // check is still waiting.
        auto* reader = cover->findChild<uXMLHTTP*>()->findChild<QTimer*>(QStringLiteral("tmrReader"));
        QTRY_VERIFY_WITH_TIMEOUT(reader->isActive(), 20'000);
        QEventLoop loop;
        // Queued at 0 ms so the close happens inside loop.exec below.
        QTimer::singleShot(0, cover, [cover] { cover->close(); });
        // After 30 s the loop exits with 99, so a hang fails the comparison instead of blocking
        // the run.
        QTimer::singleShot(30'000, &loop, [&] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0); // the application ends
        // The reader must have stopped along with the application.
        QVERIFY(!reader->isActive());
        QVERIFY(prompts.records().isEmpty());
        delete cover;
        qunsetenv("LUNOVEX_MAKER_SITE");
    }
};

LUNOVEX_TEST_MAIN(CloseDuringCommandTest)
#include "tst_closeduringcommand.moc"
