// The whole road on the sample publisher site, in the real embedded browser: search, take every
// result page into the harvest list, hand it to the download list, download with method one.

#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fSeleFileSavePath.h"
#include "download/fFileDownload.h"
#include "harvest/HarvestColumns.h"
#include "harvest/fWebSearch.h"
#include "store/LibraryStore.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/RunFlow.h"
#include "support/SampleSite.h"
#include "support/SaveFolderAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "util/Doi.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QXmlStreamReader>

using namespace Lunovex;
using Lunovex::Test::confirmSaveFolderWhenAsked;
using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::ReceivedRequest;
using Lunovex::Test::SampleSite;
using Lunovex::Test::ScriptedPrompts;
using Lunovex::Test::waitForPage;

namespace {

const QString kSite = QStringLiteral(LUNOVEX_FIXTURES "/sample-site");

// The title and DOI of every record bibutils reads from a file (ris2xml or bib2xml), titles whole.
QList<QPair<QString, QString>> readWithBibutils(const QString& tool, const QString& file)
{
    QProcess process;
    process.start(tool, {QStringLiteral("-nt"), file});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
    QList<QPair<QString, QString>> records;
    QXmlStreamReader xml(process.readAllStandardOutput());
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        ++depth;
        if (xml.name() == QLatin1String("mods")) records.append(QPair<QString, QString>());
        // The article's own title lies two levels below its record; its host journal's lies deeper.
        else if (xml.name() == QLatin1String("title") && depth == 4 && !records.isEmpty()) {
            records.last().first = xml.readElementText();
            --depth;
        } else if (xml.name() == QLatin1String("identifier") &&
                   xml.attributes().value(QLatin1String("type")) == QLatin1String("doi") &&
                   !records.isEmpty()) {
            records.last().second = xml.readElementText();
            --depth;
        }
    }
    return records;
}

} // namespace

class SampleSiteTest : public QObject
{
    Q_OBJECT

