#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace Lunovex::Test {

// A loopback port nothing listens on at the moment of asking, for a server program the test starts.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether something accepts connections on the loopback port now.
inline bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(100);
}

} // namespace Lunovex::Test
