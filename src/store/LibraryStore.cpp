#include "store/LibraryStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <deque>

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

// The mark a library's session leaves beside it while it is open, cleared as it closes cleanly: found
// at the next open, it says the last session ended otherwise (killed, a crash, the power gone).
QString sessionMark(const QString& path)
{
    return path + QStringLiteral(".in-use");
}

// What was still queued when the program ended with the library not writable, kept beside it and
// written into it at the next open (records, article fields, removals; texts are read again from
// their PDFs). Read back as what comes from outside: bounded, each entry checked.
QString keptWritesPath(const QString& path)
{
    return path + QStringLiteral(".waiting");
}
constexpr qint64 kKeptWritesCeiling = 16 * 1024 * 1024;
constexpr qsizetype kKeptFieldCeiling = 64 * 1024;

QJsonObject articleJson(const ArticleMetadata& a)
{
    return {{QStringLiteral("authors"), QJsonArray::fromStringList(a.authors)},
            {QStringLiteral("title"), a.title},
            {QStringLiteral("journal"), a.journal},
            {QStringLiteral("volume"), a.volume},
            {QStringLiteral("issue"), a.issue},
            {QStringLiteral("firstPage"), a.firstPage},
            {QStringLiteral("lastPage"), a.lastPage},
            {QStringLiteral("year"), a.year},
            {QStringLiteral("date"), a.date.toString(Qt::ISODate)},
            {QStringLiteral("doi"), a.doi},
            {QStringLiteral("issn"), a.issn},
            {QStringLiteral("publisher"), a.publisher},
            {QStringLiteral("pageCount"), a.pageCount}};
}

QJsonObject recordJson(const LibraryRecord& r)
{
    return {{QStringLiteral("key"), r.key},
            {QStringLiteral("doi"), r.doi},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("pdfAddress"), r.pdfAddress},
            {QStringLiteral("articleAddress"), r.articleAddress},
            {QStringLiteral("resultPage"), r.resultPage},
            {QStringLiteral("filePath"), r.filePath},
            {QStringLiteral("fileSize"), r.fileSize},
            {QStringLiteral("fileModified"), timeText(r.fileModified)},
            {QStringLiteral("fetchedAt"), timeText(r.fetchedAt)},
            {QStringLiteral("article"), articleJson(r.article)}};
}

// A kept text: a string of a sane length, else nothing.
std::optional<QString> keptText(const QJsonObject& o, const QString& name)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined()) return QString();
    if (!v.isString() || v.toString().size() > kKeptFieldCeiling) return std::nullopt;
    return v.toString();
}

std::optional<int> keptNumber(const QJsonObject& o, const QString& name, qint64 most)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined()) return 0;
    if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > double(most)) return std::nullopt;
    return int(v.toDouble());
}

// A key a write may name: not empty, of a sane length, never one of the writer's own.
bool keptKeyIsSound(const QString& key)
{
    return !key.isEmpty() && key.size() <= kKeptFieldCeiling && !key.startsWith(QLatin1Char('~'));
}

std::optional<ArticleMetadata> articleFromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    ArticleMetadata a;
    const QJsonValue authors = o.value(QStringLiteral("authors"));
    if (!authors.isUndefined() && !authors.isArray()) return std::nullopt;
    for (const QJsonValue& author : authors.toArray()) {
        if (!author.isString() || author.toString().size() > kKeptFieldCeiling) return std::nullopt;
        a.authors << author.toString();
    }
    const std::optional<QString> texts[] = {
        keptText(o, QStringLiteral("title")),     keptText(o, QStringLiteral("journal")),
        keptText(o, QStringLiteral("volume")),    keptText(o, QStringLiteral("issue")),
        keptText(o, QStringLiteral("firstPage")), keptText(o, QStringLiteral("lastPage")),
        keptText(o, QStringLiteral("date")),      keptText(o, QStringLiteral("doi")),
        keptText(o, QStringLiteral("issn")),      keptText(o, QStringLiteral("publisher"))};
    const std::optional<int> year = keptNumber(o, QStringLiteral("year"), 9999);
    const std::optional<int> pages = keptNumber(o, QStringLiteral("pageCount"), 1'000'000);
    if (!year || !pages || std::any_of(std::begin(texts), std::end(texts), [](const auto& t) { return !t; }))
        return std::nullopt;
    a.title = *texts[0];
    a.journal = *texts[1];
    a.volume = *texts[2];
    a.issue = *texts[3];
    a.firstPage = *texts[4];
    a.lastPage = *texts[5];
    a.date = QDate::fromString(*texts[6], Qt::ISODate);
    a.doi = *texts[7];
    a.issn = *texts[8];
    a.publisher = *texts[9];
    a.year = *year;
    a.pageCount = *pages;
    return a;
}

std::optional<LibraryRecord> recordFromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QStringList names = {QStringLiteral("key"),
                               QStringLiteral("doi"),
                               QStringLiteral("title"),
                               QStringLiteral("pdfAddress"),
                               QStringLiteral("articleAddress"),
                               QStringLiteral("resultPage"),
                               QStringLiteral("filePath"),
                               QStringLiteral("fileModified"),
                               QStringLiteral("fetchedAt")};
    QStringList texts;
    for (const QString& name : names) {
        const std::optional<QString> text = keptText(o, name);
        if (!text) return std::nullopt;
        texts << *text;
    }
    const QJsonValue size = o.value(QStringLiteral("fileSize"));
    const std::optional<ArticleMetadata> article = articleFromJson(o.value(QStringLiteral("article")));
    if (!keptKeyIsSound(texts[0]) || texts[6].isEmpty() || !size.isDouble() || size.toDouble() < 0 ||
        size.toDouble() > 9e15 || !article)
        return std::nullopt;
    LibraryRecord r;
    r.key = texts[0];
    r.doi = texts[1];
    r.title = texts[2];
    r.pdfAddress = texts[3];
    r.articleAddress = texts[4];
    r.resultPage = texts[5];
    r.filePath = texts[6];
    r.fileSize = qint64(size.toDouble());
    r.fileModified = QDateTime::fromString(texts[7], Qt::ISODateWithMs);
    r.fetchedAt = QDateTime::fromString(texts[8], Qt::ISODateWithMs);
    // A record whose file time is lost is not recorded against a file it cannot be told apart from.
    if (!r.fileModified.isValid()) return std::nullopt;
    r.article = *article;
    return r;
}

} // namespace

