// Walking result pages by their pager in the real embedded browser: where a run ends, the stop
// button during the pause, and pages that never finish loading.

#include "app/Settings.h"
#include "publisher/ResultExtraction.h"
#include "harvest/fWebSearch.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/RunFlow.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace Lunovex;
using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace {

// A result page of the publisher's structure: one full-text item per title, then the pager.
QByteArray resultPage(const QStringList& titles, const QByteArray& pager)
{
    // The items sit in a list with id allTabsContainer. Each title serves as both the link text
    // and the last part of the /doi/full/ address, so a harvested row can be matched back to its
    // title.
    QByteArray page = "<html><head><title>Results</title></head><body><ul id='allTabsContainer'>";
    for (const QString& title : titles)
        page += "<li><div class='art_title'><a href='/doi/full/" + title.toUtf8() + "'>" + title.toUtf8() +
                "</a></div><img src='/sfxbutton.gif'></li>";
    // The pager goes in a second list after the item list, outside allTabsContainer.
    return page + "</ul><ul>" + pager + "</ul></body></html>";
}

// As many items nested one in another as the browser keeps nested.
constexpr int kNestedItems = 250;

// One entry with any address and any text, for pages whose links are not /doi/full/ addresses.
// href and title go in unescaped.
QByteArray item(const QByteArray& href, const QByteArray& title)
{
    return "<li><div class='art_title'><a href='" + href + "'>" + title +
           "</a></div><img src='/sfxbutton.gif'></li>";
}

QByteArray arrow(const char* linkClass, const char* href)
{
    // The item's class has spaces around it and mixed case, and the link's class is inserted
    // exactly as given. Rows can therefore test both case and spacing in the pager rule.
    return QByteArray("<li class=' PageLink-With-Arrow '><a class='") + linkClass + "' href='" + href +
           "'>&rsaquo;</a></li>";
}

} // namespace

class MultiPageHarvestTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    // The window under test. init makes a new one for each test function and data row, and cleanup
    // closes it.
    fWebSearch* w = nullptr;
    // Made in init before the window and deleted in cleanup. Tests read from it the messages the
    // window showed and give it the answers to return.
    ScriptedPrompts* prompts = nullptr;

    // Loads path in the window's embedded browser and waits until that address has finished
    // loading. Every test starts its run from a page opened this way, so the harvest begins on a
    // page that is fully loaded.
    void open(const QString& path)
    {
        w->browser()->navigate(server.url(path));
        QVERIFY(Test::waitForPage(w->browser(), server.url(path)));
    }

    // The visible text of each row of the harvest list, in list order, to compare with a row's
    // expected titles.
    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < w->harvestList()->count(); ++i)
            list << w->harvestList()->text(i);
        return list;
    }

    // Command4 starts a run and, while one runs, stops it. Its text shows the state: 加入全部到列表 when
    // idle and 停止加入全部 during a run.
    QPushButton* harvestButton() const { return control<QPushButton>(w, "Command4"); }
    // Starts a run and waits for its end, as a person watching the button does.
    void runToItsEnd()
    {
        harvestButton()->click();
        // serveUntil keeps events flowing while it waits, so the fixture server goes on answering
        // the browser. The limit is 120 seconds.
        QVERIFY(Test::serveUntil([this] { return !w->flowsRunning(); }, milliseconds(120'000)));
    }

    // The state a finished or stopped run must leave behind: the button back on its idle text,
    // HarvestStopped set, and PicPanWeb enabled again.
    void checkIdle() const
    {
        QCOMPARE(harvestButton()->text(), QStringLiteral("加入全部到列表"));
        QVERIFY(w->HarvestStopped);
        QVERIFY(control<QWidget>(w, "PicPanWeb")->isEnabled());
    }

private slots:
    void initTestCase()
    {
        // One server and one set of routes serve every test in this file. Request counts therefore
        // build up across tests.
        QVERIFY(server.start());
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0"));
        // Shortened timings. One pause second of the Combo2 choice lasts 100 ms, so choice 3 means
        // 300 ms between pages.
        Timing& t = Timing::current();
        t.pageSettle = milliseconds(50);
        // Long enough for a page to load on a busy machine; a page that never finishes waits it out.
        t.pageLoad = milliseconds(5000);
        t.pauseSecond = milliseconds(100);

        // Pagers that must not be followed point here. runEndsOnItsOwn fails if any request for
        // /never ever reaches the server.
        server.route(QStringLiteral("/never"), Route::html(resultPage({QStringLiteral("never")}, {})));
        // No pager at all, so the run ends after one page with two entries.
        server.route(QStringLiteral("/single"),
                     Route::html(resultPage({QStringLiteral("a1"), QStringLiteral("a2")}, {})));
        // Walking from the end, the previous-page arrow is met first: the earlier arrow is never looked at.
        server.route(
            QStringLiteral("/last"),
            Route::html(resultPage({QStringLiteral("l1")}, arrow("nextPage", "/never") + "<li>1</li>" +
                                                               arrow("prevPage", "/never"))));
        // The lower-case class still matches the pager rule, but the link is a fragment of the
        // same page. The expected result is the single entry f1.
        server.route(QStringLiteral("/fragment"),
                     Route::html(resultPage({QStringLiteral("f1")}, arrow("nextpage", "#more"))));
        // The upper-case class matches, but the address is a javascript: link. The run ends with
        // s1.
        server.route(
            QStringLiteral("/script"),
            Route::html(resultPage({QStringLiteral("s1")}, arrow("NEXTPAGE", "javascript:void(0)"))));
        // The next link points back to the page itself. The only expected entry is r1, so the run
        // does not read the page again.
        server.route(QStringLiteral("/self"),
                     Route::html(resultPage({QStringLiteral("r1")}, arrow("nextPage", "/self"))));
        // No route exists for /no-such-page. The run still ends with only m1 and shows no message.
        server.route(QStringLiteral("/missing"),
                     Route::html(resultPage({QStringLiteral("m1")}, arrow("nextPage", "/no-such-page"))));

        // Pages that are not what the harvest looks for still end the run normally.
        server.route(QStringLiteral("/text"), [] {
            // Served as plain text: no items are expected, and its pager-like markup must not lead
            // to /never.
            Route r;
            r.body =
                "<li class='pagelink-with-arrow'><a class='nextpage' href='/never'>not a link here</a></li>";
            r.headers = {{"Content-Type", "text/plain"}};
            return r;
        }());
        // An unclosed link and an item cut off mid-tag. The browser's repair still yields exactly
        // one entry, broken.
        server.route(
            QStringLiteral("/malformed"),
            Route::html(
                "<html><body><ul id='allTabsContainer'><li><div class='art_title'><a "
                "href='/doi/full/x'>broken</div><img src='/sfxbutton.gif'><li><div class='art_title'"));
        // Twenty megabytes around three items.
        QByteArray huge = resultPage({QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")},
                                     arrow("nextPage", "/c"));
        // 20 << 20 = 20,971,520 hidden bytes go in just before the item list. The pager to /c
        // still has to be reached, giving h1, h2, h3 and then c.
        huge.insert(huge.indexOf("<ul id="),
                    "<div style='display:none'>" + QByteArray(20 << 20, 'x') + "</div>");
        server.route(QStringLiteral("/huge"), Route::html(huge));
        // A page whose script keeps changing it while it is read.
        QByteArray changing =
            resultPage({QStringLiteral("k1"), QStringLiteral("k2")}, arrow("nextPage", "/c"));
        // Every 1 ms the script rewrites the clock and adds and removes a paragraph, so the
        // document changes during the read. The expected result is still k1, k2, then c.
        changing.replace("</body>", "<div id='clock'></div><script>setInterval(function () {"
                                    "var d = document.getElementById('clock'); d.textContent = Date.now();"
                                    "var p = document.createElement('p'); document.body.appendChild(p);"
                                    "document.body.removeChild(p); }, 1);</script></body>");
        server.route(QStringLiteral("/changing"), Route::html(changing));

        // Hostile pages: a tree built by script 20,000 levels deep (out of sight: the engine's own layout
        // of a shown one takes minutes), 8,000 tags never closed, items nested in items, addresses that
        // are not the web's.
        QByteArray deep = resultPage({QStringLiteral("deep")}, arrow("nextPage", "/c"));
        // The script builds a chain of 20,000 divs inside a hidden div. The page must still yield
        // deep and go on to /c.
        deep.replace("</body>",
                     "<div id='top' style='display:none'></div><script>"
                     "var e = document.getElementById('top');"
                     "for (var i = 0; i < 20000; ++i) e = e.appendChild(document.createElement('div'));"
                     "</script></body>");
        server.route(QStringLiteral("/deep"), Route::html(deep));
        QByteArray unclosed = resultPage({QStringLiteral("unclosed")}, arrow("nextPage", "/c"));
        // 8,000 opening div tags are left unclosed before the body ends.
        unclosed.replace("</body>", QByteArray("<div>").repeated(8000) + "</body>");
        server.route(QStringLiteral("/unclosed"), Route::html(unclosed));
        // Each item opens an inner list that is never closed, so item n(i+1) sits inside n(i). All
        // 250 titles are expected, in order.
        QByteArray nested = "<html><body><ul id='allTabsContainer'>";
        for (int i = 0; i < kNestedItems; ++i)
            nested += "<li><div class='art_title'><a href='/doi/full/n" + QByteArray::number(i) + "'>n" +
                      QByteArray::number(i) + "</a></div><img src='/sfxbutton.gif'><ul>";
        server.route(QStringLiteral("/nested"), Route::html(nested + "</body></html>"));
        // Five items, of which only the /doi/full/web link is expected. The javascript:, mailto:,
        // data: and file: entries yield no rows.
        server.route(QStringLiteral("/not-web"),
                     Route::html("<html><body><ul id='allTabsContainer'>" +
                                 item("javascript:alert(1)", "script") +
                                 item("mailto:someone@example.org", "mail") +
                                 item("data:text/html,x", "data") + item("file:///etc/passwd", "file") +
                                 item("/doi/full/web", "web") + "</ul></body></html>"));
        // The base href gives relative links no host, and the page is expected to yield no
        // entries.
        server.route(QStringLiteral("/base-without-host"),
                     Route::html("<html><head><base href='https:x/'></head><body><ul id='allTabsContainer'>" +
                                 item("doi/full/1", "hostless") + "</ul></body></html>"));
        // Links the live page does not count as links stand before the pager.
        const QByteArray hidden = "<noscript><a href='/never'>no</a></noscript>"
                                  "<template><a href='/never'>no</a><li class='pagelink-with-arrow'>"
                                  "<a class='nextpage' href='/never'>no</a></li></template>";
        // A three-page chain. Each page's pager comes after links inside noscript and template
        // that point to /never. The run must read h-1, h-2 and h-3 without ever requesting /never.
        server.route(
            QStringLiteral("/hidden-1"),
            Route::html(resultPage({QStringLiteral("h-1")}, hidden + arrow("nextPage", "/hidden-2"))));
        server.route(
            QStringLiteral("/hidden-2"),
            Route::html(resultPage({QStringLiteral("h-2")}, hidden + arrow("nextPage", "/hidden-3"))));
        server.route(QStringLiteral("/hidden-3"), Route::html(resultPage({QStringLiteral("h-3")}, hidden)));

        // The three-page chain /a, /b, /c, used by the pause, status, removal and stop tests.
        server.route(QStringLiteral("/a"),
                     Route::html(resultPage({QStringLiteral("a")}, arrow("nextPage", "/b"))));
        server.route(QStringLiteral("/b"),
                     Route::html(resultPage({QStringLiteral("b")}, arrow("nextPage", "/c"))));
        server.route(QStringLiteral("/c"), Route::html(resultPage({QStringLiteral("c")}, {})));
        // A page that never finishes: everything but its end comes, then nothing more.
        const QByteArray stalled = resultPage({QStringLiteral("slow")}, arrow("nextPage", "/c"));
        // stallAfter is stalled.size() + 4096. The server therefore sends the whole page, pager
        // and spaces included, but never the closing comment, and the load waits out pageLoad
        // (5000 ms). The run still reads slow and then goes on to /c.
        Route hanging = Route::html(stalled + QByteArray(4096, ' ') + "<!-- end -->");
        hanging.stallAfter = stalled.size() + 4096;
        server.route(QStringLiteral("/hanging"), hanging);
        server.route(QStringLiteral("/to-hanging"),
                     Route::html(resultPage({QStringLiteral("before")}, arrow("nextPage", "/hanging"))));
    }

    void init()
    {
        // The prompts are made before the window.
        prompts = new ScriptedPrompts;
        w = new fWebSearch;
        w->show();
        // Choice 0 means no pause between pages. Tests that need a pause pick choice n, which
        // gives n pause seconds of 100 ms each.
        control<QComboBox>(w, "Combo2")->setCurrentIndex(0);
    }

    void cleanup()
    {
        // The window is closed, not deleted. prompts goes only after the close, so any message the
        // close shows still has somewhere to go.
        w->close();
        delete prompts;
    }

    void runEndsOnItsOwn_data()
    {
        // Each row gives the first page to open and the titles the run must have added, in order.
        // An empty list means the run ends without adding anything.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no pager") << "/single" << QStringList{"a1", "a2"};
        QTest::newRow("last page") << "/last" << QStringList{"l1"};
        QTest::newRow("link to a fragment") << "/fragment" << QStringList{"f1"};
        QTest::newRow("link to a script") << "/script" << QStringList{"s1"};
        QTest::newRow("link to its own page") << "/self" << QStringList{"r1"};
        QTest::newRow("link to a missing page") << "/missing" << QStringList{"m1"};
        QTest::newRow("three pages") << "/a" << QStringList{"a", "b", "c"};
        QTest::newRow("a page that never finishes") << "/to-hanging" << QStringList{"before", "slow", "c"};
        QTest::newRow("not HTML") << "/text" << QStringList{};
        QTest::newRow("malformed") << "/malformed" << QStringList{"broken"};
        QTest::newRow("20 MB") << "/huge" << QStringList{"h1", "h2", "h3", "c"};
        QTest::newRow("changing while read") << "/changing" << QStringList{"k1", "k2", "c"};
        QTest::newRow("20,000 levels deep") << "/deep" << QStringList{"deep", "c"};
        QTest::newRow("8,000 unclosed tags") << "/unclosed" << QStringList{"unclosed", "c"};
        QStringList nested;
        for (int i = 0; i < kNestedItems; ++i)
            nested << QStringLiteral("n%1").arg(i);
        QTest::newRow("items nested in items") << "/nested" << nested;
        QTest::newRow("addresses that are not the web's") << "/not-web" << QStringList{"web"};
        QTest::newRow("a base without a host") << "/base-without-host" << QStringList{};
        QTest::newRow("links in noscript and template before the pager")
            << "/hidden-1" << QStringList{"h-1", "h-2", "h-3"};
    }
    void runEndsOnItsOwn()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, entries);
        open(start);
        runToItsEnd();
        QCOMPARE(titles(), entries);
        checkIdle();
        QVERIFY(server.requestsFor(QStringLiteral("/never")).isEmpty());
        QVERIFY(prompts->records().isEmpty()); // no message in any case
        // Every key is an address under /doi/pdf/ on this server, although the pages link to
        // /doi/full/. For rows with no entries the loop checks nothing.
        for (int i = 0; i < w->harvestList()->count(); ++i)
            QVERIFY(w->harvestList()->key(i).startsWith(server.url(QStringLiteral("/doi/pdf/"))));
    }

    // The pager rule as the live page answers it.
    void nextPageRule_data()
    {
        // pager is markup placed after an ordinary home link. found says whether the page's own
        // NextPageLinkScript, in Find mode, reports a next link.
        QTest::addColumn<QString>("pager");
        QTest::addColumn<bool>("found");
        const QString arrow =
            QStringLiteral("<li class=' PageLink-With-Arrow '><a class='%1' href='/p'>&gt;</a></li>");
        QTest::newRow("no pager") << QString() << false;
        // Spaces around the class and its case do not matter.
        QTest::newRow("next arrow") << arrow.arg(QStringLiteral(" NextPage ")) << true;
        QTest::newRow("after numbers")
            << QStringLiteral("<li><a href='/1'>1</a></li>") + arrow.arg(QStringLiteral("nextpage")) << true;
        // Only the last arrow of the pager is looked at. Here that is the previous-page arrow, so
        // nothing is found.
        QTest::newRow("last page: the earlier arrow is never looked at")
            << arrow.arg(QStringLiteral("nextpage")) + arrow.arg(QStringLiteral("prevPage")) << false;
        QTest::newRow("arrow without a link")
            << QStringLiteral("<li class='pagelink-with-arrow'><span>&gt;</span></li>") << false;
        // An extra class on the item means the item no longer matches.
        QTest::newRow("another class on the item")
            << QStringLiteral("<li class='pagelink-with-arrow x'><a "
                              "class='nextpage' href='/p'>&gt;</a></li>")
            << false;
        QTest::newRow("an arrow of a template is not the page's")
            << arrow.arg(QStringLiteral("nextpage")) +
                   QStringLiteral("<template><li class='pagelink-with-arrow'><a>x</a></li></template>")
            << true;
    }
    void nextPageRule()
    {
        QFETCH(QString, pager);
        QFETCH(bool, found);
        // The /pager route is registered again for each row, with that row's markup.
        server.route(
            QStringLiteral("/pager"),
            Route::html(
                ("<html><body><a href='/home'>home</a><ul>" + pager + "</ul></body></html>").toUtf8()));
        open(QStringLiteral("/pager"));
        // The script runs in the loaded page, and awaited waits for its result, which is read as a
        // bool.
        QCOMPARE(Test::awaited(w->browser()->runScript(NextPageLinkScript(NextPageAction::Find))).toBool(),
                 found);
    }

    // The status bar follows the run: the page read, the pause's seconds left, and at the end how
    // many pages were read and how many entries came in. The browser's own status texts (the mouse
    // over a link) do not overwrite them while the run goes on, and show again after it.
    void progressInTheStatusBar()
    {
        open(QStringLiteral("/a"));
        control<QComboBox>(w, "Combo2")->setCurrentIndex(3); // three "seconds" of 100 ms here
        auto* panel = control<QLabel>(w, "StatusBar1Panel2");
        const QString hover = QStringLiteral("https://hover.example/");
        QStringList seen;
        // Every 5 ms the timer records the status text whenever it has changed. While the button
        // shows its running text, it also fakes a browser hover first, to check the run's text
        // wins.
        QTimer watch;
        auto* button = control<QPushButton>(w, "Command4");
        connect(&watch, &QTimer::timeout, this, [&] {
            if (button->text() == QStringLiteral("停止加入全部")) emit w->browser()->statusTextChanged(hover);
            if (seen.isEmpty() || seen.last() != panel->text()) seen << panel->text();
        });
        watch.start(5);
        runToItsEnd();
        watch.stop();
        // The final text is added. removeDuplicates keeps first occurrences, so the order of first
        // appearance is kept for the index checks below.
        seen << panel->text();
        seen.removeDuplicates();
        // The first sample is the one that can fall right after the first faked hover, before the
        // run has written anything. Every later sample must show the run's own texts.
        QVERIFY2(!seen.mid(1).contains(hover), qPrintable(seen.join(QStringLiteral(" | "))));
        emit w->browser()->statusTextChanged(hover);
        QCOMPARE(panel->text(), hover);
        emit w->browser()->statusTextChanged(QString());
        // Empty texts are dropped so that the summary is the last entry.
        seen.removeAll(QString());
        // Three pages, a, b and c, gave three entries.
        QCOMPARE(seen.last(), QStringLiteral("已读取3页，共加入3项"));
        for (const QString& expected : {QStringLiteral("正在读取第1页"), QStringLiteral("3秒后读取下一页"),
                                        QStringLiteral("1秒后读取下一页"), QStringLiteral("正在读取第2页"),
                                        QStringLiteral("正在读取第3页")})
            QVERIFY2(seen.contains(expected), qPrintable(seen.join(QStringLiteral(" | "))));
        // With choice 3 the countdown starts at 3 after page one is read, and reaches 1 before
        // page two is read.
        QVERIFY(seen.indexOf(QStringLiteral("正在读取第1页")) <
                seen.indexOf(QStringLiteral("3秒后读取下一页")));
        QVERIFY(seen.indexOf(QStringLiteral("1秒后读取下一页")) <
                seen.indexOf(QStringLiteral("正在读取第2页")));
    }

    // Entries the user removes while a run goes on are no part of what the run says it added: the
    // count is of the entries the run brought in, not the list's growth.
    void entriesRemovedDuringTheRun()
    {
        // Two rows are in the list before the run starts.
        for (const char* title : {"kept1", "kept2"})
            w->harvestList()->addRow(QStringLiteral("https://x.example/%1.pdf").arg(QLatin1String(title)),
                                     QString::fromLatin1(title));
        open(QStringLiteral("/a"));
        control<QComboBox>(w, "Combo2")->setCurrentIndex(3); // three "seconds" of 100 ms here
        // The clear-all action asks first, and this answer lets it go ahead.
        prompts->answer(PromptAnswer::Yes);                  // 清空全部 asks first
        bool cleared = false;
        QTimer clearer;
        connect(&clearer, &QTimer::timeout, this, [&] {
            // Fires once page b has loaded. Clearing then removes the rows added before and during
            // the run. cleared records that the earlier rows are really gone.
            if (!w->browser()->locationUrl().endsWith(QLatin1String("/b")) || w->browser()->busy()) return;
            clearer.stop();
            control<QAction>(w, "menu清空全部")->trigger();
            cleared = !w->harvestList()->contains(QStringLiteral("https://x.example/kept1.pdf"));
        });
        clearer.start(10);
        runToItsEnd();
        QVERIFY(cleared);
        // The list shrank, yet the summary still says three pages and three entries: a, b and c,
        // the entries the run brought in.
        QCOMPARE(control<QLabel>(w, "StatusBar1Panel2")->text(), QStringLiteral("已读取3页，共加入3项"));
        checkIdle();
    }

    void stopDuringThePause()
    {
        open(QStringLiteral("/a"));
        // Choice 60 gives 60 × 100 ms = 6 s of pause after page b, time enough for the stopper to
        // act.
        control<QComboBox>(w, "Combo2")->setCurrentIndex(60); // six seconds here
        // Earlier tests may already have requested /c from the shared server, so only requests
        // made after this point count.
        const int requestsForC = int(server.requestsFor(QStringLiteral("/c")).size());
        QStringList whileRunning;
        QTimer stopper;
        connect(&stopper, &QTimer::timeout, this, [&] {
            // Acts once, on /b after it has loaded, during the pause. Closing and sorting must
            // each be refused with a message, and then the click stops the run.
            if (!w->browser()->locationUrl().endsWith(QLatin1String("/b")) || w->browser()->busy()) return;
            stopper.stop();
            // Busy: neither closing nor sorting.
            w->close();
            emit w->harvestList()->columnHeaderClicked(0);
            whileRunning = prompts->messages();
            harvestButton()->click();
            // Read right after the stop click: the button still shows its running text, because
            // the run ends later, in the event loop.
            whileRunning << harvestButton()->text();
        });
        stopper.start(20);
        runToItsEnd();
        QCOMPARE(whileRunning,
                 (QStringList{QStringLiteral("正在工作，停止以后才能关闭！"),
                              QStringLiteral("正在工作，停止后方可排序！"), QStringLiteral("停止加入全部")}));
        // The refused close left the window open.
        QVERIFY(w->isVisible());
        QCOMPARE(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // The stop came during the pause, so /c was never requested and the run added only a and
        // b.
        QCOMPARE(int(server.requestsFor(QStringLiteral("/c")).size()), requestsForC);
        checkIdle();
    }
};

LUNOVEX_TEST_MAIN(MultiPageHarvestTest)
#include "tst_multipageharvest.moc"
