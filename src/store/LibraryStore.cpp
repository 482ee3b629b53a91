#include "store/LibraryStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace Lunovex {

namespace {

bool g_enabled = true;

const QString kDriver = QStringLiteral("QSQLITE");
// "LNVX": a database of this program's, told apart from any other SQLite file.
constexpr qint64 kApplicationId = 0x4C4E5658;
constexpr int kSchemaVersion = 2;

const QString kColumns = QStringLiteral("lookup_key, doi, title, pdf_address, article_address, result_page, "
                                        "file_path, file_size, sha256, fetched_at, file_modified");

const QStringList kCreate = {
    QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
    QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
    QStringLiteral("CREATE TABLE articles (lookup_key TEXT PRIMARY KEY NOT NULL, doi TEXT NOT NULL, "
                   "title TEXT NOT NULL, pdf_address TEXT NOT NULL, article_address TEXT NOT NULL, "
                   "result_page TEXT NOT NULL, file_path TEXT NOT NULL, file_size INTEGER NOT NULL, "
                   "sha256 TEXT NOT NULL, fetched_at TEXT NOT NULL, file_modified TEXT NOT NULL DEFAULT '')"),
};

// What each version after the first adds to a library of the version before.
const QStringList kUpgradeFrom1 = {
    QStringLiteral("ALTER TABLE articles ADD COLUMN file_modified TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("PRAGMA user_version = 2"),
};

// The time a file was last written, to the millisecond, as the library keeps it.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The first value a statement gives; nothing when it fails.
std::optional<QVariant> firstValue(QSqlQuery& query, const QString& sql)
{
    if (!query.exec(sql)) return std::nullopt;
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

void dropConnection(const QString& name)
{
    if (name.isEmpty() || !QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase openConnection(const QString& name, const QString& path, int busyMs)
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(kDriver, name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    db.open();
    return db;
}

// Only SQLite's own word (SQLITE_CORRUPT, SQLITE_NOTADB, their extended codes) makes a file damaged;
// one another connection holds, a full, read-only or failing disk, a folder that cannot be opened
// leave it as it is: it may be whole, and moving it aside would lose every record.
bool saysDamaged(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric && (code % 256 == 11 || code % 256 == 26);
}

// The database and what SQLite keeps beside it, moved out of the way together so that a new database
// at the path never meets the old one's log.
QString moveAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) return {};
    QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return aside;
}

} // namespace

// Reads each file for its SHA-256 and writes its record, on the store's thread, through a
// connection of its own (a connection serves the thread that made it).
class LibraryStore::Writer : public QObject
{
public:
    Writer(LibraryStore* store, QString path, QString connection)
        : store_(store), path_(std::move(path)), connection_(std::move(connection))
    {}

    void write(LibraryRecord record, quint64 serial)
    {
        const bool ok = !store_->stopping_ && hash(record) && insert(record);
        if (!ok) qCInfo(lcLibrary).noquote() << "not recorded:" << record.key;
        QMetaObject::invokeMethod(
            store_, [store = store_, key = record.key, serial, ok] { store->writeDone(key, serial, ok); },
            Qt::QueuedConnection);
    }

    void finish()
    {
        insert_.reset();
        dropConnection(connection_);
    }

private:
    // The file's SHA-256, a block at a time (a close lets go between two blocks); false when the
    // file is not the one that was added (written over since: another size or time of writing).
    bool hash(LibraryRecord& record) const
    {
        QFile file(record.filePath);
        QCryptographicHash sha(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly)) return false;
        QByteArray block(256 * 1024, Qt::Uninitialized);
        for (qint64 got; (got = file.read(block.data(), block.size())) > 0;) {
            if (store_->stopping_) return false;
            sha.addData(QByteArrayView(block.constData(), got));
        }
        if (file.error() != QFileDevice::NoError || file.pos() != record.fileSize ||
            QFileInfo(record.filePath).lastModified() != record.fileModified)
            return false;
        record.sha256 = QString::fromLatin1(sha.result().toHex());
        return true;
    }

    bool insert(const LibraryRecord& r)
    {
        if (!insert_) {
            // A library another program holds is waited for a little, never for long.
            QSqlDatabase db = openConnection(connection_, path_, 1000);
            if (!db.isOpen()) return false;
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            insert_ = std::make_unique<QSqlQuery>(db);
            if (!insert_->prepare(
                    QStringLiteral(
                        "INSERT OR REPLACE INTO articles (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(kColumns))) {
                qCInfo(lcLibrary).noquote() << "cannot write:" << insert_->lastError().text();
                insert_.reset();
                return false;
            }
        }
        const QVariantList values = {r.key,
                                     r.doi,
                                     r.title,
                                     r.pdfAddress,
                                     r.articleAddress,
                                     r.resultPage,
                                     r.filePath,
                                     r.fileSize,
                                     r.sha256,
                                     r.fetchedAt.toUTC().toString(Qt::ISODate),
                                     timeText(r.fileModified)};
        // A null text would go in as NULL: an empty one goes in as empty.
        for (int i = 0; i < values.size(); ++i)
            insert_->bindValue(i, values[i].typeId() == QMetaType::QString && values[i].toString().isNull()
                                      ? QVariant(QStringLiteral(""))
                                      : values[i]);
        const bool ok = insert_->exec();
        if (!ok) qCInfo(lcLibrary).noquote() << "write failed:" << insert_->lastError().text();
        insert_->finish();
        return ok;
    }

    LibraryStore* store_;
    QString path_;
    QString connection_;
    std::unique_ptr<QSqlQuery> insert_;
};

LibraryStore::LibraryStore(QObject* parent)
    : QObject(parent), connection_(QStringLiteral("lunovex-library-%1").arg(quintptr(this), 0, 16))
{
    thread_.setObjectName(QStringLiteral("library writer"));
}

LibraryStore::~LibraryStore()
{
    stopWriter();
    closeReader();
}

LibraryStore::Opened LibraryStore::open(const QString& path)
{
    stopWriter();
    closeReader();
    path_ = path;
    setAside_.clear();
    // Without the driver nothing can be told about the file: it is left as it is.
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        qCInfo(lcLibrary) << "Qt's SQLite driver is not installed: no library";
        return Opened::Unavailable;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());

    Opened opened = Opened::Ready;
    stopping_ = false;
    // Whatever stands at the path that is no file (a folder) is no library: it goes aside whole.
    if (const QFileInfo there(path); there.exists() && !there.isFile()) {
        setAside_ = moveAside(path);
        if (setAside_.isEmpty()) return Opened::Unavailable;
        opened = Opened::Replaced;
    }
    if (const Check check = openChecked(); check != Check::Whole) {
        closeReader();
        // One that may be whole (in use, a disk that refuses it) is left as it is: this window goes
        // without.
        if (check == Check::Damaged && QFileInfo::exists(path)) setAside_ = moveAside(path);
        if (setAside_.isEmpty() || openChecked() != Check::Whole) {
            closeReader();
            qCInfo(lcLibrary).noquote() << "no library at" << path;
            return Opened::Unavailable;
        }
        opened = Opened::Replaced;
    }
    if (opened == Opened::Replaced)
        qCInfo(lcLibrary).noquote() << "a damaged library was moved to" << setAside_;
    writer_ = new Writer(this, path_, connection_ + QStringLiteral("-write"));
    writer_->moveToThread(&thread_);
    // Bookkeeping: below the transfers and the window, but never starved (an idle thread may wait for
    // ever on a busy machine, and the records with it).
    thread_.start(QThread::LowPriority);
    return opened;
}

// Opens the reading connection and sees that the file is a whole database of this program's (a new
// one is set up): damaged when it cannot be opened, does not hold together or is another program's.
LibraryStore::Check LibraryStore::openChecked()
{
    QSqlDatabase db = openConnection(connection_, path_, 200);
    const auto judged = [](const QSqlError& error) {
        return saysDamaged(error) ? Check::Damaged : Check::Unavailable;
    };
    if (!db.isOpen()) return judged(db.lastError());
    QSqlQuery query(db);
    const auto failed = [&] { return judged(query.lastError()); };
    // Statements that set the file up, all or none; what went wrong when they did not.
    const auto inOneTransaction = [&](const QStringList& statements) -> std::optional<Check> {
        if (!db.transaction()) return judged(db.lastError());
        for (const QString& sql : statements)
            if (!query.exec(sql)) {
                const Check result = failed();
                db.rollback();
                return result;
            }
        if (!db.commit()) return judged(db.lastError());
        return std::nullopt;
    };
    // Nothing is changed in a file before it is known to be whole and ours.
    const std::optional<QVariant> check = firstValue(query, QStringLiteral("PRAGMA quick_check"));
    if (!check) return failed();
    if (check->toString() != QLatin1String("ok")) return Check::Damaged;
    const std::optional<QVariant> id = firstValue(query, QStringLiteral("PRAGMA application_id"));
    const std::optional<QVariant> tables =
        firstValue(query, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!id || !tables) return failed();
    if (id->toLongLong() == 0 && tables->toLongLong() == 0) {
        if (const std::optional<Check> broken = inOneTransaction(kCreate)) return *broken;
    } else if (id->toLongLong() != kApplicationId) {
        return Check::Damaged;
    }
    const std::optional<QVariant> version = firstValue(query, QStringLiteral("PRAGMA user_version"));
    if (!version) return failed();
    if (version->toInt() == 1) {
        // A library of the first version gains what the second records.
        if (const std::optional<Check> broken = inOneTransaction(kUpgradeFrom1)) return *broken;
    } else if (version->toInt() != kSchemaVersion) {
        return Check::Damaged;
    }
    const std::optional<QVariant> mode = firstValue(query, QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode) return failed();
    // A file system that cannot hold the write-ahead log leaves the library unused, not damaged.
    if (mode->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) return Check::Unavailable;
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));

