#include "platform/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace Lunovex {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("shown\n");
// Both lines are this short: whatever sends more is no copy of ours.
constexpr qint64 kLineCeiling = 64;

int msecs(milliseconds duration)
{
    return int(duration.count());
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), lock_(folder + QStringLiteral("/lunovex.lock"))
{
    // A lock is never old enough to be taken from a copy that still runs; one whose process is
    // gone is taken at once.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_) server_->close();
}

QString SingleInstance::socketPathFor(const QString& folder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/lunovex-") + QString::fromLatin1(hash.toHex().left(16)) +
           QStringLiteral(".socket");
}

SingleInstance::Start SingleInstance::claim()
{
    QDir().mkpath(folder_);
    const QDeadlineTimer deadline(msecs(Timing::current().instanceAnswer));
    for (;;) {
        if (lock_.tryLock(0)) {
            // Without the socket a second start cannot hand over, but the lock still keeps it out.
            if (!listen()) qCWarning(lcApp) << "no socket for a second start to reach this copy";
            return Start::First;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            qCWarning(lcApp) << "the lock could not be made in" << folder_;
            return Start::Failed;
        }
        // The lock names this very process: a copy that ran before the machine started again had
        // the same number. Nobody holds it.
        qint64 pid = 0;
        QString host, application;
        if (lock_.getLockInfo(&pid, &host, &application) && pid == QCoreApplication::applicationPid() &&
            host == QSysInfo::machineHostName()) {
            qCInfo(lcApp) << "a lock left before the machine started again is taken over";
            lock_.removeStaleLockFile();
            continue;
        }
        if (askRunningCopy()) {
            qCInfo(lcApp) << "the running copy, process" << pid << ", took this start over";
            return Start::HandedOver;
        }
        // A copy that has just taken the lock may not listen yet: it is asked again for a while.
        if (deadline.hasExpired()) {
            qCWarning(lcApp) << "the running copy, process" << pid << ", does not answer";
            return Start::NoAnswer;
        }
        QThread::msleep(100);
    }
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPathFor(folder_);
    // A socket file left by a copy that crashed: this copy holds the lock, so nobody listens there.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            answer(socket);
    });
    return true;
}

bool SingleInstance::askRunningCopy()
{
    QLocalSocket socket;
    socket.setReadBufferSize(kLineCeiling);
    socket.connectToServer(socketPathFor(folder_));
    const int wait = msecs(Timing::current().instanceAnswer);
    // The second start blocks here, before any window exists: there is nothing to keep serving.
    if (!socket.waitForConnected(wait)) return false; // before any window exists
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(wait)) return false; // before any window exists
    const QDeadlineTimer deadline(wait);
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < kLineCeiling && !deadline.hasExpired()) {
        const int left = int(deadline.remainingTime());
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(left)) break; // before any window exists
        reply += socket.read(kLineCeiling - reply.size());
    }
    return reply == kAnswer;
}

// One request a connection, one short line, answered once this copy has come forward; a peer that
// sends more, or nothing for a while, is let go.
void SingleInstance::answer(QLocalSocket* socket)
{
    socket->setReadBufferSize(kLineCeiling);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* stall = new QTimer(socket);
    stall->setSingleShot(true);
    connect(stall, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    stall->start(Timing::current().instanceAnswer);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, stall] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() >= kLineCeiling) stall->start(0);
            return;
        }
        stall->stop();
        if (socket->readLine(kLineCeiling + 1) == kRequest) {
            qCInfo(lcApp) << "another start is taken over";
            emit anotherStart();
            socket->write(kAnswer);
        }
        socket->disconnectFromServer();
    });
}

} // namespace Lunovex
