// A session bus that takes the connection and then never says a word (not even to the greeting):
// telling the desktop of a run's progress and end never makes the program wait for it.

#include "platform/DesktopNotices.h"
#include "platform/SessionBus.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>

using namespace Lunovex;

class MuteBusTest : public QObject
{
    Q_OBJECT

    QLocalServer bus;
    QList<QLocalSocket*> taken;

private slots:
    void initTestCase()
    {
        const QString path = Test::freshFolder(QStringLiteral("mute bus")) + QStringLiteral("/bus");
        QVERIFY(bus.listen(path));
        connect(&bus, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = bus.nextPendingConnection())
                taken << socket; // held open, never answered
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path));
    }

    // A bus that a blocking call would wait 25 s for: each report returns at once (a small part of
    // that, whatever the machine), and the program goes on serving its events.
    void reportsToAMuteBusReturnAtOnce()
    {
        DesktopNotices notices(QStringLiteral("application://lunovex.desktop"));
        QElapsedTimer took;
        took.start();
        notices.showProgress(0.5, 3);
        notices.notify({QStringLiteral("Lunovex"), {}, QStringLiteral("下载结束"), {}, {}, {}, {}});
        notices.showProgress(0.75, 2);
        QVERIFY2(took.elapsed() < 5'000, qPrintable(QString::number(took.elapsed())));
        bool served = false;
        QTimer::singleShot(0, this, [&] { served = true; });
        QTRY_VERIFY_WITH_TIMEOUT(served, 5'000);
    }

    // The bus goes away (or its greeting times out): whoever waits is told there is none.
    void aBusThatGoesIsNone()
    {
        std::optional<bool> told;
        WhenSessionBusReady(this, [&](bool connected) { told = connected; });
        qDeleteAll(taken);
        taken.clear();
        bus.close();
        QTRY_VERIFY_WITH_TIMEOUT(told.has_value(), 30'000);
        QCOMPARE(*told, false);
    }
};

LUNOVEX_TEST_MAIN(MuteBusTest)
#include "tst_mutebus.moc"
