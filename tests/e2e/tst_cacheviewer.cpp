// The cache viewer over what the real browser cached from a server, over a machine's users' cache
// folders, and the one-step clearing: what is listed, what a copy holds, what a delete takes and
// what it never touches.

#include "app/Forms.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "support/CacheEntries.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/RunFlow.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "tools/Form_Copy_Move.h"
#include "tools/fIEcache.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "web/UrlCache.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

// Builds the same 500-paragraph page on every call, so the copy served compressed at /gz.html and
// the one compared with the decoded cache file are identical bytes.
QByteArray gzPage()
{
    QByteArray page = "<html><body>";
    for (int i = 0; i < 500; ++i)
        page += "<p>a page the server sent compressed " + QByteArray::number(i) + "</p>";
    return page + "</body></html>";
}

// Takes the route by value and returns it with a one-hour max-age appended, so the browser keeps
// the response in its cache instead of dropping it after the load.
Route cacheable(Route route)
{
    route.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    return route;
}

// Collects each row's first-column text in display order; an empty list gives an empty
// QStringList, so comparisons also check that no extra rows remain.
QStringList rowTexts(ReportList* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->text(row);
    return texts;
}

// Returns the first row whose text equals the address exactly, or -1 when none matches; most
// callers check for a negative result before using the row.
int rowOf(ReportList* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->text(row) == text) return row;
    return -1;
}

// Points the viewer at a cache folder of the test's, and HOME at a profile folder, for one test.
struct FakeMachine
{
    // The member initializer runs before the constructor body, so this holds HOME as it was before
    // the override, and the destructor puts that value back.
    QByteArray oldHome = qgetenv("HOME");
    FakeMachine(const QString& home, const QString& cacheFolder)
    {
        qputenv("HOME", home.toLocal8Bit());
        // The viewer reads the cache from this folder for the test's span; the destructor passes
        // an empty override to end it.
        UrlCache::setBrowserCacheFolderOverride(cacheFolder);
    }
    ~FakeMachine()
    {
        qputenv("HOME", oldHome);
        UrlCache::setBrowserCacheFolderOverride({});
    }
};

// Placed under a home folder in allUsersView, this path makes a folder the viewer counts as a
// user's cache; carol gets only a .cache folder without it and must not be listed.
const QString kCacheSubPath = QStringLiteral("/.cache/Lunovex/QtWebEngine/Lunovex");

} // namespace

