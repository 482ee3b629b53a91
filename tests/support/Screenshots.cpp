// Makes the pictures the README shows, from the program itself on the sample site: the start window,
// the search window taking every result page, the login panel after a login, the download window
// after a run, the library searched by the PDFs' text, the cache viewer. Run by scripts/screenshots.sh on an
// X display of its own with a window manager, so that each picture has the window's frame; not a test.
//
//   LUNOVEX_SCREENSHOTS      the folder the pictures go to
//   LUNOVEX_SCREENSHOT_SIZE  "800x600" and the like: every window takes the screen's free area, as a
//                            look at a small screen wants; unset, each has the size of its picture
// In English (LUNOVEX_TEST_LANGUAGE=en) each picture's name ends in "-en".

#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fCover.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "library/LibraryModel.h"
#include "library/fLibrary.h"
#include "store/LibraryStore.h"
#include "support/FixtureServer.h"
#include "support/PageWait.h"
#include "support/RunFlow.h"
#include "support/SampleSite.h"
#include "support/SaveFolderAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "tools/fIEcache.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "widgets/ReportList.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

using namespace Lunovex;
using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::SampleSite;
using Lunovex::Test::waitForPage;

namespace {

const QString kSite = QStringLiteral(LUNOVEX_FIXTURES "/sample-site");

bool english()
{
    return qgetenv("LUNOVEX_TEST_LANGUAGE") == "en";
}

// The size a window is shown at: its picture's, or the screen's free area.
void place(QWidget* window, const QSize& pictureSize)
{
    if (!qEnvironmentVariableIsEmpty("LUNOVEX_SCREENSHOT_SIZE"))
        window->showMaximized();
    else {
        window->resize(pictureSize);
        window->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Test::serveUntil([] { return false; }, milliseconds(700)); // laid out, painted, framed
}

// The window as the screen shows it, its frame included.
void shoot(QWidget* window, const QString& name)
{
    window->raise();
    window->activateWindow();
    Test::serveUntil([] { return false; }, milliseconds(500));
    const QRect frame = window->frameGeometry();
    const QPixmap picture =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString folder = qEnvironmentVariable("LUNOVEX_SCREENSHOTS");
    const QString path = QDir(folder).filePath(name + (english() ? QStringLiteral("-en") : QString()) +
                                               QStringLiteral(".png"));
    QVERIFY2(!picture.isNull() && picture.save(path), qPrintable(path));
    qInfo().noquote() << "wrote" << path;
}

} // namespace

class Screenshots : public QObject
{
    Q_OBJECT

    FixtureServer server;
    // The program's messages (a newer version, the end of a run) are answered without a box.
    Test::ScriptedPrompts prompts;

private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        QVERIFY(!qEnvironmentVariableIsEmpty("LUNOVEX_SCREENSHOTS"));
        QVERIFY(server.start());
        QVERIFY(SampleSite::install(server, kSite));
        Product::setPublisherHomePage(server.url(SampleSite::homePath()));
        // The sample site stands in for the maker's site too: the start window shows a newer version.
        qputenv("LUNOVEX_MAKER_SITE", server.url(QStringLiteral("/")).toUtf8());
        Timing::current().pageSettle = milliseconds(100);
        // The library of fetched articles, as a person's program keeps it.
        LibraryStore::setEnabled(true);
    }

