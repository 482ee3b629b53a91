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
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Lunovex {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("shown\n");
// Both lines are this short: whatever sends more is no copy of ours.
constexpr qint64 kLineCeiling = 64;
// A request ("ask <bytes>\n" and that many bytes: its kind and items, in UTF-8, each ended by a NUL)
// carries at most this much.
constexpr qint64 kRequestCeiling = 1024 * 1024;
const QByteArray kAsk = QByteArrayLiteral("ask ");

QByteArray requestBody(const SingleInstance::Request& request)
{
    QByteArray body = request.kind.toUtf8() + '\0';
    for (const QString& item : request.items)
        body += item.toUtf8() + '\0';
    return body;
}

int msecs(milliseconds duration)
{
    return int(duration.count());
}

// The socket's name in the runtime folder, which copies of other data folders share: a hash of the
// data folder, so that any folder name fits a socket's name.
QString runtimeSocketName(const QString& folder)
{
    const QByteArray hash = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lunovex-") + QString::fromLatin1(hash.toHex().left(16)) +
           QStringLiteral(".socket");
}

#ifdef Q_OS_UNIX
// Why a folder is no place for the socket, or nothing when it is one: it must be a folder itself
// (not a link to one), this account's, and closed to every other account, as the runtime folder is
// (mode 0700). A socket in a folder another account may write to can be replaced by theirs, which
// would hear the second start and answer it.
QString whyNotPrivate(const QString& folder)
{
    struct stat info;
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("it is not there");
    if (S_ISLNK(info.st_mode)) return QStringLiteral("it is a link");
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("it is no folder");
    if (info.st_uid != ::geteuid()) return QStringLiteral("it belongs to another account");
    if ((info.st_mode & 0077) != 0) return QStringLiteral("other accounts may enter it");
    return {};
}

// Whether what stands at a socket's path is nothing, or a socket of this account's: anything else
// is somebody else's, and is neither removed nor spoken to.
bool isOursOrFree(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// The data folder as it is on the disk: a link the user made to put it elsewhere is followed, and the
// folder it leads to is the one looked at.
QString dataFolderSocket(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    return (real.isEmpty() ? QDir::cleanPath(folder) : real) + QStringLiteral("/lunovex.socket");
}

// The data folder closed to other accounts, when it is this account's (it holds nothing another
// account needs).
void makePrivate(const QString& folder)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(folder);
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 0077) != 0)
        ::chmod(name.constData(), 0700);
}

// The runtime folder the session gave this account, when it is private; nothing otherwise.
QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    if (const QString why = whyNotPrivate(runtime); !why.isEmpty()) {
        qCWarning(lcApp).noquote() << "the runtime folder" << runtime
                                   << "is not used for the hand-over socket:" << why;
        return {};
    }
    return runtime;
}
#endif

// Where the hand-over socket may be, in the order looked at: in the runtime folder when it is
// private, and in the data folder itself (made private by the copy that listens there).
QStringList socketPaths(const QString& folder)
{
#ifdef Q_OS_UNIX
    QStringList paths;
    if (const QString runtime = privateRuntimeFolder(); !runtime.isEmpty())
        paths << runtime + QLatin1Char('/') + runtimeSocketName(folder);
    paths << dataFolderSocket(folder);
    return paths;
#else
    // Elsewhere a local server is a pipe of the system's, named and guarded by it.
    return {runtimeSocketName(folder)};
#endif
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
    return socketPaths(folder).constFirst();
}