// All tests share one fixture server whose routes are set once in initTestCase, so the
// cache-filling tests and the clearing test all see the same addresses.
class CacheViewerTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    // A 40,000-byte PDF body built once, served at /paper.pdf and compared byte for byte with the
    // cached file, the size column and the copied-out file.
    const QByteArray pdf = Route::pdfBody(40'000);

    // Cache entries record the server's full address as their source URL, so rows and lookups are
    // matched against this rather than against the bare path.
    QString url(const char* path) const { return server.url(QString::fromLatin1(path)); }

    // The browser loads the page, which fetches the rest; the cache has them all once written.
    void fillBrowserCache()
    {
        // A fresh browser each time; loader.html's script fetches the other four addresses, so one
        // navigation fills the cache with five entries.
        Browser browser;
        browser.navigate(url("/loader.html"));
        QVERIFY(waitForPage(&browser, url("/loader.html")));
        // The title only changes after Promise.all resolves, that is, after every body has been
        // read in full.
        QTRY_COMPARE_WITH_TIMEOUT(browser.title(), QStringLiteral("fetched"), 20'000);
        const QStringList expected = {url("/loader.html"), url("/paper.pdf"), url("/gz.html"),
                                      url("/Cookie/session.html"), url("/search")};
        // A finished fetch may reach the cache later, so the whole cache is enumerated again on
        // each try until all five addresses are present or 20 seconds pass.
        QVERIFY(Test::serveUntil(
            [&] {
                QStringList found;
                UrlCache::Enumeration entries(UrlCache::browser());
                UrlCacheEntry entry;
                while (entries.next(entry))
                    found << entry.sourceUrl;
                for (const QString& address : expected)
                    if (!found.contains(address)) return false;
                return true;
            },
            milliseconds(20'000)));
    }

private slots:
    void initTestCase()
    {
        // The server has to be running before url() can give addresses and before any route is
        // served.
        QVERIFY(server.start());
        server.route(QStringLiteral("/loader.html"),
                     cacheable(Route::html(
                         "<html><head><title>loading</title></head><body><script>"
                         "Promise.all(['/paper.pdf','/gz.html','/Cookie/session.html','/search'].map("
                         "u => fetch(u).then(r => r.arrayBuffer())))"
                         ".then(() => document.title = 'fetched');</script></body></html>")));
        // Assigning the headers replaces the whole list, so Cache-Control is given again next to
        // the PDF content type; otherwise the max-age added by cacheable would be lost.
        Route pdfRoute = cacheable(Route::html(pdf));
        pdfRoute.headers = {{"Content-Type", "application/pdf"}, {"Cache-Control", "max-age=3600"}};
        server.route(QStringLiteral("/paper.pdf"), pdfRoute);
        // The body is served compressed and labelled gzip, so the cache stores encoded bytes,
        // while the viewer's file is expected to match gzPage() decoded.
        Route gz = cacheable(Route::html(deflated(gzPage(), 31)));
        gz.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        server.route(QStringLiteral("/gz.html"), gz);
        server.route(QStringLiteral("/Cookie/session.html"), cacheable(Route::html("<html>session</html>")));
        // A page whose address names no kind of file.
        server.route(QStringLiteral("/search"), cacheable(Route::html("<html>results</html>")));
        server.route(QStringLiteral("/again.html"),
                     cacheable(Route::html("<html><title>again</title></html>")));
    }

    // The current user's entries: their addresses and types, their resources as files (the PDF as
    // served, the compressed page decoded), and a PDF copied out whole.
    void listsLooksUpAndCopiesOut()
    {
        // Command1 lists the current user's cache; the viewer stays busy while it copies entries
        // out, so the checks wait for busy() to turn false.
        fillBrowserCache();
        fIEcache viewer;
        QCOMPARE(viewer.windowTitle(),
                 Product::windowCaption(QStringLiteral("IE浏览器Cookie 缓存和历史列表")));
        auto* list = control<ReportList>(&viewer, "ListView1");
        QCOMPARE(list->columnCaption(0), QStringLiteral("URL"));
        QCOMPARE(list->columnCaption(3), QStringLiteral("FilePath"));
        control<QPushButton>(&viewer, "Command1")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        QCOMPARE(viewer.shownView(), fIEcache::View::MyCache);

        const int pdfRow = rowOf(list, url("/paper.pdf"));
        const int gzRow = rowOf(list, url("/gz.html"));
        QVERIFY(pdfRow >= 0 && gzRow >= 0);
        // Column 1 is the type taken from the address's extension, column 2 the body size as a
        // decimal string (here 40000), and column 3 the path of the file written out.
        QCOMPARE(list->cell(pdfRow, 1), QStringLiteral("pdf"));
        QCOMPARE(list->cell(pdfRow, 2), QString::number(pdf.size()));
        QCOMPARE(readFile(list->cell(pdfRow, 3)), pdf);
        // The file written out is named after the address's last segment, not after a cache key.
        QCOMPARE(QFileInfo(list->cell(pdfRow, 3)).fileName(), QStringLiteral("paper.pdf"));
        QCOMPARE(readFile(list->cell(gzRow, 3)), gzPage());
        QCOMPARE(list->cell(gzRow, 1), QStringLiteral("html"));
        // A page whose address has no extension is of the kind its file says, as in the all-users view.
        const int pageRow = rowOf(list, url("/search"));
        QVERIFY(pageRow >= 0);
        QCOMPARE(list->cell(pageRow, 1), QStringLiteral("html"));
        // The label's count has to follow the list, whatever number of rows the real cache happens
        // to hold.
        QCOMPARE(control<QLabel>(&viewer, "Label1")->text(),
                 QStringLiteral("共有%1 个文件").arg(list->count()));

        // "复制选中..." hands the selected files to the copy dialog in copy mode.
        const QString to = freshFolder(QStringLiteral("copied"));
        // Only the PDF row is selected, so the dialog must receive exactly one path and put 1 in
        // its caption.
        list->setSelected(pdfRow, true);
        QString caption;
        QStringList handed;
        ScriptedPrompts prompts;
        // Command6 opens the copy dialog modally and click() returns only once it closes, so this
        // timer acts as the user from inside the modal loop, every 20 ms, until the dialog
        // appears.
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<Form_Copy_Move*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped at once, so the dialog is driven only once even though the lambda keeps the
            // modal loop busy while the copy runs.
            user.stop();
            caption = dialog->windowTitle();
            handed = dialog->FileList;
            QVERIFY(!dialog->MoveMode);
            // Combo1 takes the destination, Command1 starts the copy, and Command2 closes the
            // dialog only after passRunning() turns false, so the file is complete when click()
            // returns.
            control<QComboBox>(dialog, "Combo1")->setEditText(to);
            control<QPushButton>(dialog, "Command1")->click();
            QVERIFY(serveUntil([&] { return !dialog->passRunning(); }, milliseconds(30'000)));
            control<QPushButton>(dialog, "Command2")->click();
        });
        user.start(20);
        control<QPushButton>(&viewer, "Command6")->click();
        QCOMPARE(caption, QStringLiteral("复制文件：1 个文件..."));
        QCOMPARE(handed, QStringList{list->cell(pdfRow, 3)});
        // The copy keeps the file's own name under the destination folder and must hold the PDF
        // exactly as served.
        QCOMPARE(readFile(to + QStringLiteral("/paper.pdf")), pdf);
    }

    // "全部删除" takes every entry but the cookie one, and the browser fetches a deleted page anew.
    void deleteAllKeepsCookiesAndTheBrowserFetchesAgain()
    {
        Browser browser;
        const auto open = [&](const QString& address) {
            browser.navigate(address);
            return waitForPage(&browser, address);
        };
        // Loading again.html, leaving and loading it once more sets the baseline: one request at
        // the server shows the cache answered the second load.
        QVERIFY(open(url("/again.html")));
        QVERIFY(open(QStringLiteral("about:blank")));
        QVERIFY(open(url("/again.html")));
        QCOMPARE(server.requestsFor(QStringLiteral("/again.html")).size(),
                 1); // the second came from the cache
        // The lookup is polled because the cache entry for again.html may be written after the
        // page has loaded.
        fillBrowserCache();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                UrlCacheEntry e;
                return UrlCache::browser().lookup(url("/again.html"), &e);
            }(),
            20'000);

        fIEcache viewer;
        // Shown so the list has a real viewport width for the column-fit check below.
        viewer.show();
        auto* list = control<ReportList>(&viewer, "ListView1");
        control<QPushButton>(&viewer, "Command1")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        // The path of the PDF's copied-out file is saved before deleting, to prove that delete-all
        // removes the viewer's own copies as well.
        const QString pdfCopy = list->cell(rowOf(list, url("/paper.pdf")), 3);
        QVERIFY(QFileInfo::exists(pdfCopy));
        control<QPushButton>(&viewer, "Command3")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        // Only the entry under /Cookie/ stays; every other address from fillBrowserCache and
        // again.html is gone.
        QCOMPARE(rowTexts(list), QStringList{url("/Cookie/session.html")});
        QVERIFY(!QFileInfo::exists(pdfCopy));
        // Fitted to the one row left, the columns still fill the list.
        int total = 0;
        // The column widths are summed and must equal the viewport width exactly, with no gap or
        // overflow after refitting to one row.
        for (int column = 0; column < list->columnCount(); ++column)
            total += list->columnWidth(column);
        QCOMPARE(total, list->viewport()->width());
        viewer.hide();

        QVERIFY(open(QStringLiteral("about:blank")));
        QVERIFY(open(url("/again.html")));
        // The request count rising from 1 to 2 proves the browser no longer found again.html in
        // its cache.
        QCOMPARE(server.requestsFor(QStringLiteral("/again.html")).size(), 2);
    }

    // Every user's cache folder of the program: the users, the folders below, each file; "全部删除"
    // leaves text files, removes the emptied folders, and nothing outside the caches.
    void allUsersView()
    {
        // Three homes side by side: alice and bob each have a program cache, carol only a bare
        // .cache folder, and thesis.doc lies outside any cache.
        const QString machine = freshFolder(QStringLiteral("machine"));
        const QString alice = machine + QStringLiteral("/alice"), bob = machine + QStringLiteral("/bob");
        const QString aliceCache = alice + kCacheSubPath, bobCache = bob + kCacheSubPath;
        QDir().mkpath(machine + QStringLiteral("/carol/.cache")); // no cache of ours
        QDir().mkpath(aliceCache + QStringLiteral("/Files/0123"));
        writeFile(alice + QStringLiteral("/thesis.doc"), "alice's own");
        writeFile(aliceCache + QStringLiteral("/Files/0123/page.html"), "<html>");
        QDir().mkpath(bobCache + QStringLiteral("/sub/deeper"));
        writeFile(bobCache + QStringLiteral("/a.PDF"), QByteArray(900, 'p'));
        writeFile(bobCache + QStringLiteral("/NOTES.TXT"), "kept");
        writeFile(bobCache + QStringLiteral("/sub/deeper/x.js"), "js");
        // A symlink inside bob's cache that points at alice's document, so deleting must remove
        // the link and never its target.
        QFile::link(alice + QStringLiteral("/thesis.doc"), bobCache + QStringLiteral("/sub/link.doc"));
        // HOME is alice's folder, yet bob must be listed too; the override makes alice's cache the
        // current user's.
        FakeMachine fake(alice, aliceCache);

        fIEcache viewer;
        auto* files = control<ReportList>(&viewer, "ListView1");
        auto* users = control<ReportList>(&viewer, "ListView2");
        auto* folders = control<ReportList>(&viewer, "ListView3");
        control<QPushButton>(&viewer, "Command7")->click();
        QCOMPARE(viewer.shownView(), fIEcache::View::AllUsers);
        QCOMPARE(rowTexts(users), (QStringList{"alice", "bob"}));
        QCOMPARE(users->cell(1, 1), bobCache);
        // Folders lists every subfolder below each cache, parents before children, but not the
        // cache roots themselves.
        QCOMPARE(rowTexts(folders), (QStringList{aliceCache + "/Files", aliceCache + "/Files/0123",
                                                 bobCache + "/sub", bobCache + "/sub/deeper"}));
        // Five files: page.html, a.PDF, NOTES.TXT, x.js and link.doc; thesis.doc is outside the
        // caches and not counted.
        QCOMPARE(files->count(), 5);
        const int pdfRow = [&] {
            for (int row = 0; row < files->count(); ++row)
                if (files->cell(row, 3).endsWith(QLatin1String("a.PDF"))) return row;
            return -1;
        }();
        // In this view the row text names the owner, and the type keeps the extension's case as
        // written, so PDF is not lowered to pdf.
        QCOMPARE(files->text(pdfRow), QStringLiteral("用户:bob"));
        QCOMPARE(files->cell(pdfRow, 1), QStringLiteral("PDF"));
        QCOMPARE(files->cell(pdfRow, 2), QStringLiteral("900"));
        QCOMPARE(control<QLabel>(&viewer, "Label1")->text(), QStringLiteral("共有5 个文件"));

        control<QPushButton>(&viewer, "Command3")->click();

        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        // Only NOTES.TXT survives, which shows that text files are kept even with an upper-case
        // extension; sub and alice's Files are removed once emptied.
        QCOMPARE(files->count(), 1);
        QCOMPARE(files->cell(0, 3), bobCache + QStringLiteral("/NOTES.TXT"));
        QVERIFY(!QFileInfo::exists(bobCache + QStringLiteral("/sub")));
        QVERIFY(!QFileInfo::exists(aliceCache + QStringLiteral("/Files")));
        QCOMPARE(readFile(alice + QStringLiteral("/thesis.doc")), QByteArray("alice's own"));

        // Whatever a path says, nothing outside a cache folder of the program goes.
        for (const QString& outside :
             {alice + QStringLiteral("/thesis.doc"), aliceCache + QStringLiteral("/../../../thesis.doc")}) {
            viewer.强制删除(outside);
            QVERIFY(QFileInfo::exists(alice + QStringLiteral("/thesis.doc")));
        }
    }

    // A cache folder that is the home folder itself is no cache to empty.
    void aCacheFolderThatIsHomeIsLeftAlone()
    {
        // HOME and the cache folder are the same folder here, so delete-all must leave the user's
        // own file and subfolder in place.
        const QString home = freshFolder(QStringLiteral("plain-home"));
        writeFile(home + QStringLiteral("/paper.pdf"), "mine");
        QDir().mkpath(home + QStringLiteral("/Documents"));
        FakeMachine fake(home, home);
        fIEcache viewer;
        control<QPushButton>(&viewer, "Command7")->click();
        control<QPushButton>(&viewer, "Command3")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        QCOMPARE(readFile(home + QStringLiteral("/paper.pdf")), QByteArray("mine"));
        QVERIFY(QFileInfo(home + QStringLiteral("/Documents")).isDir());
    }

    // "删除所选文件" with nothing selected deletes nothing and still shows the view anew.
    void deleteSelectedWithNothingSelectedReloads()
    {
        // A synthetic cache written straight through UrlCache, so the test controls exactly which
        // entries exist.
        const QString cacheFolder = freshFolder(QStringLiteral("synthetic")) + QStringLiteral("/cache");
        FakeMachine fake(QDir::homePath(), cacheFolder);
        UrlCache cache(cacheFolder);
        putCacheEntry(cache, "1/0/https://a.example/one.pdf",
                      cacheEntry("1/0/https://a.example/one.pdf", "1"));
        fIEcache viewer;
        auto* list = control<ReportList>(&viewer, "ListView1");
        control<QPushButton>(&viewer, "Command1")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        QCOMPARE(list->count(), 1);
        // Added after the first listing; the second Command2 click, with nothing selected, must
        // pick it up and show two rows.
        putCacheEntry(cache, "1/0/https://a.example/two.pdf",
                      cacheEntry("1/0/https://a.example/two.pdf", "2"));
        control<QPushButton>(&viewer, "Command2")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        QCOMPARE(list->count(), 2);

        // Selected rows go, each by its own address and file.
        list->setSelected(rowOf(list, QStringLiteral("https://a.example/two.pdf")), true);
        control<QPushButton>(&viewer, "Command2")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        // Only two.pdf was selected, so one.pdf must be the only row left.
        QCOMPARE(rowTexts(list), QStringList{QStringLiteral("https://a.example/one.pdf")});
    }

    // Headers clicked while "查看我的缓存" copies the entries out (it serves events): every row ends
    // with its own address's file, so copy and delete act on the right one.
    void headerClicksWhileListingKeepRowsTheirOwnFiles()
    {
        // i*7919%40 runs through 0..39 once each in a scrambled order (i=1 gives 39, i=2 gives
        // 38), and each body starts with its address and pads to more than 150,000 bytes, so
        // copying takes long enough for clicks to arrive meanwhile.
        const QString cacheFolder = freshFolder(QStringLiteral("sorting")) + QStringLiteral("/cache");
        FakeMachine fake(QDir::homePath(), cacheFolder);
        UrlCache cache(cacheFolder);
        for (int i = 0; i < 40; ++i) {
            const QByteArray address = "https://a.example/" + QByteArray::number(i * 7919 % 40) + ".bin";
            putCacheEntry(cache, "1/0/" + address,
                          cacheEntry("1/0/" + address, address + QByteArray(150'000 + i * 1000, '.')));
        }
        fIEcache viewer;
        auto* list = control<ReportList>(&viewer, "ListView1");
        int clicks = 0;
        QTimer user;
        connect(&user, &QTimer::timeout, this,
                [&] { emit list->columnHeaderClicked(++clicks % 2 == 0 ? 0 : 2); });
        user.start(0);
        control<QPushButton>(&viewer, "Command1")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        user.stop();
        // More than three clicks shows the list was resorted while it was still being filled.
        QVERIFY(clicks > 3);
        QCOMPARE(list->count(), 40);
        for (int row = 0; row < list->count(); ++row) {
            const QString path = list->cell(row, 3);
            // Each row's file must begin with that row's own address, and its size column must
            // match that file, so no row points at another row's file.
            QVERIFY2(readFile(path).startsWith(list->text(row).toUtf8()), qPrintable(list->text(row)));
            QCOMPARE(list->cell(row, 2), QString::number(QFileInfo(path).size()));
        }
    }

    // Sizes sort by value (900 before 10000) and read without leading zeros afterwards.
    void sortsSizesByValue()
    {
        const QString cacheFolder = freshFolder(QStringLiteral("sizes")) + QStringLiteral("/cache");
        FakeMachine fake(QDir::homePath(), cacheFolder);
        UrlCache cache(cacheFolder);
        // Sizes chosen so that text order ("10000", "5", "900") differs from numeric order.
        for (int size : {10000, 900, 5}) {
            const QByteArray key = "1/0/https://a.example/" + QByteArray::number(size) + ".bin";
            putCacheEntry(cache, key, cacheEntry(key, QByteArray(size, 'x')));
        }
        fIEcache viewer;
        auto* list = control<ReportList>(&viewer, "ListView1");
        control<QPushButton>(&viewer, "Command1")->click();
        QVERIFY(serveUntil([&] { return !viewer.busy(); }, milliseconds(30'000)));
        const auto sizes = [&] {
            QStringList s;
            for (int row = 0; row < list->count(); ++row)
                s << list->cell(row, 2);
            return s;
        };
        // The first click on column 2 sorts descending and the second ascending, both by number.
        emit list->columnHeaderClicked(2);
        QCOMPARE(sizes(), (QStringList{"10000", "900", "5"}));
        emit list->columnHeaderClicked(2);
        QCOMPARE(sizes(), (QStringList{"5", "900", "10000"}));
    }

    // The one-step clearing: no window stays, the cache is empty, the message always comes.
    void clearBrowserCacheEmptiesItAndSaysSo()
    {
        fillBrowserCache();
        ScriptedPrompts prompts;
        // Runs the clearing flow with no parent window; ScriptedPrompts records the message it
        // shows.
        QVERIFY(Test::runFlow(ClearBrowserCache(nullptr)));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("IE缓存清空完毕！")});
        QCOMPARE(prompts.records().first().icon, PromptIcon::Information);
        // A viewer the flow may create must not remain visible once the flow returns.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<fIEcache*>(top) || !top->isVisible());
        // The browser cache is polled until an enumeration yields no entry at all, since deletion
        // may finish after the flow returns.
        QVERIFY(Test::serveUntil(
            [] {
                UrlCache::Enumeration entries(UrlCache::browser());
                UrlCacheEntry entry;
                return !entries.next(entry);
            },
            milliseconds(30'000)));
        // Again, with nothing left to clear.
        prompts.clear();
        // With the cache already empty, the same information message must still appear.
        QVERIFY(Test::runFlow(ClearBrowserCache(nullptr)));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("IE缓存清空完毕！")});
    }

    // Both main windows offer the commands.
    void windowsOfferTheCommands()
    {
        ScriptedPrompts prompts;
        fWebSearch search;
        bool viewerShown = false;
        QTimer user;
        // The viewer opens modally, so the timer finds it as the active modal widget and closes it
        // with Command4, letting trigger() return.
        connect(&user, &QTimer::timeout, this, [&] {
            if (auto* viewer = qobject_cast<fIEcache*>(QApplication::activeModalWidget())) {
                viewerShown = true;
                control<QPushButton>(viewer, "Command4")->click();
            }
        });
        user.start(20);
        control<QAction>(&search, "menu查看IE浏览器缓存")->trigger();
        QVERIFY(viewerShown);
        control<QAction>(&search, "menu清空IE浏览器缓存")->trigger();
        // Each clearing command adds one message, so the count of 1 and then 2 tells which
        // window's command has run.
        QVERIFY(serveUntil([&] { return prompts.messages().size() == 1; }, milliseconds(30'000)));
        // The download form is created here and owned by the test, hence the delete at the end.
        QWidget* download = LoadForm(FormName::FileDownload);
        QVERIFY(download);
        control<QAction>(download, "menu清空IE浏览器缓存")->trigger();
        QVERIFY(serveUntil([&] { return prompts.messages().size() == 2; }, milliseconds(30'000)));
        QCOMPARE(prompts.messages(), (QStringList{"IE缓存清空完毕！", "IE缓存清空完毕！"}));
        delete download;
    }
};

LUNOVEX_TEST_MAIN(CacheViewerTest)
#include "tst_cacheviewer.moc"
