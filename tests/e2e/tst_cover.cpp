/*
 * Drives the start window through its loading sequence, its stored settings, its hand-off to the
 * search and download windows, and the two ways the program ends. init resets the globals before
 * each slot. WhenHidden runs its callback at the moment the loading note is hidden. This lets
 * startUpSequence check the search button's state at that instant, however late serveUntil's
 * polling notices the hide. The last two slots end the application's event loops, so they depend
 * on running after the others.
 */
#include "app/EmulationLevel.h"
#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fCover.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "util/Product.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

using namespace Lunovex;
using Lunovex::Test::control;

namespace {

// Runs seen() at the moment its object is hidden: what stands then, however late a look would come.
class WhenHidden : public QObject
{
public:
    WhenHidden(QObject* watched, std::function<void()> seen) : seen_(std::move(seen))
    {
        // The filter is installed here and never removed by hand; Qt drops it when this object is
        // destroyed, so it must not outlive the watched label's use.
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) seen_();
        // Returning false passes the Hide event on to the label, so the filter only observes.
        return false;
    }

private:
    std::function<void()> seen_;
};

} // namespace

class CoverTest : public QObject
{
    Q_OBJECT

private slots:
    // Each slot starts from reset globals, so a save folder or size limit loaded by one slot
    // cannot leak into the next.
    void init() { ResetGlobals(); }

