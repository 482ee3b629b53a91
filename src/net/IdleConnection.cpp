#include "net/IdleConnection.h"

#include <QSslSocket>

#include <cerrno>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace Lunovex {

namespace {

enum class Waiting { Nothing, Bytes, EndOfStream, Unknown };

// A look at the descriptor itself without taking anything: the socket is non-blocking, and a peek
// leaves what it sees for the socket to read.
Waiting peek(qintptr descriptor)
{
    char byte = 0;
#ifdef Q_OS_WIN
    const int n = ::recv(SOCKET(descriptor), &byte, 1, MSG_PEEK);
    if (n > 0) return Waiting::Bytes;
    if (n == 0) return Waiting::EndOfStream;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? Waiting::Nothing : Waiting::Unknown;
#else
    for (;;) {
        const ssize_t n = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return Waiting::Bytes;
        if (n == 0) return Waiting::EndOfStream;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Waiting::Nothing : Waiting::Unknown;
    }
#endif
}

} // namespace

bool ConnectionHoldsNothing(const QAbstractSocket& socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) return false;
    if (const auto* tls = qobject_cast<const QSslSocket*>(&socket); tls && tls->encryptedBytesAvailable() > 0)
        return false;
    const qintptr descriptor = socket.socketDescriptor();
    // A socket whose descriptor cannot be looked at is not one to trust with a request.
    return descriptor != -1 && peek(descriptor) == Waiting::Nothing;
}

} // namespace Lunovex