    FixtureServer server;

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(SampleSite::install(server, kSite));
        Product::setPublisherHomePage(server.url(SampleSite::homePath()));
        Timing& t = Timing::current();
        t.pageSettle = milliseconds(100);
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.loginWaitShort = milliseconds(200);
    }

    void searchHarvestAnalyseDownload()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        const QString saveFolder = Test::freshFolder(QStringLiteral("papers"));
        ScriptedPrompts prompts;

        // The first opening shows the publisher's home page; a search leads to the first result page.
        auto* w = new fWebSearch;
        w->show();
        Browser* browser = w->browser();
        QVERIFY(waitForPage(browser, server.url(SampleSite::homePath())));
        QVERIFY(control<QCheckBox>(w, "Check2")->isChecked());
        Test::awaited(
            browser->runScript(QStringLiteral("document.getElementsByTagName('button')[0].click()")));
        QVERIFY(waitForPage(browser, server.url(QStringLiteral("/action/doSearch?q=cells"))));

        // Every page, with no pause between them; the page cannot be used while the run goes on.
        control<QComboBox>(w, "Combo2")->setCurrentIndex(0);
        auto* harvest = control<QPushButton>(w, "Command4");
        QStringList seenWhileRunning;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            seenWhileRunning << harvest->text() + (control<QWidget>(w, "PicPanWeb")->isEnabled() ? "+" : "-");
        });
        watch.start(50);
        confirmSaveFolderWhenAsked(saveFolder);
        harvest->click();
        QVERIFY(Test::serveUntil([&] { return !w->flowsRunning(); }, milliseconds(60'000)));
        watch.stop();
        QVERIFY(seenWhileRunning.contains(QStringLiteral("停止加入全部-")));
        QCOMPARE(harvest->text(), QStringLiteral("加入全部到列表"));
        QVERIFY(w->HarvestStopped);
        QVERIFY(control<QWidget>(w, "PicPanWeb")->isEnabled());
        QVERIFY(browser->locationUrl().endsWith(SampleSite::resultsPath(3)));
        for (int page = 2; page <= 3; ++page)
            QCOMPARE(server.requestsFor(SampleSite::resultsPath(page)).size(), 1);

        // Exactly the full-text articles, once each, in page order, with the folder chosen.
        const QList<SampleSite::Article> articles = SampleSite::fullTextArticles();
        ReportList* list = w->harvestList();
        QCOMPARE(list->count(), articles.size());
        for (int i = 0; i < articles.size(); ++i) {
            QCOMPARE(list->text(i), articles[i].title);
            QCOMPARE(list->key(i), server.url(articles[i].pdfPath));
            QCOMPARE(list->cell(i, HarvestSaveFolder), saveFolder + QLatin1Char('/'));
        }

        // "分析下载" with nothing selected hands every entry over.
        control<QPushButton>(w, "Command2")->click();
        QVERIFY(Test::serveUntil([&] { return !w->flowsRunning(); }, milliseconds(60'000)));
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->cell(i, HarvestStatus), QStringLiteral("分析完成"));
        auto* downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        QVERIFY(downloads && downloads->isVisible());
        QCOMPARE(downloads->list()->count(), articles.size());

        // The full texts need a login: the panel logs in with the demo account.
        control<QPushButton>(downloads, "Command1")->click();
        control<QLineEdit>(downloads, "Text1")->setText(server.url(SampleSite::accountLoginPath()));
        control<QLineEdit>(downloads, "Text2")->setText(QStringLiteral("demo"));
        control<QLineEdit>(downloads, "Text3")->setText(QStringLiteral("demo"));
        control<QPushButton>(downloads, "Command5")->click();
        QVERIFY(Test::serveUntil([&] { return control<QPushButton>(downloads, "Command5")->isEnabled(); },
                                 milliseconds(60'000)));
        // Sent by POST, as the platform's form asks: the account is in no address.
        const QList<ReceivedRequest> logins = server.requestsFor(QStringLiteral("/action/doLogin"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().method, QByteArray("POST"));
        QCOMPARE(logins.first().body, QByteArray("username=demo&password=demo"));
        QCOMPARE(logins.first().path, QByteArray("/action/doLogin"));
        control<QPushButton>(downloads, "Command3")->click();

        control<QComboBox>(downloads, "Combo2")->setCurrentText(QStringLiteral("0"));
        control<QPushButton>(downloads, "Command4")->click();
        QVERIFY(Test::serveUntil(
            [&] {
                // Every row finished, but the sign-in answer's, which is no article.
                for (int i = 0; i < downloads->list()->count(); ++i) {
                    const DownloadItem it = downloads->item(i);
                    const bool signIn = 选择url(it.AddressList()) == server.url(SampleSite::signInPdfPath());
                    if (it.state() != (signIn ? Failed : Finished)) return false;
                }
                return !downloads->DownloadBusy();
            },
            milliseconds(60'000)));

        // Named after the titles (what a file name cannot hold left out); the sign-in answer leaves
        // nothing.
        QStringList expected;
        QHash<QString, QByteArray> bodies;
        for (const SampleSite::Article& a : articles) {
            if (a.pdfPath == SampleSite::signInPdfPath()) continue;
            QString name = a.title;
            name.remove(QLatin1Char(':'));
            expected << name + QStringLiteral(".pdf");
            bodies.insert(expected.last(), SampleSite::pdfBody(kSite, a.pdfPath));
        }
        QCOMPARE(expected.filter(QStringLiteral("Coastal erosion models")).size(), 1);
        QStringList onDisk = QDir(saveFolder).entryList(QDir::Files);
        onDisk.sort();
        expected.sort();
        QCOMPARE(onDisk, expected);
        for (const QString& name : expected)
            QCOMPARE(Test::readFile(saveFolder + QLatin1Char('/') + name), bodies.value(name));

        // The transfers went with the session the browser was given and the login's.
        for (const SampleSite::Article& a : articles) {
            const auto requests = server.requestsFor(a.pdfPath.section(QLatin1Char('?'), 0, 0));
            QVERIFY(!requests.isEmpty());
            for (const auto& r : requests)
                QVERIFY2(r.headers.value("cookie").contains(SampleSite::kSessionCookie) &&
                             r.headers.value("cookie").contains(SampleSite::kLoginCookie),
                         r.path.constData());
        }

        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        w->close();
    }

    // With the library kept, an article fetched once is not fetched again into another folder as
    // long as its file is where it went; the list then goes to a reference manager.
    void fetchedArticlesAreNotFetchedAgain()
    {
        LibraryStore::setEnabled(true);
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        ScriptedPrompts prompts;
        const QList<SampleSite::Article> articles = SampleSite::fullTextArticles();
        const auto pdfRequests = [&] {
            int count = 0;
            for (const SampleSite::Article& a : articles)
                if (a.pdfPath != SampleSite::signInPdfPath())
                    count += int(server.requestsFor(a.pdfPath.section(QLatin1Char('?'), 0, 0)).size());
            return count;
        };

        const QString first = Test::freshFolder(QStringLiteral("first run"));
        Run firstRun = harvestAndDownload(first);
        const QStringList firstFiles = QDir(first).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(firstFiles.size(), articles.size() - 1);

        // Each article whose PDF does not say who wrote it and when has its page asked once, after
        // its PDF, and the library takes from it what the PDF does not say.
        QHash<int, SampleSite::ArticlePage> pages;
        for (const SampleSite::ArticlePage& page : SampleSite::articlePages())
            pages.insert(page.number, page);
        const auto numberOf = [](const SampleSite::Article& a) {
            return a.pdfPath.section(QLatin1Char('.'), -1).left(3).toInt();
        };
        QStringList pagesAsked;
        for (const SampleSite::Article& a : articles)
            if (a.pdfPath != SampleSite::signInPdfPath() &&
                pages.value(numberOf(a)).pdf != SampleSite::PdfSays::AuthorsAndYear)
                pagesAsked << SampleSite::articlePath(numberOf(a));
        const auto pageRequests = [&] {
            QStringList asked;
            for (const ReceivedRequest& r : server.requests())
                if (r.path.startsWith("/doi/full/") || r.path.startsWith("/doi/abs/"))
                    asked << QString::fromUtf8(r.path);
            return asked;
        };
        QVERIFY(Test::serveUntil([&] { return pageRequests().size() >= pagesAsked.size(); },
                                 milliseconds(60'000)));
        QStringList askedSorted = pageRequests();
        askedSorted.sort();
        // The article linked by its abstract is asked there.
        pagesAsked.replaceInStrings(QStringLiteral("/doi/full/10.5555/mv.021"),
                                    QStringLiteral("/doi/abs/10.5555/mv.021"));
        pagesAsked.sort();
        QCOMPARE(askedSorted, pagesAsked);
        for (const ReceivedRequest& r : server.requests()) {
            if (!r.path.startsWith("/doi/full/") && !r.path.startsWith("/doi/abs/")) continue;
            QVERIFY2(r.headers.value("cookie").contains(SampleSite::kSessionCookie), r.path.constData());
        }
        ReportList* firstList = firstRun.downloads->list();
        const auto recordsRead = [&] {
            for (int i = 0; i < firstList->count(); ++i) {
                const DownloadItem it = firstRun.downloads->item(i);
                const auto record = firstRun.downloads->fetchedRecord(it);
                const bool saysNothing =
                    pages.value(DoiFromAddress(it.ArticleAddress()).right(3).toInt()).tags ==
                    SampleSite::Tags::None;
                if (it.state() == Finished && (!record || (record->article.year == 0 && !saysNothing)))
                    return false;
            }
            return true;
        };
        QVERIFY(Test::serveUntil(recordsRead, milliseconds(30'000)));
        for (int i = 0; i < firstList->count(); ++i) {
            const DownloadItem it = firstRun.downloads->item(i);
            if (it.state() != Finished) continue;
            const SampleSite::ArticlePage page =
                pages.value(DoiFromAddress(it.ArticleAddress()).right(3).toInt());
            const ArticleMetadata article = firstRun.downloads->fetchedRecord(it)->article;
            QCOMPARE(article.authors, page.authors);
            const bool pdfSays = page.pdf != SampleSite::PdfSays::Nothing;
            const int year = page.pdf == SampleSite::PdfSays::AuthorsAndYear ? page.year - 1 : page.year;
            QCOMPARE(article.year, page.tags == SampleSite::Tags::None ? 0 : year);
            if (page.tags != SampleSite::Tags::None)
                QCOMPARE(article.journal, pdfSays ? QStringLiteral("M&V J. Res.")
                                                  : QStringLiteral("Marlow & Vance Journal of Research"));
        }
        closeAll(firstRun, prompts);

        // A second harvest into another folder fetches no PDF: each row names the file it has.
        const int before = pdfRequests();
        const qsizetype pagesBefore = pageRequests().size();
        const QString second = Test::freshFolder(QStringLiteral("second run"));
        Run run = harvestAndDownload(second);
        QCOMPARE(pdfRequests(), before);
        QCOMPARE(pageRequests().size(), pagesBefore);
        QCOMPARE(QDir(second).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
        ReportList* list = run.downloads->list();
        int skipped = 0;
        for (int i = 0; i < list->count(); ++i) {
            const DownloadItem it = run.downloads->item(i);
            if (选择url(it.AddressList()) == server.url(SampleSite::signInPdfPath())) continue;
            QCOMPARE(it.state(), Finished);
            QCOMPARE(it.ProgressText(), QStringLiteral("以前已下载，跳过"));
            QCOMPARE(QDir::cleanPath(it.TargetFolder()), first);
            ++skipped;
        }
        QCOMPARE(skipped, articles.size() - 1);
        // A click on a row shows the file it has.
        list->scrollToTop();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        const QString shown = control<QLabel>(run.downloads, "StatusBar1Panel2")->text();
        QCOMPARE(QFileInfo(shown).absolutePath(), first);
        QVERIFY(QFileInfo(shown).isFile());
        closeAll(run, prompts);

        // A file deleted since is fetched again, and only that one.
        QVERIFY(QFile::remove(first + QLatin1Char('/') + firstFiles.first()));
        const QString third = Test::freshFolder(QStringLiteral("third run"));
        run = harvestAndDownload(third);
        QCOMPARE(pdfRequests(), before + 1);
        QCOMPARE(QDir(third).entryList({QStringLiteral("*.pdf")}, QDir::Files),
                 QStringList{firstFiles.first()});

        // The article fetched again has its page read and its record written again before the
        // exports, which take what the library wrote.
        QVERIFY(Test::serveUntil(
            [&] {
                if (run.downloads->readingArticlePages()) return false;
                for (int i = 0; i < run.downloads->list()->count(); ++i) {
                    const DownloadItem it = run.downloads->item(i);
                    const auto record = run.downloads->fetchedRecord(it);
                    if (it.state() == Finished && (!record || record->sha256.isEmpty())) return false;
                }
                return true;
            },
            milliseconds(30'000)));

        // The list to a reference manager: every article, its title as harvested and its DOI.
        const QString ris = third + QStringLiteral("/papers.ris");
        const QString bib = third + QStringLiteral("/papers.bib");
        // Each export gathers what the articles' PDFs say before it asks where to write: the next is
        // asked for once the file of the one before has been written, as a person would.
        prompts.answerText(ris);
        run.downloads->findChild<QAction*>(QStringLiteral("menu导出RIS"))->trigger();
        QVERIFY(Test::serveUntil([&] { return QFileInfo::exists(ris); }, milliseconds(60'000)));
        prompts.answerText(bib);
        run.downloads->findChild<QAction*>(QStringLiteral("menu导出BibTeX"))->trigger();
        QVERIFY(Test::serveUntil([&] { return QFileInfo::exists(bib); }, milliseconds(60'000)));
        QList<QPair<QString, QString>> expected;
        for (const SampleSite::Article& a : articles)
            if (a.pdfPath != SampleSite::signInPdfPath())
                expected.append(
                    {a.title,
                     a.pdfPath.section(QLatin1Char('?'), 0, 0).section(QStringLiteral("/doi/pdf/"), 1)});
        QCOMPARE(readWithBibutils(QStringLiteral("ris2xml"), ris), expected);
        QCOMPARE(readWithBibutils(QStringLiteral("bib2xml"), bib), expected);

        // With what the pages said: pandoc's citeproc formats every article as CSL-JSON with its
        // authors and year, and pybtex's unsrt style every BibTeX entry (an @article needs them).
        const QString json = third + QStringLiteral("/papers.json");
        prompts.answerText(json);
        run.downloads->findChild<QAction*>(QStringLiteral("menu导出CSLJSON"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(json), 20'000);
        const QString document =
            Test::writeFile(third + QStringLiteral("/cite.md"), "---\nnocite: |\n  @*\n---\n");
        QProcess pandoc;
        pandoc.start(QStringLiteral("pandoc"),
                     {QStringLiteral("--citeproc"), QStringLiteral("--bibliography"), json,
                      QStringLiteral("-t"), QStringLiteral("plain"), QStringLiteral("--wrap=none"),
                      document});
        QVERIFY(pandoc.waitForFinished(60'000) && pandoc.exitCode() == 0);
        const QStringList formatted =
            QString::fromUtf8(pandoc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(formatted.size(), expected.size());
        QProcess pybtex;
        pybtex.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys\n"
                                     "from pybtex.database import parse_file\n"
                                     "from pybtex.style.formatting.unsrt import Style\n"
                                     "from pybtex.backends.plaintext import Backend\n"
                                     "entries = parse_file(sys.argv[1], bib_format='bibtex').entries\n"
                                     "for e in Style().format_entries(entries.values()):\n"
                                     "    print(e.text.render(Backend()))\n"),
                      bib});
        QVERIFY(pybtex.waitForFinished(60'000) && pybtex.exitCode() == 0);
        const QStringList byPybtex =
            QString::fromUtf8(pybtex.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(byPybtex.size(), expected.size());
        const QString bibText = QString::fromUtf8(Test::readFile(bib));
        int withAuthors = 0;
        for (const SampleSite::ArticlePage& page : SampleSite::articlePages()) {
            if (page.authors.isEmpty() || !fullTextNumbers().contains(page.number) || page.number == 29)
                continue;
            ++withAuthors;
            const QString family = page.authors.first().section(QLatin1Char(','), 0, 0);
            const int year = page.pdf == SampleSite::PdfSays::AuthorsAndYear ? page.year - 1 : page.year;
            const auto inOne = [&](const QStringList& references) {
                return std::count_if(references.cbegin(), references.cend(), [&](const QString& r) {
                    return r.contains(family) && r.contains(QString::number(year));
                });
            };
            QVERIFY2(inOne(formatted) >= 1, qPrintable(family + formatted.join(QLatin1Char('\n'))));
            QVERIFY2(inOne(byPybtex) >= 1, qPrintable(family + byPybtex.join(QLatin1Char('\n'))));
        }
        QCOMPARE(bibText.count(QStringLiteral("@article{")), withAuthors);
        closeAll(run, prompts);
        LibraryStore::setEnabled(false);
    }

private:
    // The numbers of the articles the harvest finds with full text.
    static QList<int> fullTextNumbers()
    {
        QList<int> numbers;
        for (const SampleSite::Article& a : SampleSite::fullTextArticles())
            numbers << a.pdfPath.section(QLatin1Char('.'), -1).left(3).toInt();
        return numbers;
    }

    struct Run
    {
        fWebSearch* search = nullptr;
        fFileDownload* downloads = nullptr;
    };

    // Searches, takes every result page into the harvest list for folder, hands it over, logs in and
    // downloads with method one until every row has ended.
    Run harvestAndDownload(const QString& folder)
    {
        Run run;
        run.search = new fWebSearch;
        run.search->show();
        // The window opens the page it showed last; the search starts from the home page.
        Browser* browser = run.search->browser();
        browser->navigate(server.url(SampleSite::homePath()));
        if (!waitForPage(browser, server.url(SampleSite::homePath()))) qWarning("no home page");
        Test::awaited(
            browser->runScript(QStringLiteral("document.getElementsByTagName('button')[0].click()")));
        if (!waitForPage(browser, server.url(QStringLiteral("/action/doSearch?q=cells"))))
            qWarning("no results");
        control<QComboBox>(run.search, "Combo2")->setCurrentIndex(0);
        confirmSaveFolderWhenAsked(folder);
        control<QPushButton>(run.search, "Command4")->click();
        Test::serveUntil([&] { return !run.search->flowsRunning(); }, milliseconds(60'000));
        control<QPushButton>(run.search, "Command2")->click();
        Test::serveUntil([&] { return !run.search->flowsRunning(); }, milliseconds(60'000));
        run.downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        if (!run.downloads) {
            qWarning("no download window");
            return run;
        }
        control<QPushButton>(run.downloads, "Command1")->click();
        control<QLineEdit>(run.downloads, "Text1")->setText(server.url(SampleSite::accountLoginPath()));
        control<QLineEdit>(run.downloads, "Text2")->setText(QStringLiteral("demo"));
        control<QLineEdit>(run.downloads, "Text3")->setText(QStringLiteral("demo"));
        control<QPushButton>(run.downloads, "Command5")->click();
        Test::serveUntil([&] { return control<QPushButton>(run.downloads, "Command5")->isEnabled(); },
                         milliseconds(60'000));
        control<QPushButton>(run.downloads, "Command3")->click();
        control<QComboBox>(run.downloads, "Combo2")->setCurrentText(QStringLiteral("0"));
        control<QPushButton>(run.downloads, "Command4")->click();
        // Until the run has ended: every row done and the scheduler stopped.
        Test::serveUntil(
            [&] {
                return run.downloads->检测是否下载列表完毕() && !run.downloads->DownloadBusy() &&
                       !control<QTimer>(run.downloads, "Timer_Down")->isActive();
            },
            milliseconds(60'000));
        return run;
    }

    static void closeAll(const Run& run, ScriptedPrompts& prompts)
    {
        Q_UNUSED(prompts) // a run that has ended closes without a question
        if (run.downloads) run.downloads->close();
        if (run.search) run.search->close();
        Test::serveUntil([] { return !FindForm(QStringLiteral("fFileDownload")); }, milliseconds(30'000));
    }
};

LUNOVEX_TEST_MAIN(SampleSiteTest)
#include "tst_samplesite.moc"
