// References brought to the download window against the sample publisher: a .bib JabRef wrote, an
// .ris with a BOM and CR LF, CSL-JSON pandoc wrote and a text of DOIs in every form become rows at
// the PDF addresses a harvest makes; the library's article ends as fetched before; the summary counts
// what became of each reference and copies what was left; a drop on the list does the same; a
// damaged file says why.

#include "app/Globals.h"
#include "download/SaveNaming.h"
#include "download/fFileDownload.h"
#include "platform/Clock.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/LocalPorts.h"
#include "support/SampleSite.h"
#include "support/SaveFolderAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "util/Doi.h"
#include "util/Product.h"
#include "widgets/ReportList.h"

#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::SampleSite;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

const QString kSite = QStringLiteral(LUNOVEX_FIXTURES "/sample-site");

void runTool(const QString& program, const QStringList& arguments, const QString& output = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    if (!output.isEmpty()) process.setStandardOutputFile(output);
    process.start(program, arguments);
    if (!process.waitForFinished(240'000) || process.exitCode() != 0)
        qWarning() << program << "failed:" << process.readAllStandardError();
}

} // namespace

class ReferenceImportTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString libraryPath;
    QStringList dois; // the sample site's full-text articles, in page order
    QStringList pdfs; // their PDF addresses as the harvest makes them
    QStringList titles;
    QString files;

    QStringList keys(const fFileDownload& w) const
    {
        QStringList all;
        for (int row = 0; row < w.list()->count(); ++row)
            all.append(w.item(row).AddressList());
        return all;
    }

    // Imports files and waits for the import's end (its titles looked up, its summary shown).
    static ReferenceImport importAll(fFileDownload& w, const QStringList& read, const QString& folder = {})
    {
        std::optional<ReferenceImport> ended;
        const QMetaObject::Connection c = QObject::connect(
            &w, &fFileDownload::referencesImported, [&](const ReferenceImport& result) { ended = result; });
        w.importReferences(read, folder);
        Test::serveUntil([&] { return ended.has_value(); }, milliseconds(60'000));
        QObject::disconnect(c);
        return ended.value_or(ReferenceImport{});
    }

    // The search pages the import asked for, by the title each asked.
    QStringList titlesSearched() const
    {
        QStringList asked;
        for (const auto& request : server.requests())
            if (request.path.startsWith("/action/doSearch?"))
                asked.append(QUrlQuery(QUrl::fromEncoded(request.path).query())
                                 .queryItemValue(QStringLiteral("AllField"), QUrl::FullyDecoded));
        return asked;
    }

    // An .ris of references that have a title and nothing else.
    QString titlesOnly(const QString& name, const QStringList& titles) const
    {
        QString ris;
        for (const QString& title : titles)
            ris += QStringLiteral("TY  - JOUR\r\nTI  - %1\r\nER  - \r\n").arg(title);
        return Test::writeFile(files + QLatin1Char('/') + name, ris.toUtf8());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(SampleSite::install(server, kSite));
        Product::setPublisherHomePage(server.url(SampleSite::homePath()));
        Product::setPublisherDoiPrefixes({QStringLiteral("10.5555")});
        for (const SampleSite::Article& article : SampleSite::fullTextArticles()) {
            pdfs.append(server.url(article.pdfPath));
            dois.append(DoiFromAddress(pdfs.last()));
            titles.append(article.title);
        }
        QVERIFY(dois.size() >= 6);
        LibraryStore::setEnabled(true);
        libraryPath = ListKeeper::keptListPath(kLibraryFile);

        // The library holds the first article, its file still there.
        files = Test::freshFolder(QStringLiteral("参考文献 refs"));
        LibraryStore store;
        QCOMPARE(store.open(libraryPath), LibraryStore::Opened::Ready);
        LibraryRecord r;
        r.doi = dois[0];
        r.key = LibraryKey(r.doi, pdfs[0]);
        r.pdfAddress = pdfs[0];
        r.filePath = Test::writeFile(files + QStringLiteral("/fetched.pdf"), SampleSite::pdfBody(kSite));
        r.fetchedAt = QDateTime::currentDateTimeUtc();
        store.add(r);
        QVERIFY(Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000)));
        store.close(milliseconds(10'000));

        // The user's references: article 0 (fetched before) and 1 and two others in a .bib JabRef
        // wrote; 1 again and 2 in an .ris as EndNote writes it; 3 in CSL-JSON pandoc wrote; 4 and 5 in
        // a text, in two forms each.
        const QString in = Test::writeFile(
            files + QStringLiteral("/in.bib"),
            QStringLiteral("@article{a, title = {%1}, doi = {%2}}\n@article{b, title = {%3}, doi = {%4}}\n"
                           "@article{other, title = {Another Publisher's}, doi = {10.1000/xyz.1}}\n"
                           "@book{nodoi, title = {A Book Without a {DOI}}}\n")
                .arg(titles[0], dois[0], titles[1], dois[1])
                .toUtf8());
        runTool(QStringLiteral("jabref"),
                {QStringLiteral("-n"), QStringLiteral("-i"), in + QStringLiteral(",bibtex"),
                 QStringLiteral("-o"), files + QStringLiteral("/jabref.bib")});
        Test::writeFile(
            files + QStringLiteral("/endnote.ris"),
            QByteArray("\xEF\xBB\xBF") +
                QStringLiteral("TY  - JOUR\r\nTI  - %1\r\nDO  - %2\r\nER  - \r\n\r\n"
                               "TY  - JOUR\r\nTI  - %3\r\nUR  - %4\r\nER  - \r\n")
                    .arg(titles[1], dois[1], titles[2], server.url(QStringLiteral("/doi/abs/")) + dois[2])
                    .toUtf8());
        const QString forPandoc = Test::writeFile(
            files + QStringLiteral("/p.bib"),
            QStringLiteral("@article{c, title = {{%1}}, doi = {%2}}\n").arg(titles[3], dois[3]).toUtf8());
        runTool(QStringLiteral("pandoc"),
                {forPandoc, QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("csljson")},
                files + QStringLiteral("/pandoc.json"));
        Test::writeFile(
            files + QStringLiteral("/dois.txt"),
            QStringLiteral("See doi:%1.\nHTTPS://DOI.ORG/%2\n(%3), %4;\n")
                .arg(dois[4], dois[4].toUpper(), dois[5], server.url(QStringLiteral("/doi/full/")) + dois[5])
                .toUtf8());
    }

    void init()
    {
        ResetGlobals();
        Globals().SkipFetchedBefore = 1;
    }

    void referencesBecomeTheHarvestsRows()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        const QString folder = Test::freshFolder(QStringLiteral("下载 pdfs"));
        Test::confirmSaveFolderWhenAsked(folder);
        prompts.answer(PromptAnswer::Yes); // copy what was left
        const QStringList read = {
            files + QStringLiteral("/jabref.bib"), files + QStringLiteral("/endnote.ris"),
            files + QStringLiteral("/pandoc.json"), files + QStringLiteral("/dois.txt")};
        const ReferenceImport result = importAll(w, read);

        QCOMPARE(keys(w), pdfs.mid(0, 6));
        QCOMPARE(result.added, 5);
        QCOMPARE(result.alreadyFetched, 1);
        QCOMPARE(result.alreadyListed, 1); // article 1, in both the .bib and the .ris
        QCOMPARE(result.notPlatform, 1);
        QCOMPARE(result.withoutDoi, 1);
        QCOMPARE(result.unreadable, 0);

        const DownloadItem fetched = w.item(0);
        QCOMPARE(fetched.state(), Finished);
        QCOMPARE(fetched.ProgressText(), QStringLiteral("以前已下载，跳过"));
        for (int row = 1; row < 6; ++row) {
            const DownloadItem it = w.item(row);
            QCOMPARE(it.state(), Waiting);
            QCOMPARE(QDir::cleanPath(it.TargetFolder()), QDir::cleanPath(folder));
            QCOMPARE(it.Extension(), QStringLiteral("pdf"));
        }
        // Named after the title where the reference has one, else after the DOI.
        QCOMPARE(w.item(1).BaseName(), InitialBaseName(titles[1], pdfs[1], false));
        QCOMPARE(w.item(3).BaseName(), InitialBaseName(titles[3], pdfs[3], false));
        QCOMPARE(w.item(4).BaseName(), QString(dois[4]).replace(QLatin1Char('/'), QLatin1Char('_')));

        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.startsWith(
                     QStringLiteral("导入参考文献：加入下载列表 5 条；下载列表中已有 1 条；以前已下载 1 条；"
                                    "不是本平台的文献 1 条；没有 DOI 的文献 1 条。")),
                 qPrintable(summary));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("不是本平台的文献：10.1000/xyz.1  Another Publisher's\n"
                                "没有 DOI（按题名未找到）：A Book Without a DOI\n"));

        // Again: every article is listed; the folder is asked again only for what the book's title
        // may still find.
        prompts.clear();
        Test::confirmSaveFolderWhenAsked(folder);
        const ReferenceImport again = importAll(w, read);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.alreadyListed, 7);
        QCOMPARE(keys(w).size(), 6);
        QCOMPARE(prompts.records().size(), 1); // the summary alone
    }

    // References without a DOI are looked up by their title, one search page each at the run's pace;
    // an entry is taken only when its title is the reference's but for letter case, spaces and
    // punctuation, and only one the account may read in full.
    void titlesAreFoundOnTheSearchPage()
    {
        double now = 1000;
        Clock::setTestSource([&] { return now; });
        const auto realClock = qScopeGuard([] { Clock::setTestSource({}); });
        ScriptedPrompts prompts;
        fFileDownload w;
        const QString folder = Test::freshFolder(QStringLiteral("按题名 titles"));
        Test::confirmSaveFolderWhenAsked(folder);
        prompts.answer(PromptAnswer::Yes); // copy what was left
        Test::control<QComboBox>(&w, "Combo2")->setCurrentText(QStringLiteral("3"));
        const QStringList wanted = {
            QStringLiteral("protein FOLDING intermediates \u2014 observed by NMR."),
            QStringLiteral("\u201c基于深度学习的 蛋白质结构预测\u201d。"),
            QStringLiteral("Mitochondrial dynamic under oxidative stress"),   // nearly article 2's
            QStringLiteral("A survey of soil microbiomes in alpine meadows"), // no full text there
        };
        const QString ris = titlesOnly(QStringLiteral("titles.ris"), wanted);
        const qsizetype before = titlesSearched().size();
        std::optional<ReferenceImport> ended;
        connect(&w, &fFileDownload::referencesImported, this, [&](const ReferenceImport& r) { ended = r; });
        const ReferenceImport started = w.importReferences({ris});
        QCOMPARE(started.titlesToLookUp, 4);
        QVERIFY(w.lookingUpTitles());

        // Each next search page waits for the interval after the last, however often the window's
        // tick looks.
        auto* panel = Test::control<QLabel>(&w, "StatusBar1Panel3");
        auto* tick = w.findChild<QTimer*>(QStringLiteral("Timer1"));
        for (int asked = 0; asked < 4; ++asked) {
            const QString waiting = QStringLiteral("第 %1 条，共 4 条").arg(asked + 1);
            QVERIFY(Test::serveUntil([&] { return panel->text().contains(waiting); }, milliseconds(20'000)));
            QSignalSpy ticks(tick, &QTimer::timeout);
            QVERIFY(Test::serveUntil([&] { return ticks.size() >= 3; }, milliseconds(20'000)));
            QCOMPARE(titlesSearched().size() - before, asked);
            now += 3.5;
            QVERIFY(Test::serveUntil([&] { return titlesSearched().size() - before == asked + 1; },
                                     milliseconds(20'000)));
        }
        QVERIFY(Test::serveUntil([&] { return ended.has_value(); }, milliseconds(20'000)));
        QCOMPARE(titlesSearched().mid(before), wanted);
        // With the session the platform gave: the cookie its pages set goes with the next search.
        QVERIFY(server.requests().constLast().headers.value("cookie").contains(SampleSite::kSessionCookie));

        QCOMPARE(keys(w), (QStringList{pdfs[2], pdfs[4]}));
        QCOMPARE(w.item(0).BaseName(), InitialBaseName(wanted[0], pdfs[2], false));
        QCOMPARE(QDir::cleanPath(w.item(1).TargetFolder()), QDir::cleanPath(folder));
        QCOMPARE(w.item(1).state(), Waiting);
        QCOMPARE(ended->added, 2);
        QCOMPARE(ended->titlesLookedUp, 4);
        QCOMPARE(ended->titlesFound, 2);
        QCOMPARE(ended->withoutDoi, 2);
        QCOMPARE(ended->searchFailures, 0);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("加入下载列表 2 条")), qPrintable(summary));
        QVERIFY2(
            summary.contains(QStringLiteral("没有 DOI 的文献 2 条。\n"
                                            "没有 DOI 的文献按题名在平台的检索页查找了 4 条，找到 2 条。")),
            qPrintable(summary));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("没有 DOI（按题名未找到）：%1\n没有 DOI（按题名未找到）：%2\n")
                     .arg(wanted[2], wanted[3]));
        QCOMPARE(panel->text(), QString());
    }

    // A search page that does not come as one is said, and its reference is not called not found.
    void aFailingSearchPageIsSaid_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("says");
        QTest::newRow("sign-in page") << "sign-in" << QStringLiteral("打开的是登录页");
        QTest::newRow("server error") << "500" << QStringLiteral("服务器回答 HTTP 500");
        QTest::newRow("no server") << "none" << QStringLiteral("没有回应");
    }

    void aFailingSearchPageIsSaid()
    {
        QFETCH(QString, answer);
        QFETCH(QString, says);
        FixtureServer failing;
        QVERIFY(failing.start());
        if (answer == QLatin1String("sign-in")) {
            failing.route(QStringLiteral("/action/doSearch"),
                          Route::html(Test::readFile(kSite + QStringLiteral("/login.html"))));
        } else if (answer == QLatin1String("500")) {
            Route error = Route::html("<html><body>Internal error</body></html>");
            error.status = 500;
            error.reason = "Internal Server Error";
            failing.route(QStringLiteral("/action/doSearch"), error);
        }
        const QString home = answer == QLatin1String("none")
                                 ? QStringLiteral("http://127.0.0.1:%1/").arg(Test::freePort())
                                 : failing.url(QStringLiteral("/"));
        Product::setPublisherHomePage(home);
        const auto sampleSite =
            qScopeGuard([&] { Product::setPublisherHomePage(server.url(SampleSite::homePath())); });

        ScriptedPrompts prompts;
        fFileDownload w;
        Test::confirmSaveFolderWhenAsked(Test::freshFolder(QStringLiteral("failing")));
        prompts.answer(PromptAnswer::Yes);
        const ReferenceImport result = importAll(w, {titlesOnly(QStringLiteral("failing.ris"), {titles[1]})});
        QCOMPARE(w.list()->count(), 0);
        QCOMPARE(result.searchFailures, 1);
        QCOMPARE(result.titlesLookedUp, 0);
        QCOMPARE(result.withoutDoi, 1);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("检索页有 1 次未能打开：") + says), qPrintable(summary));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("没有 DOI（检索页未能打开）：%1\n").arg(titles[1]));
    }

    // "停止下载" stops the lookups; the summary says how far they got and lists the rest.
    void stoppingTheLookupsSaysHowFarTheyGot()
    {
        double now = 1000;
        Clock::setTestSource([&] { return now; });
        const auto realClock = qScopeGuard([] { Clock::setTestSource({}); });
        ScriptedPrompts prompts;
        fFileDownload w;
        Test::confirmSaveFolderWhenAsked(Test::freshFolder(QStringLiteral("stopped")));
        prompts.answer(PromptAnswer::Yes);
        Test::control<QComboBox>(&w, "Combo2")->setCurrentText(QStringLiteral("3"));
        std::optional<ReferenceImport> ended;
        connect(&w, &fFileDownload::referencesImported, this, [&](const ReferenceImport& r) { ended = r; });
        w.importReferences({titlesOnly(QStringLiteral("stopped.ris"), {titles[1], titles[3]})});
        auto* panel = Test::control<QLabel>(&w, "StatusBar1Panel3");
        now += 3.5; // the interval after the window opened
        QVERIFY(Test::serveUntil([&] { return panel->text().contains(QStringLiteral("第 2 条")); },
                                 milliseconds(20'000)));
        Test::control<QPushButton>(&w, "Command31")->click();
        QVERIFY(Test::serveUntil([&] { return ended.has_value(); }, milliseconds(20'000)));
        QVERIFY(!w.lookingUpTitles());
        QVERIFY(ended->lookupStopped);
        QCOMPARE(ended->titlesFound, 1);
        QCOMPARE(keys(w), QStringList{pdfs[1]});
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("按题名查找已停止：2 条中查找到第 1 条。")),
                 qPrintable(summary));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("没有 DOI（未查找）：%1\n").arg(titles[3]));
        // Nothing more is asked once stopped, whatever the time.
        const qsizetype asked = titlesSearched().size();
        now += 60;
        QSignalSpy ticks(w.findChild<QTimer*>(QStringLiteral("Timer1")), &QTimer::timeout);
        QVERIFY(Test::serveUntil([&] { return ticks.size() >= 2; }, milliseconds(20'000)));
        QCOMPARE(titlesSearched().size(), asked);
    }

    // A search page is the outside's: of its entries of the same title only a link to one of the
    // platform's articles becomes a row, and of two such entries the first in the page.
    void onlyThePlatformsArticlesAreTakenFromASearchPage()
    {
        FixtureServer hostile;
        QVERIFY(hostile.start());
        const auto entry = [](const QByteArray& title, const QByteArray& href) {
            return "<li><div class=\"art_title\"><a href=\"" + href + "\">" + title +
                   "</a></div><img src=\"/templates/jsp/images/sfxbutton.gif\"></li>\n";
        };
        hostile.route(
            QStringLiteral("/action/doSearch"),
            Route::html("<html><body><ul id=\"allTabsContainer\">\n" +
                        entry("Found elsewhere", "http://elsewhere.example/doi/full/10.5555/mv.elsewhere") +
                        entry("Found elsewhere", "http://elsewhere.example/doi/abs/10.5555/mv.twice") +
                        entry("A page of the site", "/action/showPreferences") +
                        entry("A page of the site", "/doi/full/10.5555/../../action/logout") +
                        entry("Found twice", "/doi/full/10.5555/mv.first") +
                        entry("Found twice", "/doi/full/10.5555/mv.second") + "</ul></body></html>"));
        Product::setPublisherHomePage(hostile.url(QStringLiteral("/")));
        const auto sampleSite =
            qScopeGuard([&] { Product::setPublisherHomePage(server.url(SampleSite::homePath())); });
        double now = 1000;
        Clock::setTestSource([&] { return now; });
        const auto realClock = qScopeGuard([] { Clock::setTestSource({}); });

        ScriptedPrompts prompts;
        fFileDownload w;
        prompts.answer(PromptAnswer::Yes);
        std::optional<ReferenceImport> ended;
        connect(&w, &fFileDownload::referencesImported, this, [&](const ReferenceImport& r) { ended = r; });
        const QStringList wanted = {QStringLiteral("Found elsewhere"), QStringLiteral("A page of the site"),
                                    QStringLiteral("Found twice")};
        w.importReferences({titlesOnly(QStringLiteral("hostile.ris"), wanted)},
                           Test::freshFolder(QStringLiteral("hostile")));
        QVERIFY(Test::serveUntil(
            [&] {
                now += 1; // the run's interval passes between the lookups
                return ended.has_value();
            },
            milliseconds(60'000)));
        QCOMPARE(keys(w),
                 QStringList{hostile.url(QStringLiteral("/doi/pdf/10.5555/mv.first?needAccess=true"))});
        QCOMPARE(ended->titlesLookedUp, 3);
        QCOMPARE(ended->titlesFound, 1);
        QCOMPARE(ended->added, 1);
        QCOMPARE(ended->withoutDoi, 2);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("没有 DOI（按题名未找到）：%1\n没有 DOI（按题名未找到）：%2\n")
                     .arg(wanted[0], wanted[1]));
    }

    // Closing the window while titles are looked up asks first, as a run of transfers does.
    void closingWhileLookingUpAsks()
    {
        double now = 1000; // the interval after the window opened does not pass: the lookup waits
        Clock::setTestSource([&] { return now; });
        const auto realClock = qScopeGuard([] { Clock::setTestSource({}); });
        ScriptedPrompts prompts;
        fFileDownload w;
        Test::confirmSaveFolderWhenAsked(Test::freshFolder(QStringLiteral("closing")));
        Test::control<QComboBox>(&w, "Combo2")->setCurrentText(QStringLiteral("3"));
        w.importReferences({titlesOnly(QStringLiteral("closing.ris"), {titles[1]})});
        QVERIFY(w.lookingUpTitles());
        QCOMPARE(w.list()->count(), 0);
        prompts.answer(PromptAnswer::No);
        QVERIFY(!w.close());
        QCOMPARE(prompts.messages().value(0),
                 QStringLiteral("正在下载文件或者下载没有完成，要强制关闭窗口吗？"));
        QVERIFY(w.lookingUpTitles());
    }

    void aDroppedFileIsImported()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        w.show();
        const QString folder = Test::freshFolder(QStringLiteral("dropped"));
        Test::confirmSaveFolderWhenAsked(folder);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files + QStringLiteral("/pandoc.json"))});
        QWidget* viewport = w.list()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(Test::serveUntil([&] { return !prompts.records().isEmpty(); }, milliseconds(20'000)));
        QCOMPARE(keys(w), QStringList{pdfs[3]});
        QCOMPARE(QDir::cleanPath(w.item(0).TargetFolder()), QDir::cleanPath(folder));
    }

    void damagedOrMissingFilesSayWhy()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        const QString damaged = Test::writeFile(files + QStringLiteral("/damaged.bib"),
                                                "@article{a,\n title = {x},\n doi = {10.5555/mv.001\n");
        // What a drop may bring besides files: a folder, a pipe and a device (reading either would
        // never end), an empty file.
        const QString folder = Test::freshFolder(QStringLiteral("a folder.bib"));
        const QString pipe = files + QStringLiteral("/pipe.ris");
        QFile::remove(pipe);
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString device = files + QStringLiteral("/zero.bib");
        QFile::remove(device);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
        const QString empty = Test::writeFile(files + QStringLiteral("/empty.json"), "");
        const ReferenceImport result = w.importReferences(
            {damaged, files + QStringLiteral("/missing.ris"), folder, pipe, device, empty});
        QCOMPARE(result.unreadable, 6);
        QCOMPARE(w.list()->count(), 0);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("damaged.bib：BibTeX 文件已损坏：第 3 行")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("missing.ris：文件不存在。")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("a folder.bib：这是一个文件夹")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("pipe.ris：这不是普通文件")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("zero.bib：这不是普通文件")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("empty.json：文件是空的。")), qPrintable(summary));
        QCOMPARE(prompts.records().value(0).icon, PromptIcon::Exclamation);
    }

    // Many files dropped at once that cannot be read: the summary names a few and counts the rest.
    void manyUnreadableFilesAreCounted()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        QStringList missing;
        for (int i = 0; i < 500; ++i)
            missing.append(files + QStringLiteral("/missing-%1.bib").arg(i));
        QCOMPARE(w.importReferences(missing).unreadable, 500);
        const QString summary = prompts.messages().value(0);
        QVERIFY2(summary.contains(QStringLiteral("missing-0.bib")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("missing-499.bib")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("……另有 492 个文件")), qPrintable(summary));

        // A title of 2,000 letters is cut in the box, whole in what is copied.
        prompts.clear();
        prompts.answer(PromptAnswer::Yes);
        const QString title = QString(2000, QLatin1Char('t'));
        const QString longTitle = Test::writeFile(files + QStringLiteral("/long.bib"),
                                                  "@article{a, title = {" + title.toUtf8() + "}}\n");
        // (Its title is looked up first, and not found: the summary comes at the end of that.)
        QCOMPARE(importAll(w, {longTitle}, Test::freshFolder(QStringLiteral("long title"))).withoutDoi, 1);
        const QString box = prompts.messages().value(0);
        QVERIFY2(!box.contains(title.left(200)), qPrintable(box.left(400)));
        QVERIFY2(box.contains(QStringLiteral("tt…")), qPrintable(box.left(400)));
        QVERIFY(QGuiApplication::clipboard()->text().contains(title));
    }

    void theMenuEntryAsksForAFile()
    {
        ScriptedPrompts prompts;
        fFileDownload w;
        auto* entry = w.findChild<QAction*>(QStringLiteral("menu导入参考文献"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("导入参考文献..."));
        entry->trigger(); // the file dialog is cancelled: nothing happens
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.records()[0].kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(w.list()->count(), 0);
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::ReferenceImportTest)
#include "tst_referenceimport.moc"