    void startUpSequence()
    {
        fCover cover;
        auto* search = control<QPushButton>(&cover, "Command1");
        QVERIFY(!search->isEnabled());
        std::optional<bool> enabledAsTheNoteWent;
        WhenHidden noteGoes(control<QLabel>(&cover, "Label5"), [&] {
            // value_or keeps the first value recorded, so a second Hide event cannot overwrite
            // what was seen the first time.
            enabledAsTheNoteWent = enabledAsTheNoteWent.value_or(search->isEnabled());
        });
        cover.Form_Load();
        QVERIFY(cover.isVisible());
        QVERIFY(
            !control<QLabel>(&cover, "Label5")->isHidden()); // the loading note, while the window is drawn
        // The note is hidden only once the event loop has run the start-up sequence, so the loop
        // is served for up to 20 seconds.
        QVERIFY(Test::serveUntil([&] { return control<QLabel>(&cover, "Label5")->isHidden(); },
                                 milliseconds(20'000)));
        // An empty optional would mean the note was never hidden under the filter. Comparing with
        // false checks both that the hide was seen and that the button was still disabled at that
        // moment.
        QCOMPARE(enabledAsTheNoteWent, std::optional<bool>(false)); // not before the timer

        QCOMPARE(cover.windowTitle(), QStringLiteral("Marlow & Vance 文献下载器"));
        QCOMPARE(control<QLabel>(&cover, "Label2")->text(), QStringLiteral("版本:") + Product::version());
        QVERIFY(QRegularExpression(QStringLiteral("^版本:\\d+\\.\\d+\\.\\d+$"))
                    .match(control<QLabel>(&cover, "Label2")->text())
                    .hasMatch());
        QVERIFY(control<QLabel>(&cover, "Label5")->isHidden());
        QCOMPARE(control<QLabel>(&cover, "Label5")->text(), QStringLiteral("正在加载组件，请稍候..."));
        QVERIFY(control<QLabel>(&cover, "Label3")->isHidden());
        QCOMPARE(control<QLabel>(&cover, "Label3")->text(), QStringLiteral("最新版本："));
        QCOMPARE(control<QLabel>(&cover, "Label4")->text(),
                 QStringLiteral("(该软件仅用于科研人员辅助少量下载；请不要恶意下载和大量下载！)"));
        QCOMPARE(control<QPushButton>(&cover, "Command3")->text(), QStringLiteral("退出软件"));
        QCOMPARE(search->text(), QStringLiteral("资料检索下载"));
        QVERIFY(!control<QLabel>(&cover, "Image1")->pixmap().isNull());
        QVERIFY(!control<QLabel>(&cover, "Label1")->text().isEmpty());
        auto* timer = control<QTimer>(&cover, "Timer1");
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 100);

        // First start without settings.
        QCOMPARE(Globals().SaveFolder, QDir::homePath() + QStringLiteral("/12345"));
        QCOMPARE(Globals().MaxFileSizeMB, 10.0);

        // The single-shot timer enables the button. Once it has fired it stays inactive.
        QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), 20'000);
        QVERIFY(!timer->isActive());
    }

    void storedValuesAreLoaded()
    {
        SaveSetting(Setting::SaveFolder(), QStringLiteral("/data/papers/"));
        // "abc" cannot convert to a number, so the size limit keeps its default of 10.
        SaveSetting(Setting::MaxFileSize(), QStringLiteral("abc"));
        {
            // The inner block destroys the first start window before the second one is made.
            fCover cover;
            cover.Form_Load();
            QVERIFY(Test::serveUntil([&] { return control<QLabel>(&cover, "Label5")->isHidden(); },
                                     milliseconds(20'000)));
            QCOMPARE(Globals().SaveFolder, QStringLiteral("/data/papers/")); // unchanged, not checked
            QCOMPARE(Globals().MaxFileSizeMB, 10.0);                         // did not convert
        }
        SaveSetting(Setting::MaxFileSize(), QStringLiteral("25"));
        fCover again;
        again.Form_Load();
        QVERIFY(Test::serveUntil([&] { return control<QLabel>(&again, "Label5")->isHidden(); },
                                 milliseconds(20'000)));
        QCOMPARE(Globals().MaxFileSizeMB, 25.0);
    }

    void searchWindowComesAndGoes()
    {
        fCover cover;
        cover.Form_Load();
        auto* search = control<QPushButton>(&cover, "Command1");
        QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), 20'000);
        QVERIFY(IsFormLoaded(QStringLiteral("FCOVER")));

        search->click();
        // A click hides the start window at once, before any event loop runs.
        QVERIFY(cover.isHidden());
        QPointer<QWidget> web = FindForm(QStringLiteral("fWebSearch"));
        QVERIFY(web);
        QVERIFY(web->isVisible());
        QCOMPARE(web->windowTitle(),
                 QStringLiteral("Marlow & Vance 马洛-万斯数据检索分析-Marlow & Vance 文献下载器"));
        // Form names are looked up regardless of case, as the FCOVER and fwebsearch lookups show.
        QVERIFY(IsFormLoaded(QStringLiteral("fwebsearch")));

        web->close();
        QVERIFY(cover.isVisible());
        QVERIFY(!IsFormLoaded(QStringLiteral("fWebSearch")));
        // Deletion comes later, through the event loop, so the test polls until the QPointer is
        // null.
        QTRY_VERIFY_WITH_TIMEOUT(web.isNull(), 20'000); // deleted on close

        // Open again: a fresh search window, and from it the download window.
        search->click();
        QWidget* again = FindForm(QStringLiteral("fWebSearch"));
        QVERIFY(again);
        again->findChild<QAction*>(QStringLiteral("menu打开下载窗口"))->trigger();
        QWidget* downloads = FindForm(QStringLiteral("fFileDownload"));
        QVERIFY(downloads && downloads->isVisible());
        again->close();
        // The start window stays hidden while any main window is still loaded.
        QVERIFY(cover.isHidden()); // the download window is still open
        downloads->close();
        QVERIFY(cover.isVisible());
    }

    void startWindowReturnsOnlyAfterTheLastMainWindow()
    {
        fCover cover;
        cover.Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(&cover, "Command1")->isEnabled(), 20'000);
        control<QPushButton>(&cover, "Command1")->click();

        // A download window stands open beside the search window.
        QWidget download;
        download.setObjectName(QStringLiteral("fFileDownload"));
        // Any registered widget with this object name counts as a loaded download window.
        RegisterForm(&download);
        QVERIFY(IsFormLoaded(QStringLiteral("FFILEDOWNLOAD")));

        FindForm(QStringLiteral("fWebSearch"))->close();
        QVERIFY(cover.isHidden());

        // The download window closes last.
        UnregisterForm(&download);
        // The download window is unregistered and fWebSearch is already closed, so this call
        // brings the start window back.
        ShowStartWindowUnlessLoaded(QStringLiteral("fWebSearch"));
        QVERIFY(cover.isVisible());
    }

    // Runs last: it ends the application's event loops.
    void exitEndsTheApplication()
    {
        // The window is made on the heap so that it can be checked after the application's quit,
        // then deleted by hand.
        auto* cover = new fCover;
        cover->Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(cover, "Command1")->isEnabled(), 20'000);
        control<QPushButton>(cover, "Command1")->click();
        QPointer<QWidget> web = FindForm(QStringLiteral("fWebSearch"));
        QVERIFY(web);

        QEventLoop loop;
        // The exit click is queued until the loop below is running, so the application's quit
        // reaches that loop.
        QTimer::singleShot(0, cover, [cover] { control<QPushButton>(cover, "Command3")->click(); });
        // A 30-second guard exits with 99, so a hang fails the comparison instead of blocking the
        // run.
        QTimer::singleShot(30'000, &loop, [&] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0); // the application's quit ended this loop too
        QVERIFY(web.isNull());    // the other windows are gone
        QVERIFY(!cover->isVisible());
        delete cover;
        QVERIFY(!IsFormLoaded(QStringLiteral("fCover")));
    }

    // Runs after the last, as the program's main does: closed during the start-up's first event
    // pass, before the application's loop runs, the start window writes no level over the stored one,
    // and the loop, once it runs, ends at once.
    void closedWhileStartingEndsTheProgram()
    {
        Globals().OsBitness = QStringLiteral("64");
        // An IE9 level is stored first, so the check after exec can see whether the start window
        // overwrote it.
        SetEmulationLevel(QStringLiteral("IE9"), 1, QStringLiteral("64"));
        const QString stored =
            RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64"));
        QCOMPARE(stored, QStringLiteral("9000"));
        ResetGlobals();

        auto* cover = new fCover;
        cover->Form_Load();
        cover->close(); // before the start-up's first event pass
        QVERIFY(!cover->isVisible());

        QTimer::singleShot(30'000, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });
        // exec returns 0 at once because the closed start window has already asked the application
        // to quit. A result of 99 would mean the guard fired.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!control<QTimer>(cover, "Timer1")->isActive()); // the sequence went no further
        // The loading note is still shown, so the sequence stopped before hiding it.
        QVERIFY(control<QLabel>(cover, "Label5")->isVisibleTo(cover));
        QCOMPARE(RegistryReadDword(EmulationKeyPath(), EmulationValueName(), QStringLiteral("64")), stored);
        delete cover;
    }
};

LUNOVEX_TEST_MAIN(CoverTest)
#include "tst_cover.moc"
