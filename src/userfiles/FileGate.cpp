#include "userfiles/FileGate.h"

#include "platform/Log.h"
#include "util/PathNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <filesystem>
#include <optional>
#include <system_error>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Lunovex {

namespace {

constexpr qint64 kCopyBlock = 1024 * 1024;

std::filesystem::path fsPath(const QString& path)
{
    return QFileInfo(path).filesystemAbsoluteFilePath();
}

// Anything at all under the name, a link that leads nowhere included.
bool nameInUse(const QString& path)
{
    std::error_code failed;
    return std::filesystem::symlink_status(fsPath(path), failed).type() !=
           std::filesystem::file_type::not_found;
}

// The names transfers are fetching. Copies run aside, so the set has a lock.
struct NamesBeingFetched
{
    QMutex lock;
    QSet<QString> names;
};

NamesBeingFetched& namesBeingFetched()
{
    static NamesBeingFetched fetched;
    return fetched;
}

// What a file is, beyond its name: its device and inode, the time it was made where the file system
// keeps one, and the time its status last changed (a write, a rename, a change of its permissions).
struct FileIdentity
{
    QString made;    // device, inode and time of birth: the same file for as long as it lives
    QString changed; // and the time of its last change
};

std::optional<FileIdentity> identityOf(const QString& path)
{
#ifdef Q_OS_LINUX
    struct statx status{};
    const QByteArray name = QFile::encodeName(path);
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME | STATX_TYPE,
                &status) != 0 ||
        !S_ISREG(status.stx_mode))
        return std::nullopt;
    const QString birth = (status.stx_mask & STATX_BTIME)
                              ? QStringLiteral("%1.%2").arg(status.stx_btime.tv_sec).arg(status.stx_btime.tv_nsec)
                              : QString();
    FileIdentity identity;
    identity.made = QStringLiteral("%1:%2:%3:%4")
                        .arg(status.stx_dev_major)
                        .arg(status.stx_dev_minor)
                        .arg(status.stx_ino)
                        .arg(birth);
    identity.changed = QStringLiteral("%1.%2").arg(status.stx_ctime.tv_sec).arg(status.stx_ctime.tv_nsec);
    return identity;
#else
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink()) return std::nullopt;
    return FileIdentity{QString::number(file.birthTime().toMSecsSinceEpoch()),
                        QString::number(file.metadataChangeTime().toMSecsSinceEpoch())};
#endif
}

QString nameKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "<name>.<8 hex>.part": a body beside its name, as PendingFile names it.
bool isBodyBeside(const QString& path)
{
    static const QRegularExpression beside(QStringLiteral("\\.[0-9a-f]{8}\\.part$"));
    return beside.match(path).hasMatch();
}

} // namespace

static Placed renameToNameNotOnDisk(const QString& from, const QString& to);

bool IsNameBeingFetched(const QString& path)
{
    NamesBeingFetched& fetched = namesBeingFetched();
    const QMutexLocker locked(&fetched.lock);
    return fetched.names.contains(nameKey(path));
}

bool IsNameTaken(const QString& path)
{
    return nameInUse(path) || IsNameBeingFetched(path);
}

QString FreeFilePath(const QString& wanted)
{
    return UniqueFilePath(wanted, IsNameBeingFetched);
}

Placed RenameToFreeName(const QString& from, const QString& to)
{
    if (IsNameBeingFetched(to)) return Placed::Taken;
    return renameToNameNotOnDisk(from, to);
}

// Renames only while nothing stands under the name on disk, whoever is fetching it.
static Placed renameToNameNotOnDisk(const QString& from, const QString& to)
{
#ifdef Q_OS_LINUX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST) return Placed::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Placed::Failed;
    // A file system that knows no such rename: a second link takes the name only while it is free.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return Placed::Done;
    }
    if (errno == EEXIST) return Placed::Taken;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) return Placed::Failed;
#endif
    // A file system without links either (FAT): looked at, then renamed.
    if (nameInUse(to)) return Placed::Taken;
    std::error_code failed;
    std::filesystem::rename(fsPath(from), fsPath(to), failed);
    return failed ? Placed::Failed : Placed::Done;
}

PendingFile::PendingFile(QString target) : target_(std::move(target)) {}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::reserveTarget()
{
    if (reserved_ || nameInUse(target_)) return false;
    NamesBeingFetched& fetched = namesBeingFetched();
    const QMutexLocker locked(&fetched.lock);
    const QString key = nameKey(target_);
    if (fetched.names.contains(key)) return false;
    fetched.names.insert(key);
    reserved_ = true;
    return true;
}

void PendingFile::releaseTarget()
{
    if (!reserved_) return;
    reserved_ = false;
    NamesBeingFetched& fetched = namesBeingFetched();
    const QMutexLocker locked(&fetched.lock);
    fetched.names.remove(nameKey(target_));
}