QString LibraryKey(const QString& doi, const QString& pdfAddress)
{
    return doi.isEmpty() ? QStringLiteral("url:") + pdfAddress : QStringLiteral("doi:") + doi.toLower();
}

// Why the writer cannot write for now; the store puts it in the user's words.
enum class Refusal { None, Busy, ReadOnly, Full, DiskError, Damaged };

namespace {

// What SQLite's answer means for a write: for now (it is tried again), or for good.
Refusal refusalOf(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) % 256;
    if (!numeric) return Refusal::None;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Refusal::Busy;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
        return Refusal::ReadOnly;
    case 13: // SQLITE_FULL
        return Refusal::Full;
    case 10: // SQLITE_IOERR
        return Refusal::DiskError;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Refusal::Damaged;
    default:
        return Refusal::None;
    }
}

// Pages a text or a removal leaves behind are renamed out of the way at once, in the transaction that
// replaces or forgets their record, and deleted afterwards in slices: no record's key ever starts so.
const QString kLeftoverMark = QStringLiteral("~");
QString goneKey(const QString& key)
{
    return QStringLiteral("~gone:") + key;
}

} // namespace

// One step of a writer's job: done (it reported), another slice to come, or refused for now.
enum class LibraryStep { Done, More, Wait };
struct LibraryJob
{
    quint64 id = 0;
    QSet<QString> keys;   // the records it touches
    bool reads = false;   // reads only: runs also while writes are refused
    bool barrier = false; // runs once every job before it is done
    bool first = false;   // goes before every job given (a repair the others wait for)
    quint64 turn = 0; // its place in line: twice its id, or just behind the jobs given before its last slice
    std::function<LibraryStep()> step;
    std::function<void()> letGo;       // reports it was not done (the store is closing)
    std::function<QJsonObject()> keep; // what is left of it, in words, for the next open (none: let go)
};

// The one writer: reads each file for its SHA-256 and writes the library, on the store's thread,
// through a connection of its own (a connection serves the thread that made it). Jobs run in the
// order given; a job that touches no record an earlier one still waits on may pass it while that one
// is between two slices. A job SQLite refuses for now stays where it is and is tried again.
class LibraryStore::Writer : public QObject
{
public:
    using Step = LibraryStep;
    using Job = LibraryJob;

    // refused: what the open found of writing (a read-only file), until a write goes.
    Writer(LibraryStore* store, QString path, QString connection, Refusal refused)
        : store_(store), path_(std::move(path)), connection_(std::move(connection)), reported_(refused)
    {}

    void enqueue(Job job)
    {
        job.id = ++lastId_;
        job.turn = job.first ? 0 : 2 * job.id;
        jobs_.push_back(std::move(job));
        schedule();
    }

    // Tries what was refused again now (the store is closing, or was told the disk is back).
    void wake()
    {
        refusedUntil_ = QDeadlineTimer(0);
        schedule();
    }

    // Runs what is queued on this thread until it is done or limit has passed, then lets the rest
    // go: the store's end.
    void drain(milliseconds limit)
    {
        renewIfDamaged();
        QElapsedTimer clock;
        clock.start();
        while (!jobs_.empty() && !store_->stopping_ && clock.elapsed() < limit.count()) {
            if (!runOne(true)) QThread::msleep(50);
        }
        letAllGo();
        finish();
    }

    // A library found damaged is written no more: what is given to it waits, and at its end goes into
    // a new library made in its place, once the damaged one is moved aside for a look (with nothing
    // else holding it). Where that cannot be done, the damaged one stays, and what waits is let go.
    void renewIfDamaged()
    {
        if (!damaged_) return;
        insert_.reset();
        dropConnection(connection_);
        const QString aside = moveAside(path_);
        if (aside.isEmpty()) {
            qCInfo(lcLibrary).noquote() << "the damaged library could not be moved aside: left as it is";
            return;
        }
        store_->renewed_ = true;
        qCInfo(lcLibrary).noquote() << "a damaged library was moved to" << aside;
        bool made = false;
        {
            QSqlDatabase db = openConnection(connection_, path_, 1000);
            QSqlQuery q(db);
            made = db.isOpen() && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (const QString& sql : kCreate)
                made = made && q.exec(sql);
            made = made && q.exec(QStringLiteral("COMMIT"));
            if (!made) qCInfo(lcLibrary).noquote() << "no new library made:" << q.lastError().text();
            made = made && firstValue(q, QStringLiteral("PRAGMA journal_mode = WAL")).has_value();
        }
        dropConnection(connection_);
        if (!made) return;
        damaged_ = false;
        refusedUntil_ = QDeadlineTimer(0);
        schedule();
    }

    void finish()
    {
        if (retry_) retry_->stop();
        insert_.reset();
        dropConnection(connection_);
        // The session ends cleanly: the next open need not look through the full-text index.
        QFile::remove(sessionMark(path_));
    }

    // --- the jobs -----------------------------------------------------------------------------