    void startWindow()
    {
        auto* cover = new fCover;
        cover->Form_Load();
        place(cover, cover->size());
        Test::serveUntil([cover] { return control<QLabel>(cover, "Label3")->isVisible(); },
                         milliseconds(10'000));
        shoot(cover, QStringLiteral("start-window"));
        cover->hide();
    }

    // The whole road: every result page into the harvest list, handed to the download list, a login,
    // the run; the cache the browser kept meanwhile.
    void theRoad()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("2"));
        const QString folder = Test::freshFolder(QStringLiteral("Papers"));
        Test::confirmSaveFolderWhenAsked(folder);

        auto* search = new fWebSearch;
        place(search, QSize(1100, 800));
        Browser* browser = search->browser();
        QVERIFY(waitForPage(browser, server.url(SampleSite::homePath())));
        Test::awaited(
            browser->runScript(QStringLiteral("document.getElementsByTagName('button')[0].click()")));
        QVERIFY(waitForPage(browser, server.url(QStringLiteral("/action/doSearch?q=cells"))));
        // Taken while it waits out the pause before the last page.
        control<QComboBox>(search, "Combo2")->setCurrentText(QStringLiteral("3"));
        control<QPushButton>(search, "Command4")->click();
        auto* said = control<QLabel>(search, "StatusBar1Panel2");
        QString pause = QRegularExpression::escape(
            QCoreApplication::translate("Lunovex::fWebSearch", "%1秒后读取下一页"));
        const QRegularExpression pausing(pause.replace(QStringLiteral("\\%1"), QStringLiteral("\\d+")));
        const int firstPage = int(SampleSite::fullTextArticles().size()) / 3;
        QVERIFY(Test::serveUntil(
            [&] {
                return search->harvestList()->count() > firstPage && pausing.match(said->text()).hasMatch();
            },
            milliseconds(60'000)));
        shoot(search, QStringLiteral("search-window"));
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));

        control<QPushButton>(search, "Command2")->click();
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        shoot(search, QStringLiteral("search-window-handed-over"));
        auto* downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        QVERIFY(downloads);
        place(downloads, QSize(1000, 660));

        control<QPushButton>(downloads, "Command1")->click();
        control<QLineEdit>(downloads, "Text1")->setText(server.url(SampleSite::accountLoginPath()));
        control<QLineEdit>(downloads, "Text2")->setText(QStringLiteral("demo"));
        control<QLineEdit>(downloads, "Text3")->setText(QStringLiteral("demo"));
        auto* test = control<QPushButton>(downloads, "Command5");
        test->click();
        QVERIFY(Test::serveUntil([&] { return test->isEnabled(); }, milliseconds(60'000)));
        shoot(downloads, QStringLiteral("login-panel"));
        control<QPushButton>(downloads, "Command3")->click();

        control<QPushButton>(downloads, "Command4")->click();
        // The run has ended once the scheduler has stopped too.
        auto* scheduler = control<QTimer>(downloads, "Timer_Down");
        QVERIFY(Test::serveUntil(
            [&] {
                return downloads->检测是否下载列表完毕() && !downloads->DownloadBusy() &&
                       !scheduler->isActive();
            },
            milliseconds(120'000)));
        // The row that brought the sign-in page selected: why it failed shows in the status bar.
        ReportList* rows = downloads->list();
        for (int row = 0; row < rows->count(); ++row)
            if (downloads->item(row).state() == Failed) {
                rows->setCurrentRow(row);
                rows->setSelected(row, true);
            }
        shoot(downloads, QStringLiteral("download-window"));

        // The library of what came, searched by the words of the PDFs' text.
        auto* library = new fLibrary;
        place(library, QSize(900, 560));
        QVERIFY(Test::serveUntil([&] { return !library->loading(); }, milliseconds(30'000)));
        control<QLineEdit>(library, "Text1")->setText(QStringLiteral("sample site"));
        QVERIFY(Test::serveUntil([&] { return library->model()->hasTextHits() && !library->searching(); },
                                 milliseconds(60'000)));
        shoot(library, QStringLiteral("library-window"));
        library->close();

        auto* viewer = new fIEcache(search);
        viewer->setModal(false);
        place(viewer, QSize(900, 600));
        control<QPushButton>(viewer, "Command1")->click();
        QVERIFY(Test::serveUntil([&] { return !viewer->busy(); }, milliseconds(60'000)));
        shoot(viewer, QStringLiteral("cache-viewer"));
        viewer->close();

        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        search->close();
    }
};

LUNOVEX_TEST_MAIN(Screenshots)
#include "Screenshots.moc"