QFile* PendingFile::openBody()
{
    if (body_) {
        // Fetched once more: the body starts from nothing, under the name it has.
        body_->close();
        if (!body_->open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
        return body_.get();
    }
    auto file = std::make_unique<QFile>();
    for (int attempt = 0; attempt < 8; ++attempt) {
        file->setFileName(
            target_ +
            QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            body_ = std::move(file);
            bodyPath_ = body_->fileName();
            bodyEntry_ = MadeFileEntry(bodyPath_);
            noteMade();
            return body_.get();
        }
        if (!nameInUse(file->fileName())) break; // not a name taken: the folder refuses
    }
    return nullptr;
}

bool PendingFile::closeBody()
{
    if (!body_) return false;
    if (body_->isOpen()) {
        body_->flush();
        body_->close();
    }
    return body_->error() == QFileDevice::NoError;
}

QStringList PendingFile::made() const
{
    QStringList files;
    if (!bodyPath_.isEmpty()) files << bodyEntry_;
    return files;
}

void PendingFile::setNote(std::function<void(const QStringList&)> note)
{
    note_ = std::move(note);
    noteMade();
}

void PendingFile::noteMade()
{
    if (note_) note_(made());
}

Placed PendingFile::putInPlace(const QString& path, bool replace)
{
    if (bodyPath_.isEmpty() || !closeBody()) return Placed::Failed;
    // The name is let go first, so that the body may take it.
    releaseTarget();
    Placed placed = Placed::Failed;
    if (replace && nameInUse(path)) {
        const QFileInfo there(path);
        // A file its owner made read-only is not one to replace, as a copy on the desktop would not.
        if (there.isFile() && !(there.permissions() & QFileDevice::WriteOwner)) {
            placed = Placed::Failed;
        } else {
            if (there.isFile()) QFile::setPermissions(bodyPath_, there.permissions());
            std::error_code failed;
            std::filesystem::rename(fsPath(bodyPath_), fsPath(path), failed);
            placed = failed ? Placed::Failed : Placed::Done;
        }
    } else if (replace) {
        // Free on disk, and may be replaced: another transfer fetching the name is passed by (the
        // later of two bodies for one name replaces the earlier, as the policy "覆盖" has it).
        placed = renameToNameNotOnDisk(bodyPath_, path);
    } else {
        placed = RenameToFreeName(bodyPath_, path);
    }
    if (placed == Placed::Done) {
        body_.reset();
        bodyPath_.clear();
        bodyEntry_.clear();
    }
    noteMade();
    return placed;
}

void PendingFile::discard()
{
    const bool held = !bodyPath_.isEmpty();
    if (body_) {
        body_->close();
        QFile::remove(bodyPath_);
        body_.reset();
    }
    bodyPath_.clear();
    bodyEntry_.clear();
    releaseTarget();
    if (held) noteMade();
}

QString FileMark(const QString& path)
{
    const QFileInfo file(path);
    const std::optional<FileIdentity> identity = identityOf(path);
    if (!file.isFile() || !identity) return {};
    return file.absoluteFilePath() + QLatin1Char('\n') + QString::number(file.size()) + QLatin1Char('\n') +
           QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') + identity->made +
           QLatin1Char('\n') + identity->changed;
}

bool IsMarkedFile(const QString& path, const QString& mark)
{
    // A mark of an earlier version's (path, size and time only) proves too little: no longer matched.
    const QStringList parts = mark.split(QLatin1Char('\n'));
    if (parts.size() != 5 || !IsSamePath(parts[0], path)) return false;
    return FileMark(path).split(QLatin1Char('\n')).mid(1) == parts.mid(1);
}

bool DeleteMarkedFile(const QString& path, const QString& mark)
{
    if (!IsMarkedFile(path, mark)) return false;
    const bool removed = QFile::remove(path);
    if (removed) qCInfo(lcTransfers).noquote() << "deleted a file of the program's own:" << path;
    return removed;
}

QString MadeFileEntry(const QString& path)
{
    const std::optional<FileIdentity> identity = identityOf(path);
    return identity ? path + QLatin1Char('\t') + identity->made : QString();
}

QString MadeFilePath(const QString& entry)
{
    return entry.section(QLatin1Char('\t'), 0, 0);
}

int RemoveLeftovers(const QStringList& made)
{
    int removed = 0;
    for (const QString& entry : made) {
        // Only a body beside its name, and only the very file the transfer made: the same inode,
        // born when it was. A list edited since names nothing else into deletion.
        const QString path = MadeFilePath(entry);
        if (!entry.contains(QLatin1Char('\t')) || !isBodyBeside(path)) continue;
        if (MadeFileEntry(path) != entry) continue;
        if (QFile::remove(path)) ++removed;
    }
    return removed;
}

Placed CopyFileInto(const QString& source, const QString& target, bool replace,
                    const std::function<void()>& betweenBlocks)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return Placed::Failed;
    PendingFile copy(target);
    QFile* out = copy.openBody();
    if (!out) return Placed::Failed;
    for (;;) {
        const QByteArray block = in.read(kCopyBlock);
        if (block.isEmpty()) break;
        if (out->write(block) != block.size()) return Placed::Failed;
        if (betweenBlocks) betweenBlocks();
    }
    if (in.error() != QFileDevice::NoError || !out->flush()) return Placed::Failed;
    // The copy bears the source's time, so that "same size and time" knows it again.
    out->setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return copy.putInPlace(target, replace);
}

} // namespace Lunovex