    Step add(LibraryRecord& record, bool& hashed, bool& ok)
    {
        if (!hashed) {
            hashed = true;
            if (!hash(record) || !describe(record)) {
                ok = false;
                return Step::Done;
            }
        }
        if (!writable()) return refused(QSqlDatabase::database(connection_, false).lastError());
        QSqlQuery q(db());
        // A record replaced (a new file for the key) has its text indexed again: its old pages go
        // with the old record, out of the way now and deleted in slices afterwards.
        if (!begin(q)) return refused(q.lastError());
        bool done = q.prepare(QStringLiteral("UPDATE page_texts SET lookup_key = ? WHERE lookup_key = ?"));
        if (done) {
            q.addBindValue(goneKey(record.key));
            q.addBindValue(record.key);
            done = q.exec();
        }
        const bool leftPages = done && q.numRowsAffected() > 0;
        QSqlError error = q.lastError();
        if (done) {
            bindRecord(record);
            done = insert_->exec();
            error = insert_->lastError();
        }
        insert_->finish();
        if (!done) return failed(error, q, ok);
        if (!commit(q)) return refused(q.lastError());
        if (leftPages) cleanUp(goneKey(record.key));
        ok = true;
        return Step::Done;
    }

    Step updateArticle(const QString& key, const ArticleMetadata& a, bool& ok)
    {
        if (!writable()) return refused(db().lastError());
        QSqlQuery q(db());
        if (!q.prepare(
                QStringLiteral("UPDATE articles SET authors = ?, pdf_title = ?, journal = ?, volume = ?, "
                               "issue = ?, first_page = ?, last_page = ?, year = ?, pub_date = ?, "
                               "pdf_doi = ?, issn = ?, publisher = ?, page_count = ? WHERE lookup_key = ?")))
            return failed(q.lastError(), q, ok);
        const QVariantList values = {authorsText(a.authors),
                                     a.title,
                                     a.journal,
                                     a.volume,
                                     a.issue,
                                     a.firstPage,
                                     a.lastPage,
                                     a.year,
                                     a.date.isValid() ? a.date.toString(Qt::ISODate) : QString(),
                                     a.doi,
                                     a.issn,
                                     a.publisher,
                                     a.pageCount,
                                     key};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, notNull(values[i]));
        if (!q.exec()) {
            const Refusal refusal = refusalOf(q.lastError());
            if (refusal != Refusal::None) return refused(q.lastError());
            return failed(q.lastError(), q, ok);
        }
        ok = q.numRowsAffected() > 0;
        return Step::Done;
    }

    // Forgets records a slice at a time: each record with its pages renamed out of the way in the
    // same transaction, the pages deleted in slices afterwards.
    Step remove(QStringList& keys, bool& ok)
    {
        if (!writable()) return refused(db().lastError());
        QSqlQuery rename(db());
        QSqlQuery forget(db());
        if (!begin(rename)) return refused(rename.lastError());
        bool done =
            rename.prepare(QStringLiteral("UPDATE page_texts SET lookup_key = ? WHERE lookup_key = ?")) &&
            forget.prepare(QStringLiteral("DELETE FROM articles WHERE lookup_key = ?"));
        QElapsedTimer slice;
        slice.start();
        qsizetype taken = 0;
        QStringList leftPages;
        while (done && taken < keys.size() && (taken == 0 || slice.elapsed() < sliceMs())) {
            const QString& key = keys[taken];
            rename.addBindValue(goneKey(key));
            rename.addBindValue(key);
            done = rename.exec();
            if (done && rename.numRowsAffected() > 0) leftPages << goneKey(key);
            forget.addBindValue(key);
            done = done && forget.exec();
            ++taken;
        }
        if (!done) {
            const QSqlError error = rename.lastError().isValid() ? rename.lastError() : forget.lastError();
            return failed(error, rename, ok);
        }
        if (!commit(rename)) return refused(rename.lastError());
        keys.remove(0, taken);
        for (const QString& gone : std::as_const(leftPages))
            cleanUp(gone);
        if (!keys.isEmpty()) return Step::More;
        ok = true;
        return Step::Done;
    }

    // A record's text: its pages put in under a key of their own a slice at a time, then in one short
    // transaction, if the record still names the same file, made the record's (its older pages out of
    // the way) with its mark. A text half put in is never the record's: one cut off by the program's
    // end is cleared at the next start.
    struct TextJob
    {
        TextToIndex file;
        QList<LibraryPage> pages;
        bool whole = false;
        QString staging;
        bool keepOlder = false;
        qsizetype next = -1; // the next page to put in; -1 before the first look
    };
    Step writeText(TextJob& t, bool& ok)
    {
        if (!writable()) return refused(db().lastError());
        QSqlQuery q(db());
        if (t.next < 0) {
            if (!sameFile(q, t.file)) return Step::Done;
            // Pages read before are replaced by a read that is whole only: one that is not (the file
            // gone since, a helper that gave up) would leave less to find than before.
            t.keepOlder = !t.whole && hasPages(q, t.file.key);
            if (t.keepOlder) t.pages.clear();
            t.next = 0;
        }
        if (t.next < t.pages.size()) {
            if (!begin(q)) return refused(q.lastError());
            if (!q.prepare(
                    QStringLiteral("INSERT INTO page_texts (lookup_key, page, body) VALUES (?, ?, ?)")))
                return failed(q.lastError(), q, ok);
            QElapsedTimer slice;
            slice.start();
            qsizetype at = t.next;
            for (; at < t.pages.size() && (at == t.next || slice.elapsed() < sliceMs()); ++at) {
                if (store_->stopping_) return rollback(q), Step::Done;
                // A page without a word adds nothing to find.
                const QString text = IndexedText(t.pages[at].text);
                if (text.trimmed().isEmpty()) continue;
                q.bindValue(0, t.staging);
                q.bindValue(1, t.pages[at].page);
                q.bindValue(2, text);
                if (!q.exec()) return failed(q.lastError(), q, ok);
            }
            if (!commit(q)) return refused(q.lastError());
            t.next = at;
            return Step::More;
        }
        if (!begin(q)) return refused(q.lastError());
        if (!sameFile(q, t.file)) {
            rollback(q);
            cleanUp(t.staging);
            return Step::Done;
        }
        bool done = true;
        QString left;
        if (!t.keepOlder) {
            done = q.prepare(QStringLiteral("UPDATE page_texts SET lookup_key = ? WHERE lookup_key = ?"));
            if (done) {
                q.addBindValue(goneKey(t.file.key));
                q.addBindValue(t.file.key);
                done = q.exec();
                if (done && q.numRowsAffected() > 0) left = goneKey(t.file.key);
            }
            done = done &&
                   q.prepare(QStringLiteral("UPDATE page_texts SET lookup_key = ? WHERE lookup_key = ?"));
            if (done) {
                q.addBindValue(t.file.key);
                q.addBindValue(t.staging);
                done = q.exec();
            }
        }
        done = done && q.prepare(QStringLiteral("UPDATE articles SET text_state = ? WHERE lookup_key = ?"));
        if (done) {
            q.addBindValue(t.whole ? 1 : 2);
            q.addBindValue(t.file.key);
            done = q.exec();
        }
        if (!done) return failed(q.lastError(), q, ok);
        if (!commit(q)) return refused(q.lastError());
        if (!left.isEmpty()) cleanUp(left);
        ok = true;
        return Step::Done;
    }

    // Deletes the pages left under key, a slice at a time.
    Step deleteLeftovers(const QString& key)
    {
        if (!writable()) return refused(db().lastError());
        QSqlQuery q(db());
        if (!begin(q)) return refused(q.lastError());
        if (!q.prepare(QStringLiteral("DELETE FROM page_texts WHERE id IN (SELECT id FROM page_texts WHERE "
                                      "lookup_key = ? LIMIT 64)"))) {
            bool ignored = false;
            return failed(q.lastError(), q, ignored);
        }
        QElapsedTimer slice;
        slice.start();
        int deleted = 0;
        do {
            q.addBindValue(key);
            if (!q.exec()) {
                bool ignored = false;
                return failed(q.lastError(), q, ignored);
            }
            deleted = q.numRowsAffected();
        } while (deleted > 0 && slice.elapsed() < sliceMs());
        if (!commit(q)) return refused(q.lastError());
        return deleted > 0 ? Step::More : Step::Done;
    }

    void cleanUp(const QString& key)
    {
        Job job;
        job.keys = {key};
        job.step = [this, key] { return deleteLeftovers(key); };
        job.letGo = [] {};
        enqueue(std::move(job));
    }

    // What a list of the records shows, the newest first.
    Step list()
    {
        QList<LibraryRecord> records;
        if (writable()) {
            QSqlQuery query(db());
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
        return Step::Done;
    }

    // What the open left to the writer: the pages a text or a removal cut off by the program's end
    // left behind, and a look through the whole file (which the window's thread never waits for);
    // after a session that did not end cleanly, through its full-text index too.
    Step look(bool checkIndex)
    {
        if (!writable()) return Step::Done;
        QSqlQuery q(db());
        q.setForwardOnly(true);
        QStringList leftovers;
        if (q.exec(QStringLiteral("SELECT DISTINCT lookup_key FROM page_texts WHERE lookup_key >= '%1'")
                       .arg(kLeftoverMark)))
            while (q.next())
                leftovers << q.value(0).toString();
        q.finish();
        for (const QString& key : std::as_const(leftovers))
            cleanUp(key);
        const std::optional<QVariant> check = firstValue(q, QStringLiteral("PRAGMA quick_check"));
        if (check && check->toString() != QLatin1String("ok")) {
            qCInfo(lcLibrary).noquote() << "the library does not hold together:" << check->toString();
            report(Refusal::Damaged);
            damaged_ = true;
            return Step::Done;
        }
        if (checkIndex) checkTextIndexes();
        return Step::Done;
    }

    // Checks both full-text indexes and has a damaged one made again from the kept page texts,
    // before any other job; true when one was. The check is a write that holds the file for as long
    // as it reads the whole index (seconds, for a large library): it runs only when there is reason
    // (a session that ended otherwise than cleanly, a search or a write SQLite called corrupt).
    bool checkTextIndexes()
    {
        QSqlQuery q(db());
        bool damaged = false;
        for (const QString& index : {QStringLiteral("page_words"), QStringLiteral("page_pieces")}) {
            if (q.exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('integrity-check', 1)").arg(index)))
                continue;
            if (refusalOf(q.lastError()) != Refusal::Damaged) continue;
            damaged = true;
            indexRepaired_ = true;
            qCInfo(lcLibrary).noquote() << "the full-text index" << index << "is damaged: made again";
            QMetaObject::invokeMethod(
                store_, [store = store_] { store->setState(LibraryState::Rebuilding, {}); },
                Qt::QueuedConnection);
            ++rebuilding_;
            Job job;
            job.first = true;
            job.step = [this, index] {
                if (!writable()) return refused(db().lastError());
                QSqlQuery rebuild(db());
                if (!begin(rebuild)) return refused(rebuild.lastError());
                if (!rebuild.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(index))) {
                    bool ignored = false;
                    --rebuilding_;
                    return failed(rebuild.lastError(), rebuild, ignored);
                }
                if (!commit(rebuild)) return refused(rebuild.lastError());
                if (--rebuilding_ == 0)
                    QMetaObject::invokeMethod(
                        store_, [store = store_] { store->setState(LibraryState::Ready, {}); },
                        Qt::QueuedConnection);
                return Step::Done;
            };
            job.letGo = [] {};
            enqueue(std::move(job));
        }
        q.finish();
        return damaged;
    }

    // A search met an index SQLite called corrupt: it is checked (once at a time) and made again.
    void textIndexSuspect()
    {
        if (checkAsked_ || !writable()) return;
        checkAsked_ = true;
        Job job;
        job.step = [this] {
            checkAsked_ = false;
            checkTextIndexes();
            return Step::Done;
        };
        job.letGo = [] {};
        enqueue(std::move(job));
    }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(connection_, false); }
    static qint64 sliceMs() { return Timing::current().librarySlice.count(); }

    static QVariant notNull(const QVariant& value)
    {
        // A null text would go in as NULL: an empty one goes in as empty.
        return value.typeId() == QMetaType::QString && value.toString().isNull()
                   ? QVariant(QStringLiteral(""))
                   : value;
    }

    // BEGIN IMMEDIATE: the write lock is taken at once, so SQLite's busy wait applies to it (a
    // transaction that reads first and writes later gets none).
    static bool begin(QSqlQuery& q) { return q.exec(QStringLiteral("BEGIN IMMEDIATE")); }
    bool commit(QSqlQuery& q)
    {
        q.finish();
        if (q.exec(QStringLiteral("COMMIT"))) return true;
        rollback(q);
        return false;
    }
    void rollback(QSqlQuery& q)
    {
        q.finish();
        QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
    }

    // A job refused for now: it stays, and is tried again.
    Step refused(const QSqlError& error)
    {
        Refusal refusal = refusalOf(error);
        if (refusal == Refusal::None) refusal = Refusal::DiskError;
        // Corrupt, where the records still hold together: the full-text index, which is made again
        // before the job is tried again (once a session; a second time the library is damaged).
        if (refusal == Refusal::Damaged && !indexRepaired_) {
            if (db().isOpen()) QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
            QSqlQuery q(db());
            const std::optional<QVariant> check = firstValue(q, QStringLiteral("PRAGMA quick_check"));
            if (check && check->toString() == QLatin1String("ok") && checkTextIndexes()) {
                qCInfo(lcLibrary).noquote()
                    << "a write met a damaged full-text index, tried again:" << error.text();
                return Step::Wait;
            }
        }
        qCInfo(lcLibrary).noquote() << "cannot write now, tried again:" << error.text();
        if (db().isOpen()) QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
        // A file SQLite could only open for reading is opened again for the next try: its rights
        // may be back by then.
        if (refusal == Refusal::ReadOnly || refusal == Refusal::DiskError) {
            insert_.reset();
            dropConnection(connection_);
        }
        report(refusal);
        return Step::Wait;
    }
    // A job that failed: refused for now (it stays), or for good (it reports so).
    Step failed(const QSqlError& error, QSqlQuery& q, bool& ok)
    {
        const Refusal refusal = refusalOf(error);
        rollback(q);
        if (refusal != Refusal::None) return refused(error);
        qCInfo(lcLibrary).noquote() << "write failed:" << error.text();
        ok = false;
        return Step::Done;
    }
    void report(Refusal refusal)
    {
        if (refusal == Refusal::Damaged) damaged_ = true;
        if (refusal == reported_) return;
        reported_ = refusal;
        QMetaObject::invokeMethod(
            store_, [store = store_, refusal] { store->refusalChanged(int(refusal)); }, Qt::QueuedConnection);
    }

    bool sameFile(QSqlQuery& q, const TextToIndex& file)
    {
        bool same = q.prepare(QStringLiteral("SELECT file_path, sha256 FROM articles WHERE lookup_key = ?"));
        if (same) {
            q.addBindValue(file.key);
            same = q.exec() && q.next() && q.value(0).toString() == file.filePath &&
                   q.value(1).toString() == file.sha256;
        }
        q.finish();
        return same;
    }
    bool hasPages(QSqlQuery& q, const QString& key)
    {
        bool has = q.prepare(QStringLiteral("SELECT 1 FROM page_texts WHERE lookup_key = ? LIMIT 1"));
        if (has) {
            q.addBindValue(key);
            has = q.exec() && q.next();
        }
        q.finish();
        return has;
    }

    void schedule()
    {
        if (pumpPosted_) return;
        pumpPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { pump(); }, Qt::QueuedConnection);
    }

    // One step of the next job, then back to the event queue, so that jobs given meanwhile are
    // queued before the next slice.
    void pump()
    {
        pumpPosted_ = false;
        if (store_->stopping_) letAllGo();
        if (jobs_.empty()) return;
        // A damaged library's writes wait for its end (renewIfDamaged()); reads still go.
        const bool waiting = damaged_ || !refusedUntil_.hasExpired();
        const bool ran = runOne(!waiting);
        if (jobs_.empty()) return;
        if (damaged_) {
            if (ran) schedule();
            return;
        }
        if (!refusedUntil_.hasExpired()) {
            if (!retry_) {
                retry_ = new QTimer(this);
                retry_->setSingleShot(true);
                connect(retry_, &QTimer::timeout, this, [this] { schedule(); });
            }
            // Reads may still go meanwhile (one that cannot go yet waits with the writes).
            if (ran && std::any_of(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.reads; }))
                schedule();
            else
                retry_->start(int(std::max<qint64>(1, refusedUntil_.remainingTime())));
            return;
        }
        schedule();
    }

    // Runs a step of the first job free to go (writes too when writes is set); false when none ran
    // or it was refused.
    bool runOne(bool writes)
    {
        // Of the jobs free to go, the first in line: a job that ran a slice lets every job given
        // meanwhile go first, and goes again before those given after (a steady stream of short
        // writes never holds a long one back for good).
        std::optional<size_t> chosen;
        for (size_t i = 0; i < jobs_.size(); ++i) {
            const Job& job = jobs_[i];
            if (!writes && !job.reads) continue;
            bool free = !job.barrier || i == 0;
            for (size_t j = 0; free && j < i; ++j)
                free = !jobs_[j].barrier && !jobs_[j].keys.intersects(job.keys);
            if (free && (!chosen || job.turn < jobs_[*chosen].turn)) chosen = i;
            // Every job behind a free one that has had no slice yet comes later in line: none need be
            // looked at (a long queue is not gone through at each pick).
            if (free && job.turn == 2 * job.id) break;
        }
        if (!chosen) return false;
        const quint64 id = jobs_[*chosen].id;
        const Step step = jobs_[*chosen].step();
        // The step may have queued jobs: find it again.
        const auto at = std::find_if(jobs_.begin(), jobs_.end(), [id](const Job& j) { return j.id == id; });
        if (step == Step::Wait) {
            refusedUntil_.setRemainingTime(Timing::current().libraryRetry);
            return false;
        }
        // A write that went says the library is written again.
        if (!damaged_ && at != jobs_.end() && !at->reads) report(Refusal::None);
        refusedUntil_ = QDeadlineTimer(0);
        if (step == Step::Done && at != jobs_.end()) jobs_.erase(at);
        if (step == Step::More && at != jobs_.end()) at->turn = 2 * lastId_ + 1;
        return true;
    }

    void letAllGo()
    {
        std::deque<Job> jobs;
        jobs.swap(jobs_);
        keepForNextOpen(jobs);
        if (!jobs.empty())
            qCInfo(lcLibrary).noquote() << jobs.size() << "library writes let go: the library closed";
        for (Job& job : jobs)
            if (job.letGo) job.letGo();
    }

    // What can be put in words of the jobs let go is kept beside the library, in order, for the next
    // open; nothing left: what was kept before has been written (or is among these).
    void keepForNextOpen(const std::deque<Job>& jobs)
    {
        QJsonArray kept;
        for (const Job& job : jobs)
            if (job.keep) kept.append(job.keep());
        const QString at = keptWritesPath(path_);
        if (kept.isEmpty()) {
            QFile::remove(at);
            return;
        }
        QSaveFile file(at);
        if (file.open(QIODevice::WriteOnly) &&
            file.write(QJsonDocument(kept).toJson(QJsonDocument::Compact)) >= 0 && file.commit()) {
            qCInfo(lcLibrary).noquote() << kept.size() << "library writes kept for the next open in" << at;
            return;
        }
        qCWarning(lcLibrary).noquote() << kept.size() << "library writes lost: they could not be kept in"
                                       << at << "(" << file.errorString() << ")";
    }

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
        // Another program's write is waited for a little each time; the job is tried again after.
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
        return true;
    }

    void bindRecord(const LibraryRecord& r)
    {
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
        for (int i = 0; i < values.size(); ++i)
            insert_->bindValue(i, notNull(values[i]));
    }

    LibraryStore* store_;
    QString path_;
    QString connection_;
    std::unique_ptr<QSqlQuery> insert_;
    std::deque<Job> jobs_;
    quint64 lastId_ = 0;
    bool pumpPosted_ = false;
    QDeadlineTimer refusedUntil_{0}; // while not expired, writes wait (refused a moment ago)
    QTimer* retry_ = nullptr;
    Refusal reported_ = Refusal::None;
    bool damaged_ = false;
    int rebuilding_ = 0;         // indexes being made again
    bool checkAsked_ = false;    // a check of the indexes is queued
    bool indexRepaired_ = false; // a damaged index was found and made again this session
};