    reader_ = std::make_unique<QSqlQuery>(db);
    reader_->setForwardOnly(true);
    if (!reader_->prepare(QStringLiteral("SELECT %1 FROM articles WHERE lookup_key = ?").arg(kColumns))) {
        const Check result = judged(reader_->lastError());
        reader_.reset();
        return result;
    }
    return Check::Whole;
}

void LibraryStore::closeReader()
{
    reader_.reset();
    dropConnection(connection_);
}

void LibraryStore::stopWriter()
{
    if (!writer_) return;
    // Queued behind the writes still waiting, so they are done first.
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->finish(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete writer_;
    writer_ = nullptr;
    // Their reports are of no use any more.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    pending_.clear();
    inFlight_ = 0;
}

std::optional<LibraryRecord> LibraryStore::find(const QString& key) const
{
    if (const auto waiting = pending_.constFind(key); waiting != pending_.cend()) return waiting->record;
    if (!reader_) return std::nullopt;
    reader_->bindValue(0, key);
    if (!reader_->exec()) {
        qCInfo(lcLibrary).noquote() << "lookup failed:" << reader_->lastError().text();
        return std::nullopt;
    }
    std::optional<LibraryRecord> found;
    if (reader_->next()) {
        LibraryRecord r;
        r.key = reader_->value(0).toString();
        r.doi = reader_->value(1).toString();
        r.title = reader_->value(2).toString();
        r.pdfAddress = reader_->value(3).toString();
        r.articleAddress = reader_->value(4).toString();
        r.resultPage = reader_->value(5).toString();
        r.filePath = reader_->value(6).toString();
        r.fileSize = reader_->value(7).toLongLong();
        r.sha256 = reader_->value(8).toString();
        r.fetchedAt = QDateTime::fromString(reader_->value(9).toString(), Qt::ISODate);
        r.fileModified = QDateTime::fromString(reader_->value(10).toString(), Qt::ISODateWithMs);
        found = r;
    }
    // A read left open would hold its snapshot of the database.
    reader_->finish();
    return found;
}

void LibraryStore::add(const LibraryRecord& record)
{
    if (!writer_ || record.key.isEmpty()) return;
    LibraryRecord r = record;
    // The file as it is now: the writer records it only if it is still so when it reads it.
    const QFileInfo file(r.filePath);
    if (r.fileSize < 0) r.fileSize = file.size();
    if (!r.fileModified.isValid()) r.fileModified = file.lastModified();
    const quint64 serial = ++serial_;
    pending_.insert(r.key, {r, serial});
    ++inFlight_;
    QMetaObject::invokeMethod(
        writer_, [w = writer_, r, serial] { w->write(r, serial); }, Qt::QueuedConnection);
}

void LibraryStore::writeDone(const QString& key, quint64 serial, bool ok)
{
    if (inFlight_ > 0) --inFlight_;
    if (const auto waiting = pending_.constFind(key); waiting != pending_.cend() && waiting->serial == serial)
        pending_.remove(key);
    emit written(key, ok);
}

void LibraryStore::close(milliseconds limit)
{
    closeReader();
    closing() << this;
    setParent(nullptr); // it outlives its window for as long as its writes take
    if (!writer_) {
        closed();
        return;
    }
    // What is still queued after the limit is let go, so that a close never takes long.
    QTimer::singleShot(limit, this, [this] {
        if (inFlight_ > 0)
            qCInfo(lcLibrary).noquote() << inFlight_ << "records not written: the library closed first";
        stopping_ = true;
    });
    // Queued behind the writes still waiting: once it has run, each is written or let go.
    QMetaObject::invokeMethod(
        writer_,
        [w = writer_, store = this] {
            w->finish();
            QMetaObject::invokeMethod(
                store, [store] { store->closed(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LibraryStore::closed()
{
    if (writer_) {
        // The writer has finished: its thread is idle and ends at once.
        thread_.quit();
        thread_.wait();
        delete writer_;
        writer_ = nullptr;
        pending_.clear();
        inFlight_ = 0;
    }
    closing().removeOne(this);
    deleteLater();
}

QList<LibraryStore*>& LibraryStore::closing()
{
    static QList<LibraryStore*> stores;
    return stores;
}

void LibraryStore::endClosing()
{
    const QList<LibraryStore*> stores = closing();
    closing().clear();
    for (LibraryStore* store : stores) {
        store->stopping_ = true; // at the program's end what is left is let go
        delete store;
    }
}

bool LibraryStore::enabled()
{
    return g_enabled;
}

void LibraryStore::setEnabled(bool enabled)
{
    g_enabled = enabled;
}

} // namespace Lunovex
