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

#include <algorithm>

namespace Lunovex {

namespace {

bool g_enabled = true;

const QString kDriver = QStringLiteral("QSQLITE");
// "LNVX": a database of this program's, told apart from any other SQLite file.
constexpr qint64 kApplicationId = 0x4C4E5658;
constexpr int kSchemaVersion = 5;

const QString kColumns = QStringLiteral("lookup_key, doi, title, pdf_address, article_address, result_page, "
                                        "file_path, file_size, sha256, fetched_at, file_modified, "
                                        "authors, pdf_title, journal, volume, issue, first_page, last_page, "
                                        "year, pub_date, pdf_doi, issn, publisher, page_count");
constexpr int kColumnCount = 24;

// What the third version added: what the PDF says of its article.
const QStringList kArticleColumns = {
    QStringLiteral("authors TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("pdf_title TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("journal TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("volume TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("issue TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("first_page TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("last_page TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("year INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("pub_date TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("pdf_doi TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("issn TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("publisher TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("page_count INTEGER NOT NULL DEFAULT 0"),
};

// Where each page of the index stands (its record and its number), apart from its text: a search
// that finds thousands of pages reads this small index for them, not thousands of pages of text
// (the fifth version).
const QString kPagePlaceIndex =
    QStringLiteral("CREATE INDEX page_texts_place ON page_texts (id, lookup_key, page)");

// What the fourth version added: the text of each page, indexed twice: by words (letter case and
// accents aside) and by three-character pieces, which find words of scripts written without spaces
// (Chinese, Japanese). The text is kept once, in page_texts; both indexes read it from there and are
// kept in step by triggers. A record's text_state says whether its pages are in (1), could not be read
// (2) or are still to come (0); it is written with the pages, in one transaction.
const QStringList kTextSchema = {
    QStringLiteral("CREATE TABLE page_texts (id INTEGER PRIMARY KEY, lookup_key TEXT NOT NULL, "
                   "page INTEGER NOT NULL, body TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX page_texts_key ON page_texts (lookup_key)"),
    QStringLiteral(
        "CREATE VIRTUAL TABLE page_words USING fts5(body, content='page_texts', content_rowid='id', "
        "tokenize='unicode61 remove_diacritics 2')"),
    QStringLiteral(
        "CREATE VIRTUAL TABLE page_pieces USING fts5(body, content='page_texts', content_rowid='id', "
        "tokenize='trigram')"),
    QStringLiteral("CREATE TRIGGER page_texts_in AFTER INSERT ON page_texts BEGIN "
                   "INSERT INTO page_words (rowid, body) VALUES (new.id, new.body); "
                   "INSERT INTO page_pieces (rowid, body) VALUES (new.id, new.body); END"),
    QStringLiteral(
        "CREATE TRIGGER page_texts_out AFTER DELETE ON page_texts BEGIN "
        "INSERT INTO page_words (page_words, rowid, body) VALUES ('delete', old.id, old.body); "
        "INSERT INTO page_pieces (page_pieces, rowid, body) VALUES ('delete', old.id, old.body); END"),
    QStringLiteral("CREATE TRIGGER articles_out AFTER DELETE ON articles BEGIN "
                   "DELETE FROM page_texts WHERE lookup_key = old.lookup_key; END"),
    QStringLiteral("CREATE INDEX articles_text_state ON articles (text_state, fetched_at)"),
    kPagePlaceIndex,
};

const QStringList kCreate =
    QStringList{
        QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
        QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
        QStringLiteral(
            "CREATE TABLE articles (lookup_key TEXT PRIMARY KEY NOT NULL, doi TEXT NOT NULL, "
            "title TEXT NOT NULL, pdf_address TEXT NOT NULL, article_address TEXT NOT NULL, "
            "result_page TEXT NOT NULL, file_path TEXT NOT NULL, file_size INTEGER NOT NULL, "
            "sha256 TEXT NOT NULL, fetched_at TEXT NOT NULL, file_modified TEXT NOT NULL DEFAULT '', "
            "%1, text_state INTEGER NOT NULL DEFAULT 0)")
            .arg(kArticleColumns.join(QStringLiteral(", "))),
    } +
    kTextSchema;

// What each version adds to a library of the version before it, from the first on; a library of an
// older version is brought up to date in place, one version after the other, in one transaction.
QStringList upgradeFrom(int version)
{
    QStringList statements;
    if (version < 2)
        statements << QStringLiteral(
            "ALTER TABLE articles ADD COLUMN file_modified TEXT NOT NULL DEFAULT ''");
    if (version < 3)
        for (const QString& column : kArticleColumns)
            statements << QStringLiteral("ALTER TABLE articles ADD COLUMN ") + column;
    // Every record of an older library has its text indexed in the background from now on.
    if (version < 4)
        statements << QStringLiteral("ALTER TABLE articles ADD COLUMN text_state INTEGER NOT NULL DEFAULT 0")
                   << kTextSchema;
    // The fifth keeps the text as the index now takes it (ligatures as their letters, a Chinese word
    // broken over two lines as one): every record's text is read again, its older pages found until
    // then.
    else if (version < 5)
        statements << kPagePlaceIndex << QStringLiteral("UPDATE articles SET text_state = 0");
    statements << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
    return statements;
}

// A time as the library writes it ("2026-03-07T09:30:00Z"), read without Qt's general parser (tens
// of thousands are read for a list); any other form through it.
QDateTime utcTimeFrom(const QString& text)
{
    const auto digits = [&text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const int digit = text.at(i).digitValue();
            if (digit < 0) return -1;
            value = value * 10 + digit;
        }
        return value;
    };
    if (text.size() == 20 && text.at(10) == QLatin1Char('T') && text.at(19) == QLatin1Char('Z')) {
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
        if (date.isValid() && time.isValid()) return QDateTime(date, time, Qt::UTC);
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

// Authors are kept one a line (each is one line).
QString authorsText(const QStringList& authors)
{
    return authors.join(QLatin1Char('\n'));
}

QStringList authorsFrom(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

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

// A record as a statement that selects kColumns gives it.
LibraryRecord recordFrom(const QSqlQuery& q)
{
    LibraryRecord r;
    r.key = q.value(0).toString();
    r.doi = q.value(1).toString();
    r.title = q.value(2).toString();
    r.pdfAddress = q.value(3).toString();
    r.articleAddress = q.value(4).toString();
    r.resultPage = q.value(5).toString();
    r.filePath = q.value(6).toString();
    r.fileSize = q.value(7).toLongLong();
    r.sha256 = q.value(8).toString();
    r.fetchedAt = utcTimeFrom(q.value(9).toString());
    r.fileModified = QDateTime::fromString(q.value(10).toString(), Qt::ISODateWithMs);
    ArticleMetadata& a = r.article;
    a.authors = authorsFrom(q.value(11).toString());
    a.title = q.value(12).toString();
    a.journal = q.value(13).toString();
    a.volume = q.value(14).toString();
    a.issue = q.value(15).toString();
    a.firstPage = q.value(16).toString();
    a.lastPage = q.value(17).toString();
    a.year = q.value(18).toInt();
    a.date = QDate::fromString(q.value(19).toString(), Qt::ISODate);
    a.doi = q.value(20).toString();
    a.issn = q.value(21).toString();
    a.publisher = q.value(22).toString();
    a.pageCount = q.value(23).toInt();
    return r;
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

QString LibraryKey(const QString& doi, const QString& pdfAddress)
{
    return doi.isEmpty() ? QStringLiteral("url:") + pdfAddress : QStringLiteral("doi:") + doi.toLower();
}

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
        const bool ok = !store_->stopping_ && hash(record) && describe(record) && insert(record);
        if (!ok) qCInfo(lcLibrary).noquote() << "not recorded:" << record.key;
        QMetaObject::invokeMethod(
            store_, [store = store_, key = record.key, serial, ok] { store->writeDone(key, serial, ok); },
            Qt::QueuedConnection);
    }

    // Forgets the records, all or none.
    void remove(const QStringList& keys)
    {
        bool ok = writable();
        if (ok) {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            QSqlQuery remove(db);
            ok = db.transaction() &&
                 remove.prepare(QStringLiteral("DELETE FROM articles WHERE lookup_key = ?"));
            for (const QString& key : keys) {
                if (!ok) break;
                remove.bindValue(0, key);
                ok = remove.exec();
            }
            if (!ok) qCInfo(lcLibrary).noquote() << "cannot forget:" << remove.lastError().text();
            ok = ok ? db.commit() : (db.rollback(), false);
        }
        QMetaObject::invokeMethod(
            store_, [store = store_, keys, ok] { emit store->removed(keys, ok); }, Qt::QueuedConnection);
    }

    // What a list of the records shows, the newest first.
    void list()
    {
        QList<LibraryRecord> records;
        if (writable()) {
            QSqlQuery query(QSqlDatabase::database(connection_, false));
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral(
                    "SELECT lookup_key, doi, title, file_path, fetched_at, pdf_title, authors, "
                    "journal, year, pdf_doi, page_count FROM articles ORDER BY fetched_at DESC"))) {
                while (query.next()) {
                    LibraryRecord r;
                    r.key = query.value(0).toString();
                    r.doi = query.value(1).toString();
                    r.title = query.value(2).toString();
                    r.filePath = query.value(3).toString();
                    r.fetchedAt = utcTimeFrom(query.value(4).toString());
                    r.article.title = query.value(5).toString();
                    r.article.authors = authorsFrom(query.value(6).toString());
                    r.article.journal = query.value(7).toString();
                    r.article.year = query.value(8).toInt();
                    r.article.doi = query.value(9).toString();
                    r.article.pageCount = query.value(10).toInt();
                    records.append(std::move(r));
                }
            } else {
                qCInfo(lcLibrary).noquote() << "cannot list:" << query.lastError().text();
            }
        }
        QMetaObject::invokeMethod(
            store_,
            [store = store_, records = std::move(records)]() mutable { store->listDone(std::move(records)); },
            Qt::QueuedConnection);
    }

    // A record's pages and its mark, together or not at all; a record replaced meanwhile (another file
    // of the same key) or forgotten is left as it is.
    void writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole)
    {
        const QString& key = file.key;
        bool ok = !store_->stopping_ && writable();
        if (ok) {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            QSqlQuery q(db);
            ok = db.transaction();
            ok = ok &&
                 q.prepare(QStringLiteral("SELECT file_path, sha256 FROM articles WHERE lookup_key = ?"));
            if (ok) {
                q.addBindValue(key);
                ok = q.exec() && q.next() && q.value(0).toString() == file.filePath &&
                     q.value(1).toString() == file.sha256;
                q.finish();
            }
            // Pages of this file read before (a library of an earlier version, whose text is read
            // again) are replaced by a read that is whole only: one that is not (the file gone since, a
            // disk not there now, a helper that gave up) would leave less to find than before.
            bool keepOlder = false;
            if (ok && !whole) {
                ok = q.prepare(QStringLiteral("SELECT 1 FROM page_texts WHERE lookup_key = ? LIMIT 1"));
                if (ok) {
                    q.addBindValue(key);
                    ok = q.exec();
                    keepOlder = ok && q.next();
                    q.finish();
                }
            }
            if (ok && !keepOlder) {
                dropPages_->bindValue(0, key);
                ok = dropPages_->exec();
                dropPages_->finish();
                ok = ok && q.prepare(QStringLiteral(
                               "INSERT INTO page_texts (lookup_key, page, body) VALUES (?, ?, ?)"));
                for (const LibraryPage& page : pages) {
                    if (!ok || store_->stopping_) {
                        ok = false;
                        break;
                    }
                    // A page without a word adds nothing to find.
                    const QString text = IndexedText(page.text);
                    if (text.trimmed().isEmpty()) continue;
                    q.bindValue(0, key);
                    q.bindValue(1, page.page);
                    q.bindValue(2, text);
                    ok = q.exec();
                }
            }
            ok = ok && q.prepare(QStringLiteral("UPDATE articles SET text_state = ? WHERE lookup_key = ?"));
            if (ok) {
                q.addBindValue(whole ? 1 : 2);
                q.addBindValue(key);
                ok = q.exec();
            }
            q.finish();
            if (ok) ok = db.commit();
            if (!ok) {
                qCInfo(lcLibrary).noquote() << "text not recorded:" << key << q.lastError().text();
                db.rollback();
            }
        }
        QMetaObject::invokeMethod(
            store_, [store = store_, key, ok] { emit store->textWritten(key, ok); }, Qt::QueuedConnection);
    }

    void finish()
    {
        insert_.reset();
        dropPages_.reset();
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

    // What the file says of its article, read after its hash (a file written over meanwhile was
    // turned down there); false only when the store is closing.
    bool describe(LibraryRecord& record) const
    {
        if (store_->fileReader_) record.article = store_->fileReader_(record.filePath);
        // The DOI the file names fills a record whose address named none; one that differs from the
        // address's stays beside it (article.doi), never over it.
        if (record.doi.isEmpty()) record.doi = record.article.doi;
        return !store_->stopping_;
    }

    // The writer's connection and its prepared insert, made on first use.
    bool writable()
    {
        if (insert_) return true;
        // A library another program holds is waited for a little, never for long.
        QSqlDatabase db = openConnection(connection_, path_, 1000);
        if (!db.isOpen()) return false;
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        insert_ = std::make_unique<QSqlQuery>(db);
        if (!insert_->prepare(
                QStringLiteral("INSERT OR REPLACE INTO articles (%1) VALUES (%2)")
                    .arg(kColumns, QStringList(kColumnCount, QStringLiteral("?")).join(QLatin1Char(','))))) {
            qCInfo(lcLibrary).noquote() << "cannot write:" << insert_->lastError().text();
            insert_.reset();
            return false;
        }
        dropPages_ = std::make_unique<QSqlQuery>(db);
        if (!dropPages_->prepare(QStringLiteral("DELETE FROM page_texts WHERE lookup_key = ?"))) {
            qCInfo(lcLibrary).noquote() << "cannot write:" << dropPages_->lastError().text();
            insert_.reset();
            dropPages_.reset();
            return false;
        }
        return true;
    }

    bool insert(const LibraryRecord& r)
    {
        if (!writable()) return false;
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
                                     timeText(r.fileModified),
                                     authorsText(r.article.authors),
                                     r.article.title,
                                     r.article.journal,
                                     r.article.volume,
                                     r.article.issue,
                                     r.article.firstPage,
                                     r.article.lastPage,
                                     r.article.year,
                                     r.article.date.isValid() ? r.article.date.toString(Qt::ISODate)
                                                              : QString(),
                                     r.article.doi,
                                     r.article.issn,
                                     r.article.publisher,
                                     r.article.pageCount};
        // A null text would go in as NULL: an empty one goes in as empty.
        for (int i = 0; i < values.size(); ++i)
            insert_->bindValue(i, values[i].typeId() == QMetaType::QString && values[i].toString().isNull()
                                      ? QVariant(QStringLiteral(""))
                                      : values[i]);
        // A record replaced (a new file for the key) has its text indexed again: its old pages go
        // with the old record.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        bool ok = db.transaction();
        dropPages_->bindValue(0, r.key);
        ok = ok && dropPages_->exec() && insert_->exec();
        if (!ok) {
            qCInfo(lcLibrary).noquote()
                << "write failed:" << insert_->lastError().text() << dropPages_->lastError().text();
            db.rollback();
        }
        insert_->finish();
        dropPages_->finish();
        return ok && db.commit();
    }

    LibraryStore* store_;
    QString path_;
    QString connection_;
    std::unique_ptr<QSqlQuery> insert_;
    std::unique_ptr<QSqlQuery> dropPages_;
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
        if (check == Check::Newer) {
            qCInfo(lcLibrary).noquote() << "the library at" << path << "is of a later version: left as it is";
            return Opened::Newer;
        }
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
    if (version->toInt() >= 1 && version->toInt() < kSchemaVersion) {
        // An older library gains what the later versions record.
        if (const std::optional<Check> broken = inOneTransaction(upgradeFrom(version->toInt())))
            return *broken;
    } else if (version->toInt() > kSchemaVersion) {
        // A later version's: it is whole for that version, and nothing here may change it.
        return Check::Newer;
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
    if (reader_->next()) found = recordFrom(*reader_);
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

void LibraryStore::writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole)
{
    if (!writer_) {
        QMetaObject::invokeMethod(
            this, [this, key = file.key] { emit textWritten(key, false); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        writer_, [w = writer_, file, pages, whole] { w->writeText(file, pages, whole); },
        Qt::QueuedConnection);
}

std::optional<TextToIndex> LibraryStore::nextWithoutText(const QSet<QString>& skip) const
{
    if (!reader_) return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT lookup_key, file_path, sha256 FROM articles WHERE text_state = 0 "
                                   "ORDER BY fetched_at DESC LIMIT %1")
                        .arg(skip.size() + 1))) {
        qCInfo(lcLibrary).noquote() << "lookup failed:" << query.lastError().text();
        return std::nullopt;
    }
    std::optional<TextToIndex> next;
    while (!next && query.next())
        if (const QString key = query.value(0).toString(); !skip.contains(key))
            next = TextToIndex{key, query.value(1).toString(), query.value(2).toString()};
    query.finish();
    return next;
}

int LibraryStore::countWithoutText() const
{
    if (!reader_) return 0;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    int count = 0;
    if (query.exec(QStringLiteral("SELECT count(*) FROM articles WHERE text_state = 0")) && query.next())
        count = query.value(0).toInt();
    query.finish();
    return count;
}

QList<TextHit> LibraryStore::searchText(const QString& path, const TextQuery& query, int most)
{
    QList<TextHit> hits;
    if (query.isEmpty() || most <= 0) return hits;
    const QString name = QStringLiteral("lunovex-search-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
    {
        QSqlDatabase db = openConnection(name, path, 200);
        if (!db.isOpen()) {
            dropConnection(name);
            return hits;
        }
        // The index that finds pages: the word index when there are Latin words (its snippets mark
        // whole words), else the pieces; the other index, and the short terms, narrow what it found.
        const bool byWords = !query.words.isEmpty();
        const bool byPieces = !query.pieces.isEmpty();
        QString sql;
        if (byWords || byPieces) {
            const QString index = byWords ? QStringLiteral("page_words") : QStringLiteral("page_pieces");
            sql =
                QStringLiteral(
                    "SELECT p.lookup_key, p.page, p.id FROM %1 "
                    "JOIN page_texts p INDEXED BY page_texts_place ON p.id = %1.rowid WHERE %1 MATCH :first")
                    .arg(index);
            if (byWords && byPieces)
                sql += QStringLiteral(
                    " AND p.id IN (SELECT rowid FROM page_pieces WHERE page_pieces MATCH :second)");
        } else {
            sql = QStringLiteral("SELECT p.lookup_key, p.page, p.id FROM page_texts p WHERE 1");
        }
        for (int i = 0; i < query.short_.size(); ++i)
            sql += QStringLiteral(" AND instr(lower(p.body), :short%1) > 0").arg(i);
        // Pages come in the order they were written, a PDF's in its order: the first one of each
        // record is where it is found first; where the words stand together comes before where they
        // are all, apart.
        QSet<QString> seen;
        QList<qint64> ids;
        qsizetype byPhrase = 0; // the first hits, found by the phrase
        const auto findPages = [&](const QString& first) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = q.prepare(sql);
            if (ok) {
                if (byWords || byPieces) q.bindValue(QStringLiteral(":first"), first);
                if (byWords && byPieces) q.bindValue(QStringLiteral(":second"), query.pieces);
                for (int i = 0; i < query.short_.size(); ++i)
                    q.bindValue(QStringLiteral(":short%1").arg(i), query.short_[i].toLower());
                ok = q.exec();
            }
            while (ok && q.next() && hits.size() < most) {
                const QString key = q.value(0).toString();
                if (seen.contains(key)) continue;
                seen.insert(key);
                hits.append(TextHit{key, q.value(1).toInt(), {}});
                ids.append(q.value(2).toLongLong());
            }
            if (!ok) qCInfo(lcLibrary).noquote() << "search failed:" << q.lastError().text();
        };
        if (!query.phrase.isEmpty()) findPages(query.phrase);
        byPhrase = hits.size();
        if (hits.size() < most) findPages(byWords ? query.words : query.pieces);
        // The snippets, of the pages shown only: cut around the words where the page holds them as
        // typed (a read of the page by its id), else by the index (accents or letter case apart
        // from what was typed), which costs a search of its own for each.
        QSqlQuery snippet(db);
        snippet.setForwardOnly(true);
        const bool indexSnippet =
            (byWords || byPieces) &&
            snippet.prepare(QStringLiteral("SELECT snippet(%1, 0, char(1), char(2), char(8230), 12) FROM %1 "
                                           "WHERE %1 MATCH :first AND rowid = :id")
                                .arg(byWords ? QStringLiteral("page_words") : QStringLiteral("page_pieces")));
        // The pages' text in one read: a statement for each page cost more than reading them.
        QHash<qint64, QString> texts;
        texts.reserve(ids.size());
        {
            QStringList idList;
            idList.reserve(ids.size());
            for (const qint64 id : std::as_const(ids))
                idList.append(QString::number(id));
            QSqlQuery body(db);
            body.setForwardOnly(true);
            if (body.prepare(QStringLiteral(
                    "SELECT id, body FROM page_texts WHERE id IN (SELECT value FROM json_each(?))"))) {
                body.addBindValue(QLatin1Char('[') + idList.join(QLatin1Char(',')) + QLatin1Char(']'));
                if (body.exec())
                    while (body.next())
                        texts.insert(body.value(0).toLongLong(), body.value(1).toString());
            }
        }
        const QRegularExpression together = TogetherPattern(query.together);
        for (int i = 0; i < hits.size(); ++i) {
            const QString text = texts.take(ids[i]);
            hits[i].snippet =
                SnippetAround(text, query.terms, i < byPhrase ? together : QRegularExpression());
            if (hits[i].snippet.isEmpty() && indexSnippet) {
                snippet.bindValue(QStringLiteral(":first"), byWords ? query.words : query.pieces);
                snippet.bindValue(QStringLiteral(":id"), ids[i]);
                if (snippet.exec() && snippet.next())
                    hits[i].snippet = snippet.value(0).toString().simplified();
                snippet.finish();
            }
            if (hits[i].snippet.isEmpty()) hits[i].snippet = text.left(80).simplified();
        }
        db.close();
    }
    dropConnection(name);
    return hits;
}

void LibraryStore::list()
{
    if (!writer_) {
        listDone({});
        return;
    }
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->list(); }, Qt::QueuedConnection);
}

void LibraryStore::listDone(QList<LibraryRecord> records)
{
    // Added since the listing was asked for, and not written yet: listed as they will be.
    QList<LibraryRecord> waiting;
    for (const Pending& p : std::as_const(pending_))
        waiting.append(p.record);
    if (!waiting.isEmpty()) {
        records.removeIf([this](const LibraryRecord& r) { return pending_.contains(r.key); });
        records = waiting + records;
        std::stable_sort(records.begin(), records.end(), [](const LibraryRecord& a, const LibraryRecord& b) {
            return a.fetchedAt > b.fetchedAt;
        });
    }
    emit listed(records);
}

void LibraryStore::remove(const QStringList& keys)
{
    if (!writer_ || keys.isEmpty()) {
        emit removed(keys, false);
        return;
    }
    for (const QString& key : keys)
        pending_.remove(key);
    QMetaObject::invokeMethod(
        writer_, [w = writer_, keys] { w->remove(keys); }, Qt::QueuedConnection);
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