LibraryStore::LibraryStore(QObject* parent)
    : Library(parent), connection_(QStringLiteral("lunovex-library-%1").arg(quintptr(this), 0, 16))
{
    thread_.setObjectName(QStringLiteral("library writer"));
}

LibraryStore::~LibraryStore()
{
    // The reader goes first: a damaged library is moved aside by the writer at its end.
    closeReader();
    stopWriter();
    setAsideIfDamaged();
}

void LibraryStore::setAsideIfDamaged()
{
    // A library found damaged while it was open is moved aside once nothing holds it, for a look.
    if (state_ != LibraryState::Damaged || renewed_ || path_.isEmpty() || !QFileInfo::exists(path_)) return;
    const QString aside = moveAside(path_);
    qCInfo(lcLibrary).noquote() << "a damaged library was moved to" << aside;
}

LibraryStore::Opened LibraryStore::open(const QString& path)
{
    closeReader();
    stopWriter();
    renewed_ = false;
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
    readOnlyAtOpen_ = false;
    state_ = LibraryState::Unavailable;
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
            state_ = LibraryState::Newer;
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
    state_ = LibraryState::Ready;
    cannotWrite_.clear();
    if (readOnlyAtOpen_) refusalChanged(int(Refusal::ReadOnly));
    writer_ = new Writer(this, path_, connection_ + QStringLiteral("-write"),
                         readOnlyAtOpen_ ? Refusal::ReadOnly : Refusal::None);
    writer_->moveToThread(&thread_);
    // A mark left by the session before says it did not end cleanly: its full-text index is looked
    // through too. Where the mark cannot be written (a folder that cannot be written), the next open
    // looks as after a clean end.
    QFile mark(sessionMark(path_));
    const bool uncleanEnd = mark.exists();
    if (!uncleanEnd && !mark.open(QIODevice::WriteOnly))
        qCInfo(lcLibrary).noquote() << "no mark of the session beside the library:" << mark.errorString();
    mark.close();
    // The look through the whole file is the writer's first job: the window never waits for it.
    Writer::Job look;
    look.reads = true;
    look.step = [w = writer_, uncleanEnd] { return w->look(uncleanEnd); };
    enqueue(std::move(look));
    takeKeptWrites();
    // Bookkeeping: below the transfers and the window, but never starved (an idle thread may wait for
    // ever on a busy machine, and the records with it).
    thread_.start(QThread::LowPriority);
    return opened;
}

