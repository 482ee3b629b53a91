#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace Lunovex::Test {

// The desktop's services on the test's session bus (lunovex-desktop-stand-in): a notification
// server, a file manager, and a listener for the docks' launcher signal, as asked; what they were
// asked, in order.
class DesktopStandIn
{
public:
    // services: "--notifications", "--file-manager"
    explicit DesktopStandIn(const QStringList& services);
    ~DesktopStandIn();
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;

    // Whether the test runs on a private session bus of its own (LUNOVEX_TEST_PRIVATE_BUS).
    static bool haveBus();

    // Starts the stand-in and waits until its names are its own; false without a bus.
    bool start();
    // The records so far of calls named call ("Notify", "ShowItems") or signals ("Update").
    QList<QJsonObject> records(const QString& name);
    // A line for the stand-in's standard input ("invoke 1 default").
    void send(const QByteArray& line);
    // Ends the stand-in: its names are free again.
    void stop();

private:
    void readRecords();

    QStringList services_;
    QProcess process_;
    QByteArray pending_;
    QList<QJsonObject> records_;
};

} // namespace Lunovex::Test
