// Every window closed in the middle of each of its commands that wait: the command runs to its end
// on a window that is still there, the window goes afterwards, and nothing crashes.

#include "app/DeferredClose.h"
#include "app/fCover.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "platform/EventPump.h"
#include "support/CacheEntries.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "tools/Form_Copy_Move.h"
#include "tools/fIEcache.h"
#include "transfer/uXMLHTTP.h"
#include "util/Product.h"
#include "web/UrlCache.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace Lunovex;
using namespace Lunovex::Test;

namespace {

// Calls step every few milliseconds while a command runs (as a user's clicks arrive) until it says
// it is done.
class User : public QObject
{
public:
    explicit User(std::function<bool()> step) : step_(std::move(step))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (stepping_) return; // a step that waits serves this timer too
            stepping_ = true;
            if (step_()) timer_.stop();
            stepping_ = false;
        });
        timer_.start(5);
    }

private:
    std::function<bool()> step_;
    QTimer timer_;
    bool stepping_ = false;
};

template <typename T> T* activeModal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

} // namespace

class CloseDuringCommandTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString cacheFolder;

    // A cache with enough entries that listing or clearing it serves events many times.
    void fillCache()
    {
        cacheFolder = freshFolder(QStringLiteral("cache"));
        UrlCache::setBrowserCacheFolderOverride(cacheFolder);
        UrlCache cache(cacheFolder);
        for (int i = 0; i < 60; ++i) {
            const QByteArray key = "1/0/https://a.example/paper" + QByteArray::number(i) + ".pdf";
            putCacheEntry(cache, key, cacheEntry(key, QByteArray(200'000, char('a' + i % 26))));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        Route slow =
            Route::html("<html><head><title>Sign in</title></head><body><form action='/done' method='post'>"
                        "<input name='user'><input name='password'><input type='submit'></form>"
                        "</body></html>");
        slow.delayMs = 400;
        server.route(QStringLiteral("/login"), slow);
        server.route(QStringLiteral("/done"), Route::html("<html><head><title>in</title></head></html>"));
        Route silent = Route::html("9.9.9");
        silent.delayMs = 60'000;
        server.route(QStringLiteral("/site/") + Product::executableName() + QStringLiteral("/newver.txt"),
                     silent);
        Timing& t = Timing::current();
        t.loginWaitLong = milliseconds(3000);
        t.loginWaitShort = milliseconds(200);
    }

    void cleanup() { UrlCache::setBrowserCacheFolderOverride({}); }

    // A handler that holds no scope of its window and shows a dialog of it (a page's box, say): a
    // close meanwhile leaves the window, and the dialog in it, until the dialog is over. (Before the
    // table: its last row ends the application's loops.)
    void closeUnderADialogOfAHandlerWithoutTheScope()
    {
        class Window final : public QWidget
        {
        public:
            DeferredClose scopes{this};

        protected:
            void closeEvent(QCloseEvent* event) override
            {
                event->accept();
                scopes.closing();
            }
        };
        QPointer<QWidget> window = new Window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<QDialog> dialog = new QDialog(window);
        bool keptWhileOpen = false;
        QTimer::singleShot(0, [&] { window->close(); });
        QTimer::singleShot(100, [&] {
            keptWhileOpen = !window.isNull();
            if (dialog) dialog->reject();
        });
        dialog->exec();
        delete dialog.data();
        QVERIFY(keptWhileOpen);
        QTRY_VERIFY(window.isNull()); // gone once the dialog was
    }

    void closeDuringCommand_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("command");
        QTest::newRow("download window, clearing the cache") << "fFileDownload"
                                                             << "menu清空IE浏览器缓存";
        QTest::newRow("search window, clearing the cache") << "fWebSearch"
                                                           << "menu清空IE浏览器缓存";
        QTest::newRow("search window, listing in the cache viewer") << "fWebSearch"
                                                                    << "menu查看IE浏览器缓存";
        QTest::newRow("cache viewer, listing") << "fIEcache"
                                               << "Command1";
        QTest::newRow("copy dialog, copying") << "Form_Copy_Move"
                                              << "Command1";
        QTest::newRow("download window, opening the login page") << "fFileDownload"
                                                                 << "Command2";
        QTest::newRow("download window, logging in") << "fFileDownload"
                                                     << "Command5";
        // Last: closing the start window ends the application's loops.
        QTest::newRow("start window, checking for a new version") << "fCover"
                                                                  << "Timer1";
    }
    void closeDuringCommand()
    {
        QFETCH(QString, window);
        QFETCH(QString, command);
        ScriptedPrompts prompts;
        for (int i = 0; i < 4; ++i)
            prompts.answer(PromptAnswer::Yes);

        if (window == QLatin1String("fFileDownload") || window == QLatin1String("fWebSearch")) {
            QPointer<QWidget> w = window == QLatin1String("fWebSearch")
                                      ? static_cast<QWidget*>(new fWebSearch)
                                      : static_cast<QWidget*>(new fFileDownload);
            w->show();
            if (command.startsWith(QLatin1String("menu"))) {
                fillCache();
                const bool viewer = command == QStringLiteral("menu查看IE浏览器缓存");
                // In the viewer, "查看我的缓存" is clicked; the window is closed while it lists.
                bool wentEarly = false;
                User user([&] {
                    if (!viewer) return true;
                    auto* shown = activeModal<fIEcache>();
                    if (!shown) return false;
                    QTimer::singleShot(0, w, [w] { w->close(); });
                    control<QPushButton>(shown, "Command1")->click();
                    wentEarly = w.isNull();
                    if (!wentEarly) control<QPushButton>(shown, "Command4")->click();
                    return true;
                });
                if (!viewer) QTimer::singleShot(0, w, [w] { w->close(); });
                control<QAction>(w, command.toUtf8().constData())->trigger();
                QVERIFY(!wentEarly);
                if (!viewer) QCOMPARE(prompts.messages().last(), QStringLiteral("IE缓存清空完毕！"));
            } else {
                // The login panel: its page comes slowly, and the window closes meanwhile.
                control<QLineEdit>(w, "Text1")->setText(server.url(QStringLiteral("/login")));
                control<QLineEdit>(w, "Text2")->setText(QStringLiteral("reader"));
                control<QLineEdit>(w, "Text3")->setText(QStringLiteral("s3cret"));
                control<QPushButton>(w, "Command1")->click();
                QTimer::singleShot(100, w, [w] { w->close(); });
                control<QPushButton>(w, command.toUtf8().constData())->click();
            }
            QVERIFY(w.isNull() || !w->isVisible());
            QTRY_VERIFY(w.isNull()); // gone once the command was over
            for (const ScriptedPrompts::Record& record : prompts.records())
                QVERIFY2(!record.ownerGone, qPrintable(record.text)); // the window was there for it
        } else if (window == QLatin1String("fIEcache")) {
            fillCache();
            fIEcache viewer;
            viewer.show();
            QTimer::singleShot(0, &viewer, [&viewer] { control<QPushButton>(&viewer, "Command4")->click(); });
            control<QPushButton>(&viewer, "Command1")->click();
            QVERIFY(!viewer.isVisible());
        } else if (window == QLatin1String("Form_Copy_Move")) {
            const QString from = freshFolder(QStringLiteral("from"));
            Form_Copy_Move dialog;
            for (int i = 0; i < 4; ++i)
                dialog.FileList << writeFile(from + QStringLiteral("/f%1.bin").arg(i),
                                             QByteArray(4 << 20, 'x'));
            dialog.show();
            control<QComboBox>(&dialog, "Combo1")->setEditText(freshFolder(QStringLiteral("to")));
            prompts.clear();
            QTimer::singleShot(0, &dialog, [&dialog] { control<QPushButton>(&dialog, "Command2")->click(); });
            control<QPushButton>(&dialog, "Command1")->click();
            QVERIFY(!dialog.isVisible());
            QVERIFY(prompts.records().isEmpty());
        } else {
            // The version file never comes; the start window is closed while it is asked for.
            qputenv("LUNOVEX_MAKER_SITE", server.url(QStringLiteral("/site")).toUtf8());
            Timing::current().startWindowDelay = milliseconds(10);
            auto* cover = new fCover;
            cover->Form_Load();
            auto* reader = cover->findChild<uXMLHTTP*>()->findChild<QTimer*>(QStringLiteral("tmrReader"));
            QTRY_VERIFY(reader->isActive());
            QEventLoop loop;
            QTimer::singleShot(0, cover, [cover] { cover->close(); });
            QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
            QCOMPARE(loop.exec(), 0); // the application ends
            QVERIFY(!reader->isActive());
            QVERIFY(prompts.records().isEmpty());
            delete cover;
            qunsetenv("LUNOVEX_MAKER_SITE");
        }
    }
};

LUNOVEX_TEST_MAIN(CloseDuringCommandTest)
#include "tst_closeduringcommand.moc"