void LibraryStore::takeKeptWrites()
{
    const QString at = keptWritesPath(path_);
    QFile file(at);
    if (!file.exists()) return;
    QJsonParseError error;
    const QJsonDocument kept = file.size() <= kKeptWritesCeiling && file.open(QIODevice::ReadOnly)
                                   ? QJsonDocument::fromJson(file.read(kKeptWritesCeiling), &error)
                                   : QJsonDocument();
    file.close();
    if (!kept.isArray()) {
        qCWarning(lcLibrary).noquote()
            << "the library writes kept in" << at << "cannot be read; moved to" << moveAside(at);
        return;
    }
    int taken = 0;
    int refused = 0;
    for (const QJsonValue& entry : kept.array()) {
        const QJsonObject o = entry.toObject();
        const QString what = o.value(QStringLiteral("do")).toString();
        bool sound = false;
        if (what == QLatin1String("add")) {
            if (const std::optional<LibraryRecord> r = recordFromJson(o.value(QStringLiteral("record")))) {
                add(*r);
                sound = true;
            }
        } else if (what == QLatin1String("article")) {
            const QString key = o.value(QStringLiteral("key")).toString();
            const std::optional<ArticleMetadata> a = articleFromJson(o.value(QStringLiteral("article")));
            if (keptKeyIsSound(key) && a) {
                updateArticle(key, *a);
                sound = true;
            }
        } else if (what == QLatin1String("remove")) {
            QStringList keys;
            const QJsonValue list = o.value(QStringLiteral("keys"));
            sound = list.isArray() && !list.toArray().isEmpty();
            for (const QJsonValue& key : list.toArray()) {
                sound = sound && key.isString() && keptKeyIsSound(key.toString());
                keys << key.toString();
            }
            if (sound) remove(keys);
        }
        ++(sound ? taken : refused);
    }
    qCInfo(lcLibrary).noquote() << taken << "library writes kept at the last end are written now"
                                << (refused ? QStringLiteral("(%1 not readable, let go)").arg(refused)
                                            : QString());
    // Once they are written the file has done its work (until then, an end keeps them again).
    Writer::Job done;
    done.barrier = true;
    done.step = [at] {
        QFile::remove(at);
        return Writer::Step::Done;
    };
    done.letGo = [] {};
    enqueue(std::move(done));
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
    // Nothing is changed in a file before it is known to be ours; the look through the whole of it
    // is the writer's, aside.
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
    // A file that can be read and not written (read-only, a folder without the right) is said so
    // from the start: what is given to it is kept until it can be written.
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const bool written = query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        const QSqlError error = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        readOnlyAtOpen_ = !written && refusalOf(error) == Refusal::ReadOnly;
    } else {
        readOnlyAtOpen_ = refusalOf(query.lastError()) == Refusal::ReadOnly;
    }
    query.finish();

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
    // The writes still waiting are done first, for a while at most.
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->drain(Timing::current().libraryFlush); }, Qt::BlockingQueuedConnection);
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
    Writer::Job job;
    job.keys = {r.key};
    auto given = std::make_shared<LibraryRecord>(r);
    auto hashed = std::make_shared<bool>(false);
    job.step = [this, w = writer_, given, hashed, serial] {
        bool ok = false;
        const Writer::Step step = w->add(*given, *hashed, ok);
        if (step == Writer::Step::Done) {
            if (!ok) qCInfo(lcLibrary).noquote() << "not recorded:" << given->key;
            tell([this, key = given->key, serial, ok] { writeDone(key, serial, ok); });
        }
        return step;
    };
    job.letGo = [this, key = r.key, serial] { tell([this, key, serial] { writeDone(key, serial, false); }); };
    job.keep = [r] {
        return QJsonObject{{QStringLiteral("do"), QStringLiteral("add")},
                           {QStringLiteral("record"), recordJson(r)}};
    };
    enqueue(std::move(job));
}

