// A session bus that takes the connection, reads what it is sent and then never says a word (not
// even to the greeting): telling the desktop of a run's progress and end never makes the program
// wait for it, and neither does the program's end.

#include "app/Application.h"
#include "platform/DesktopNotices.h"
#include "platform/EndSignals.h"
#include "platform/SessionBus.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>

using namespace Lunovex;

namespace {

// The bus: a socket the program really connects to. It keeps every connection open and what it
// hears, and answers nothing.
class MuteBus : public QObject
{
public:
    bool listen(const QString& name)
    {
        path_ = Test::freshFolder(name) + QStringLiteral("/bus");
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                taken_ << socket;
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { heard_ += socket->readAll(); });
            }
        });
        return server_.listen(path_);
    }
    // A bus address escapes every byte but [-0-9A-Za-z_/.*] (the folder's name has a space).
    QByteArray address() const
    {
        return "unix:path=" + QUrl::toPercentEncoding(QFile::encodeName(path_), "/*", "~");
    }
    int connections() const { return int(taken_.size()); }
    // What a client says first on a bus: a zero byte, then its authentication.
    bool heardTheGreeting() const { return heard_.startsWith('\0') && heard_.contains("AUTH"); }
    void close()
    {
        qDeleteAll(taken_);
        taken_.clear();
        server_.close();
    }

private:
    QLocalServer server_;
    QString path_;
    QList<QLocalSocket*> taken_;
    QByteArray heard_;
};

const QByteArray kEndWord = "the session bus still says nothing";

// The program as it starts and ends, reporting to the bus its environment names; it ends when it
// is asked to (SIGTERM, as a logout asks).
int childReporting(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuitOnEndSignals();
    InitApplication(app);
    int result = 0;
    {
        DesktopNotices notices(QStringLiteral("application://lunovex.desktop"));
        notices.showProgress(0.5, 3);
        result = app.exec();
    }
    EndApplication();
    return EndProcess(result);
}

} // namespace

class MuteBusTest : public QObject
{
    Q_OBJECT

    MuteBus bus;

private slots:
    void initTestCase()
    {
        QVERIFY(bus.listen(QStringLiteral("mute bus")));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    }

    // The reports go out at once; the bus is really asked (it takes the connection and hears the
    // greeting), and while it says nothing this thread goes on serving its events: a zero timer
    // keeps firing, before the bus is known to answer or not.
    void reportsToAMuteBusLeaveTheThreadServing()
    {
        std::optional<bool> told;
        int servedWhileUnknown = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!told) ++servedWhileUnknown;
        });
        tick.start();

        DesktopNotices notices(QStringLiteral("application://lunovex.desktop"));
        notices.showProgress(0.5, 3);
        notices.notify({QStringLiteral("Lunovex"), {}, QStringLiteral("下载结束"), {}, {}, {}, {}});
        notices.showProgress(0.75, 2);
        WhenSessionBusReady(this, [&](bool connected) { told = connected; });

        QVERIFY(Test::serveUntil([&] { return bus.heardTheGreeting(); }, milliseconds(60'000)));
        QCOMPARE(bus.connections(), 1);
        servedWhileUnknown = 0;
        notices.showProgress(0.9, 1);
        QVERIFY(Test::serveUntil([&] { return servedWhileUnknown >= 100 || told; }, milliseconds(60'000)));
        QVERIFY(servedWhileUnknown > 0);
        QCOMPARE(bus.connections(), 1); // one connection, whoever asks
    }

    // The bus goes away (or its greeting times out): whoever waits is told there is none.
    void aBusThatGoesIsNone()
    {
        std::optional<bool> told;
        WhenSessionBusReady(this, [&](bool connected) { told = connected; });
        bus.close();
        QTRY_VERIFY_WITH_TIMEOUT(told.has_value(), 30'000);
        QCOMPARE(*told, false);
        QVERIFY(SessionBusSettled(milliseconds(0)));
    }

    // Asked to end while the bus is still being reached, the program ends without waiting for it,
    // and says so.
    void endingWhileTheBusIsReachedDoesNotWaitForIt()
    {
        MuteBus another;
        QVERIFY(another.listen(QStringLiteral("mute bus at the end")));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(another.address()));
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child-reporting")});
        child.start();
        QVERIFY(Test::serveUntil(
            [&] { return another.heardTheGreeting() || child.state() == QProcess::NotRunning; },
            milliseconds(60'000)));
        QVERIFY(another.heardTheGreeting());
        child.terminate();
        QVERIFY(Test::serveUntil([&] { return child.state() == QProcess::NotRunning; }, milliseconds(60'000)));
        const QByteArray said = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(said.contains(kEndWord), said.constData());
        QCOMPARE(another.connections(), 1);
    }
};

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child-reporting") == 0) return childReporting(argc, argv);
    Lunovex::Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    MuteBusTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mutebus.moc"
