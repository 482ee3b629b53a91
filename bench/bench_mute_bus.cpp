// The longest the application's thread goes without serving its events while a run reports its
// progress and end to the desktop, on a session bus that takes the connection, reads and never
// answers (not even the greeting). The baseline in the same run is the same reporting with no bus
// at all. Each case runs in a process of its own (the bus is reached once per process).

#include "BenchSupport.h"
#include "platform/DesktopNotices.h"
#include "platform/SessionBus.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Lunovex;

namespace {

constexpr auto kReporting = milliseconds(3'000);

// Reports every 20 ms for kReporting, with a zero timer counting the gaps between its turns; prints
// the longest gap in milliseconds.
int reportAndMeasure(int argc, char** argv)
{
    QApplication app(argc, argv);
    Bench::ApplicationEnd end;
    double longest = 0;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, Bench::elapsedMs(sinceTurn));
        sinceTurn.restart();
    });
    turn.start();
    DesktopNotices notices(QStringLiteral("application://lunovex.desktop"));
    QElapsedTimer running;
    running.start();
    QTimer report;
    int reports = 0;
    QObject::connect(&report, &QTimer::timeout, [&] {
        ++reports;
        notices.showProgress(double(reports % 100) / 100.0, 3);
        if (reports % 50 == 0)
            notices.notify({QStringLiteral("Lunovex"), {}, QStringLiteral("下载结束"), {}, {}, {}, {}});
        if (running.elapsed() >= kReporting.count()) app.quit();
    });
    report.start(20);
    app.exec();
    std::printf("%.2f\n", longest);
    std::fflush(stdout);
    return EndProcess(0);
}

double longestGapWith(const QByteArray& busAddress)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!busAddress.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(busAddress));
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--report")});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    Test::serveUntil([&] { return child.state() == QProcess::NotRunning; }, milliseconds(120'000));
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--report") == 0) return reportAndMeasure(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QLocalServer bus;
    QList<QLocalSocket*> taken;
    QObject::connect(&bus, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = bus.nextPendingConnection()) {
            taken << socket;
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        }
    });
    const QString path = folder.path() + QStringLiteral("/bus");
    if (!bus.listen(path)) return 1;
    const QByteArray address = "unix:path=" + QUrl::toPercentEncoding(QFile::encodeName(path), "/*", "~");

    // Taken in turn, best of three each, so that both meet the same load of a shared machine.
    double none = 1e9;
    double mute = 1e9;
    for (int round = 0; round < 3; ++round) {
        none = std::min(none, longestGapWith({}));
        mute = std::min(mute, longestGapWith(address));
    }
    std::printf("longest turn without serving events over %lld ms of reports (best of 3):\n",
                static_cast<long long>(kReporting.count()));
    std::printf("  no session bus (baseline): %8.2f ms\n", none);
    std::printf("  a bus that never answers:  %8.2f ms  (%.2fx the baseline; connections taken: %lld)\n", mute,
                mute / std::max(none, 0.01), static_cast<long long>(taken.size()));
    std::fflush(stdout);
    qDeleteAll(taken);
    return 0;
}