void LibraryStore::updateArticle(const QString& key, const ArticleMetadata& article)
{
    if (!writer_ || key.isEmpty()) return;
    // Found with it at once, as a record added is: the record waits among those on their way until
    // the last write of it given so far is done.
    const quint64 serial = ++serial_;
    if (auto waiting = pending_.find(key); waiting != pending_.end()) {
        waiting->record.article = article;
        waiting->serial = serial;
    } else if (std::optional<LibraryRecord> now = find(key)) {
        now->article = article;
        pending_.insert(key, {*now, serial});
    }
    ++inFlight_;
    Writer::Job job;
    job.keys = {key};
    job.step = [this, w = writer_, key, article, serial] {
        bool ok = false;
        const Writer::Step step = w->updateArticle(key, article, ok);
        if (step == Writer::Step::Done) tell([this, key, serial, ok] { writeDone(key, serial, ok); });
        return step;
    };
    job.letGo = [this, key, serial] { tell([this, key, serial] { writeDone(key, serial, false); }); };
    job.keep = [key, article] {
        return QJsonObject{{QStringLiteral("do"), QStringLiteral("article")},
                           {QStringLiteral("key"), key},
                           {QStringLiteral("article"), articleJson(article)}};
    };
    enqueue(std::move(job));
}

void LibraryStore::enqueue(LibraryJob&& job)
{
    QMetaObject::invokeMethod(
        writer_, [w = writer_, job = std::move(job)]() mutable { w->enqueue(std::move(job)); },
        Qt::QueuedConnection);
}