SingleInstance::Start SingleInstance::claim()
{
    QDir().mkpath(folder_);
    const QDeadlineTimer deadline(msecs(Timing::current().instanceAnswer));
    const QStringList paths = socketPaths(folder_);
    for (;;) {
        if (lock_.tryLock(0)) {
            // Without the socket a second start cannot hand over, but the lock still keeps it out.
            if (std::none_of(paths.begin(), paths.end(),
                             [this](const QString& path) { return listen(path); }))
                qCWarning(lcApp) << "no socket for a second start to reach this copy";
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
        if (askRunningCopy(paths)) {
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

// In the first private place there is: the runtime folder, else the data folder, made private. A
// socket path that holds something of another account's is refused, not used.
bool SingleInstance::listen(const QString& path)
{
#ifdef Q_OS_UNIX
    const QString place = QFileInfo(path).absolutePath();
    if (path == dataFolderSocket(folder_)) makePrivate(place);
    if (const QString why = whyNotPrivate(place); !why.isEmpty()) {
        qCWarning(lcApp).noquote() << "no private folder for the hand-over socket:" << place << why;
        return false;
    }
    if (!isOursOrFree(path)) {
        qCWarning(lcApp).noquote() << "the hand-over socket's place" << path
                                   << "holds something of another account's; it is not used";
        return false;
    }
#endif
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that crashed: this copy holds the lock, so nobody listens there.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        qCWarning(lcApp).noquote() << "the hand-over socket" << path
                                   << "could not be made:" << server_->errorString();
        delete std::exchange(server_, nullptr);
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            answer(socket);
    });
    return true;
}

// Each private place the running copy may listen in (it may have found the runtime folder otherwise),
// and only a socket of this account's there.
bool SingleInstance::askRunningCopy(const QStringList& paths)
{
    for (const QString& path : paths) {
#ifdef Q_OS_UNIX
        if (!whyNotPrivate(QFileInfo(path).absolutePath()).isEmpty()) continue;
        if (!isOursOrFree(path)) {
            qCWarning(lcApp).noquote()
                << "the hand-over socket" << path << "belongs to another account; it is not spoken to";
            continue;
        }
        if (!QFileInfo::exists(path)) continue;
#endif
        if (askRunningCopyAt(path)) return true;
    }
    return false;
}

bool SingleInstance::askRunningCopyAt(const QString& path)
{
    QLocalSocket socket;
    socket.setReadBufferSize(kLineCeiling);
    socket.connectToServer(path);
    const int wait = msecs(Timing::current().instanceAnswer);
    // The second start blocks here, before any window exists: there is nothing to keep serving.
    if (!socket.waitForConnected(wait)) return false; // before any window exists
    if (request_.kind.isEmpty()) {
        socket.write(kRequest);
    } else {
        const QByteArray body = requestBody(request_);
        if (body.size() > kRequestCeiling) {
            qCWarning(lcApp) << "a request too large to hand over";
            return false;
        }
        socket.write(kAsk + QByteArray::number(body.size()) + '\n' + body);
    }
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
    // The request's body, once its line has said how long it is; -1 until then, and taken (-2) once
    // the request has been: whatever the peer sends after it is not read.
    auto body = std::make_shared<QByteArray>();
    auto expected = std::make_shared<qint64>(-1);
    constexpr qint64 kTaken = -2;
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, stall, body, expected] {
        if (*expected == kTaken) return;
        if (*expected < 0) {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kLineCeiling) stall->start(0);
                return;
            }
            const QByteArray line = socket->readLine(kLineCeiling + 1);
            *expected = kTaken;
            if (line == kRequest) {
                stall->stop();
                qCInfo(lcApp) << "another start is taken over";
                emit anotherStart();
                socket->write(kAnswer);
                socket->disconnectFromServer();
                return;
            }
            bool number = false;
            const qint64 size = line.startsWith(kAsk) && line.endsWith('\n')
                                    ? line.mid(kAsk.size()).trimmed().toLongLong(&number)
                                    : -1;
            if (!number || size <= 0 || size > kRequestCeiling) {
                socket->disconnectFromServer();
                return;
            }
            *expected = size;
            socket->setReadBufferSize(size);
        }
        *body += socket->read(*expected - body->size());
        if (body->size() < *expected) return;
        *expected = kTaken;
        stall->stop();
        QList<QByteArray> parts = body->split('\0');
        if (parts.size() < 2 || !parts.last().isEmpty()) {
            socket->disconnectFromServer();
            return;
        }
        parts.removeLast();
        const QString kind = QString::fromUtf8(parts.takeFirst());
        QStringList items;
        for (const QByteArray& part : parts)
            items.append(QString::fromUtf8(part));
        qCInfo(lcApp) << "another start is taken over with a request:" << kind << items.size() << "items";
        emit anotherStart();
        emit requested(kind, items);
        socket->write(kAnswer);
        socket->disconnectFromServer();
    });
}

} // namespace Lunovex
