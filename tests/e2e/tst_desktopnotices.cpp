#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fOption.h"
#include "download/fFileDownload.h"
#include "support/DesktopStandIn.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QTimer>

using Lunovex::Test::control;
using Lunovex::Test::DesktopStandIn;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

// The desktop told of a run of downloads through the real window: a notice at its end while the
// window is behind another, progress on the program's icon while it runs, seen by stand-ins for the
// desktop's notification server and dock on a session bus of the test's own. Run without a bus too,
// where nothing may fail.
class DesktopNoticesTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString dir;
    QWidget other; // the window in front when the download window is not

    fFileDownload* windowWith(int pdfs, int failing)
    {
        auto* w = new fFileDownload;
        control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("1"));
        for (int i = 0; i < pdfs; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/ok/%1.pdf").arg(i)), QStringLiteral("ok%1").arg(i),
                               QStringLiteral("pdf"), dir, QString());
        for (int i = 0; i < failing; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/gone/%1.pdf").arg(i)),
                               QStringLiteral("gone%1").arg(i), QStringLiteral("pdf"), dir, QString());
        return w;
    }

    static bool activate(QWidget* window)
    {
        window->show();
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // Starts the run and waits for its end, as the supervision tick sees it.
    static bool runToItsEnd(fFileDownload* w)
    {
        control<QPushButton>(w, "Command4")->click();
        auto* scheduling = control<QTimer>(w, "Timer_Down");
        return Test::serveUntil([&] { return scheduling->isActive(); }, milliseconds(20'000)) &&
               Test::serveUntil([&] { return !scheduling->isActive() && !w->DownloadBusy(); },
                                milliseconds(20000));
    }

    static QVariantMap properties(const QJsonObject& update)
    {
        return update.value(QStringLiteral("properties")).toObject().toVariantMap();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        for (int i = 0; i < 8; ++i)
            server.route(QStringLiteral("/ok/%1.pdf").arg(i), Route::pdf(3000));
        Route gone = Route::html("<html><head><title>Not here</title></head><body>404</body></html>");
        gone.status = 404;
        gone.reason = "Not Found";
        for (int i = 0; i < 8; ++i)
            server.route(QStringLiteral("/gone/%1.pdf").arg(i), gone);
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        other.resize(200, 100);
    }

    void init()
    {
        ResetGlobals();
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("2"));
        SaveSetting(Setting::NotifyDesktop(), QStringLiteral("1"));
        dir = Test::freshFolder(QStringLiteral("notices")) + QLatin1Char('/');
    }

    void theEndOfARun_data()
    {
        QTest::addColumn<bool>("service"); // a notification server runs
        QTest::addColumn<bool>("inFront"); // the download window is the active one
        QTest::addColumn<bool>("wanted");  // the settings say the desktop is told
        QTest::newRow("behind another window") << true << false << true;
        QTest::newRow("in front") << true << true << true;
        QTest::newRow("turned off in the settings") << true << false << false;
        QTest::newRow("no notification server") << false << false << true;
    }
    void theEndOfARun()
    {
        QFETCH(bool, service);
        QFETCH(bool, inFront);
        QFETCH(bool, wanted);
        if (!wanted) {
            // Turned off where the user turns it off, and kept.
            fOption dialog;
            auto* box = control<QCheckBox>(&dialog, "CheckNotifyDesktop");
            QCOMPARE(box->text(), QStringLiteral("下载结束时通知桌面，下载时在程序图标上显示进度"));
            QVERIFY(box->isChecked());
            box->setChecked(false);
            control<QPushButton>(&dialog, "Command1")->click();
            QCOMPARE(GetSetting(Setting::NotifyDesktop()), QStringLiteral("0"));
        }
        DesktopStandIn desktop(service ? QStringList{QStringLiteral("--notifications")} : QStringList());
        const bool seen = desktop.start(); // the docks' signal is heard whenever there is a bus
        QCOMPARE(seen, DesktopStandIn::haveBus());
        ScriptedPrompts prompts;

        fFileDownload* w = windowWith(2, 1);
        QVERIFY(activate(w));
        if (!inFront) QVERIFY(activate(&other));
        QVERIFY(runToItsEnd(w));
        QVERIFY(w->检测是否下载列表完毕());

        const bool noticed = seen && service && wanted && !inFront;
        if (noticed) {
            QVERIFY(Test::serveUntil([&] { return !desktop.records(QStringLiteral("Notify")).isEmpty(); },
                                     milliseconds(20'000)));
        } else {
            Test::serveFor(milliseconds(300)); // a notice that should not come would come by now
        }
        const QList<QJsonObject> notices = desktop.records(QStringLiteral("Notify"));
        QCOMPARE(notices.size(), noticed ? 1 : 0);
        if (noticed) {
            const QJsonObject notice = notices.first();
            QCOMPARE(notice.value("app").toString(), QStringLiteral("Marlow & Vance 文献下载器"));
            QCOMPARE(notice.value("icon").toString(), QStringLiteral("lunovex"));
            QCOMPARE(notice.value("summary").toString(), QStringLiteral("下载结束"));
            QCOMPARE(notice.value("body").toString(), QStringLiteral("已完成：2，失败：1"));
            QCOMPARE(notice.value("actions").toArray().toVariantList(),
                     (QVariantList{"default", "显示下载窗口"}));
            QCOMPARE(notice.value("hints").toObject().toVariantMap(),
                     (QVariantMap{{"desktop-entry", "org.example.lunovex.Lunovex"},
                                  {"category", "transfer.complete"}}));
            QCOMPARE(notice.value("replaces").toInt(), 0);
            QCOMPARE(notice.value("timeout").toInt(), -1);
        }

        // The icon showed the run's progress while it went, and shows nothing once it is over.
        const QList<QJsonObject> updates = desktop.records(QStringLiteral("Update"));
        QCOMPARE(!updates.isEmpty(), seen && wanted);
        if (!updates.isEmpty()) {
            for (const QJsonObject& update : updates)
                QCOMPARE(update.value("uri").toString(),
                         QStringLiteral("application://org.example.lunovex.Lunovex.desktop"));
            const QVariantMap first = properties(updates.first());
            QCOMPARE(first.value("progress-visible").toBool(), true);
            QCOMPARE(first.value("count-visible").toBool(), true);
            QVERIFY(first.value("count").toInt() >= 1 && first.value("count").toInt() <= 3);
            QVERIFY(first.value("progress").toDouble() < 1.0);
            QCOMPARE(properties(updates.last()),
                     (QVariantMap{{"progress-visible", false}, {"count-visible", false}}));
        }
        QVERIFY(prompts.messages().isEmpty());
        w->close();
    }

    // After the problem rows the run stops and says so; the rows it did not get to wait.
    void aRunStoppedAfterTheProblemRows()
    {
        DesktopStandIn desktop({QStringLiteral("--notifications")});
        if (!desktop.start()) QSKIP("needs a session bus of its own (dbus-run-session)");
        ScriptedPrompts prompts;
        fFileDownload* w = windowWith(0, 8);
        control<QCheckBox>(w, "Check5")->setChecked(true);
        QVERIFY(activate(w));
        QVERIFY(activate(&other));
        QVERIFY(runToItsEnd(w));
        QVERIFY(!w->检测是否下载列表完毕());
        QVERIFY(Test::serveUntil([&] { return !desktop.records(QStringLiteral("Notify")).isEmpty(); },
                                 milliseconds(20'000)));
        const QJsonObject notice = desktop.records(QStringLiteral("Notify")).first();
        QCOMPARE(notice.value("summary").toString(), QStringLiteral("下载已停止"));
        QVERIFY2(notice.value("body").toString().startsWith(
                     QStringLiteral("有5个以上下载出错或者网页文件。已完成：0，失败：")),
                 qPrintable(notice.value("body").toString()));
        QCOMPARE(notice.value("hints").toObject().value("category").toString(),
                 QStringLiteral("transfer.error"));
        prompts.answer(PromptAnswer::Yes); // rows still wait
        w->close();
    }

    // Choosing the notice brings the window forward; the next notice takes its place, and a choice
    // of another notice, or from another sender, does nothing.
    void theNoticeBringsTheWindowForward()
    {
        DesktopStandIn desktop({QStringLiteral("--notifications")});
        if (!desktop.start()) QSKIP("needs a session bus of its own (dbus-run-session)");
        ScriptedPrompts prompts;
        fFileDownload* w = windowWith(1, 0);
        QVERIFY(activate(w));
        QVERIFY(activate(&other));
        QVERIFY(runToItsEnd(w));
        QVERIFY(Test::serveUntil([&] { return desktop.records(QStringLiteral("Notify")).size() == 1; },
                                 milliseconds(20'000)));
        const int id = desktop.records(QStringLiteral("Notify")).first().value("id").toInt();

        w->showMinimized();
        desktop.send(QByteArray("invoke ") + QByteArray::number(id + 1) + " default");
        desktop.send(QByteArray("invoke ") + QByteArray::number(id) + " other");
        Test::serveFor(milliseconds(300));
        QVERIFY(!w->isActiveWindow());
        desktop.send(QByteArray("invoke ") + QByteArray::number(id) + " default");
        QVERIFY(
            Test::serveUntil([&] { return w->isActiveWindow() && !w->isMinimized(); }, milliseconds(20'000)));

        // Behind again, a second run's notice replaces the first.
        QVERIFY(activate(&other));
        w->AddDownloadItem(server.url(QStringLiteral("/ok/7.pdf")), QStringLiteral("ok7"),
                           QStringLiteral("pdf"), dir, QString());
        QVERIFY(runToItsEnd(w));
        QVERIFY(Test::serveUntil([&] { return desktop.records(QStringLiteral("Notify")).size() == 2; },
                                 milliseconds(20'000)));
        const QJsonObject second = desktop.records(QStringLiteral("Notify")).last();
        QCOMPARE(second.value("replaces").toInt(), id);
        QCOMPARE(second.value("body").toString(), QStringLiteral("已完成：2，失败：0"));
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::DesktopNoticesTest)
#include "tst_desktopnotices.moc"