void LibraryStore::tell(std::function<void()> report)
{
    QMetaObject::invokeMethod(this, std::move(report), Qt::QueuedConnection);
}

void LibraryStore::refusalChanged(int refusal)
{
    switch (Refusal(refusal)) {
    case Refusal::None:
        setState(state_ == LibraryState::Rebuilding ? state_ : LibraryState::Ready, {});
        return;
    case Refusal::Damaged:
        setState(LibraryState::Damaged, {});
        return;
    case Refusal::Busy:
        setState(LibraryState::CannotWrite, tr("文献库正被其他程序使用"));
        return;
    case Refusal::ReadOnly:
        setState(LibraryState::CannotWrite, tr("文献库文件只读，或没有写入的权限"));
        return;
    case Refusal::Full:
        setState(LibraryState::CannotWrite, tr("磁盘已满"));
        return;
    case Refusal::DiskError:
        setState(LibraryState::CannotWrite, tr("磁盘读写出错"));
        return;
    }
}

void LibraryStore::setState(LibraryState state, const QString& cannotWrite)
{
    if (state_ == LibraryState::Damaged) return; // for as long as it is open
    if (state == state_ && cannotWrite == cannotWrite_) return;
    state_ = state;
    cannotWrite_ = cannotWrite;
    emit stateChanged();
}

void LibraryStore::writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole)
{
    if (!writer_) {
        tell([this, key = file.key] { emit textWritten(key, false); });
        return;
    }
    auto text = std::make_shared<Writer::TextJob>();
    text->file = file;
    text->pages = pages;
    text->whole = whole;
    text->staging = QStringLiteral("~text:%1:%2").arg(file.key).arg(++serial_);
    Writer::Job job;
    job.keys = {file.key};
    job.step = [this, w = writer_, text] {
        bool ok = false;
        const Writer::Step step = w->writeText(*text, ok);
        if (step == Writer::Step::Done) {
            if (!ok) qCInfo(lcLibrary).noquote() << "text not recorded:" << text->file.key;
            tell([this, key = text->file.key, ok] { emit textWritten(key, ok); });
        }
        return step;
    };
    job.letGo = [this, key = file.key] { tell([this, key] { emit textWritten(key, false); }); };
    enqueue(std::move(job));
}

std::optional<TextToIndex> LibraryStore::nextWithoutText(const QSet<QString>& skip) const
{
    if (!reader_) return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT lookup_key, file_path, sha256 FROM articles WHERE text_state = 0 "
                                   "ORDER BY fetched_at DESC LIMIT %1")
                        .arg(skip.size() + removing_.size() + 1))) {
        qCInfo(lcLibrary).noquote() << "lookup failed:" << query.lastError().text();
        return std::nullopt;
    }
    std::optional<TextToIndex> next;
    while (!next && query.next())
        if (const QString key = query.value(0).toString(); !skip.contains(key) && !removing_.contains(key))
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

QList<TextHit> LibraryStore::searchText(const QString& path, const TextQuery& query, int most,
                                        bool* indexDamaged)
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
        // Pages on their way in or out (under a key of their own) are no record's.
        sql += QStringLiteral(" AND p.lookup_key < '%1'").arg(kLeftoverMark);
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
            if (!ok) {
                qCInfo(lcLibrary).noquote() << "search failed:" << q.lastError().text();
                if (saysDamaged(q.lastError()) && indexDamaged) *indexDamaged = true;
            }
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

std::function<QList<TextHit>()> LibraryStore::textSearch(const TextQuery& query, int most) const
{
    // A search that meets a damaged index has the library check it and make it again.
    return [path = path_, query, most, store = QPointer<LibraryStore>(const_cast<LibraryStore*>(this))] {
        bool damaged = false;
        QList<TextHit> hits = searchText(path, query, most, &damaged);
        if (damaged)
            QMetaObject::invokeMethod(
                qApp,
                [store] {
                    if (store) store->textIndexSuspect();
                },
                Qt::QueuedConnection);
        return hits;
    };
}

void LibraryStore::textIndexSuspect()
{
    if (!writer_) return;
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->textIndexSuspect(); }, Qt::QueuedConnection);
}

void LibraryStore::list()
{
    if (!writer_) {
        listDone({});
        return;
    }
    Writer::Job job;
    job.reads = true;
    job.step = [w = writer_] { return w->list(); };
    job.letGo = [this] { tell([this] { listDone({}); }); };
    enqueue(std::move(job));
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
    for (const QString& key : keys) {
        pending_.remove(key);
        removing_.insert(key);
    }
    Writer::Job job;
    job.keys = QSet<QString>(keys.begin(), keys.end());
    auto left = std::make_shared<QStringList>(keys);
    job.step = [this, w = writer_, left, keys] {
        bool ok = false;
        const Writer::Step step = w->remove(*left, ok);
        if (step == Writer::Step::Done) tell([this, keys, ok] { removeDone(keys, ok); });
        return step;
    };
    job.letGo = [this, keys] { tell([this, keys] { removeDone(keys, false); }); };
    job.keep = [left] {
        return QJsonObject{{QStringLiteral("do"), QStringLiteral("remove")},
                           {QStringLiteral("keys"), QJsonArray::fromStringList(*left)}};
    };
    enqueue(std::move(job));
}

void LibraryStore::removeDone(const QStringList& keys, bool ok)
{
    for (const QString& key : keys)
        removing_.remove(key);
    emit removed(keys, ok);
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
        QMetaObject::invokeMethod(
            writer_, [w = writer_] { w->wake(); }, Qt::QueuedConnection);
    });
    // A damaged library is moved aside now that nothing here reads it, and what waited goes into
    // a new one.
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->renewIfDamaged(); }, Qt::QueuedConnection);
    // Behind every job still waiting: once it runs, each is written or let go.
    Writer::Job last;
    last.barrier = true;
    last.step = [this, w = writer_] {
        w->finish();
        tell([this] { closed(); });
        return Writer::Step::Done;
    };
    last.letGo = last.step;
    enqueue(std::move(last));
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
    setAsideIfDamaged();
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
