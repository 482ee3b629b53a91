#pragma once

#include "platform/Clock.h"
#include "store/ArticleMetadata.h"
#include "store/TextQuery.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace Lunovex {

// The library of fetched articles: its file in the per-user data folder, beside the kept lists.
inline const QString kLibraryFile = QStringLiteral("library.sqlite");

// One fetched file as the library keeps it. key is what it is found by; the caller decides it.
struct LibraryRecord
{
    QString key;
    QString doi;
    QString title;
    QString pdfAddress;
    QString articleAddress;
    QString resultPage;
    QString filePath;
    qint64 fileSize = -1;
    QDateTime fileModified; // when the file was last written, as it was recorded
    QString sha256;         // hex, filled by the writer
    QDateTime fetchedAt;
    ArticleMetadata article; // what the file says of the article, filled by the writer
};

// What the library knows an article by: its DOI (letter case aside: DOIs ignore it), else the
// address its PDF was fetched from (a PDF brought in from the disk: its file's address).
QString LibraryKey(const QString& doi, const QString& pdfAddress);

// The text of one page of a record's PDF, from 1.
struct LibraryPage
{
    int page = 0;
    QString text;
};

// A record whose text a search found: the first page it is on, and a snippet of that page with the
// words found between kFoundStart and kFoundEnd.
struct TextHit
{
    QString key;
    int page = 0;
    QString snippet;
};

// A record whose text is still to be indexed: its file, and that file's SHA-256 as it was recorded
// (a file fetched again under the same name is another file).
struct TextToIndex
{
    QString key;
    QString filePath;
    QString sha256;
};

// The library of fetched files: an SQLite database (Qt SQL's driver) in WAL mode, one small
// transaction per record. The window's thread only looks records up (a read in WAL mode never waits
// for a writer); reading a file for its SHA-256 and writing its record happen on a thread of the
// store's own, with a connection of its own, so adding a record costs the caller a queued call.
// A record added and not yet written is found all the same.
class LibraryStore : public QObject
{
    Q_OBJECT

public:
    // Ready: the database at the path, or a new one there. Replaced: it did not hold together, was
    // another program's or of an unknown version: moved to setAsidePath(), a new one made.
    // Unavailable: none could be made there, another connection holds it, or the disk refuses it
    // (full, read-only, failing): left as it is; lookups find nothing, records are let go.
    // Newer: a later version of this program made it (its schema is newer than this one knows): left
    // as it is, nothing written to it; lookups find nothing, records are let go.
    enum class Opened { Ready, Replaced, Unavailable, Newer };

    explicit LibraryStore(QObject* parent = nullptr);
    // Finishes the writes still waiting.
    ~LibraryStore() override;

    Opened open(const QString& path);
    bool isOpen() const { return reader_ != nullptr; }
    QString path() const { return path_; }
    QString setAsidePath() const { return setAside_; }

    // Records keep what their file says of its article as the caller found it (the download window
    // asks the PDF helper process where the row ends). A reader set here, before open(), reads it on
    // the writer's thread instead, one file at a time (it must touch nothing but the file): the
    // tests' way to give records an article without a PDF; the program sets none.
    using FileReader = std::function<ArticleMetadata(const QString& path)>;
    void setFileReader(FileReader reader) { fileReader_ = std::move(reader); }

    std::optional<LibraryRecord> find(const QString& key) const;
    // Lists every record, the newest first, on the writer's thread (after the writes asked for
    // before), so that tens of thousands of them cost the caller nothing; listed() brings them, those
    // added since and not yet written among them. A listed record holds what a list of them shows:
    // its key, DOI, title, file and time, and of its article the title, authors, journal, year, DOI
    // and pages; find() gives the whole record.
    void list();
    // Records the file at record.filePath (its SHA-256 and what it says of its article read by the
    // writer), replacing the record of the same key. A file that cannot be read by then, or whose
    // size or time of writing changed since it was added (another row wrote over it), is not
    // recorded.
    void add(const LibraryRecord& record);
    // Forgets the records (never their files), after the writes already asked for; removed() tells
    // how it went.
    void remove(const QStringList& keys);
    int pendingWrites() const { return inFlight_; }

    // The text of each page of a record's PDF, indexed for searching, with the record's mark (whole:
    // every page came; else the PDF could not be read whole and is not tried again), in one
    // transaction on the writer's thread, after the writes asked for before; textWritten() says how it
    // went. Nothing is written when the record has gone or names another file by then (another path,
    // or another body under the same path: the file was fetched again while its text was read).
    void writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole);
    // The newest record whose text is still to be indexed, skipping those in skip; none when every
    // one is (or there is no library).
    std::optional<TextToIndex> nextWithoutText(const QSet<QString>& skip = {}) const;
    // How many records' text is still to be indexed.
    int countWithoutText() const;
    // The records whose pages hold every term of query (each once, at the first page that does), at
    // most most of them, read through a connection of the caller's own to the library at path: for a
    // thread aside, so that a search over hundreds of thousands of pages never holds up the window.
    static QList<TextHit> searchText(const QString& path, const TextQuery& query, int most);
    // Closes the database for its window, which lets go of the store: the store finishes the writes
    // still queued on its own thread (those still waiting after limit are let go, and logged) and
    // then deletes itself, so that a close never waits.
    void close(milliseconds limit);
    // At the program's end: the stores still closing let what is left go and end now.
    static void endClosing();

    // Whether the program keeps a library at all (tests turn it off, their own tests on).
    static bool enabled();
    static void setEnabled(bool enabled);

signals:
    // A record was written (ok) or let go.
    void written(const QString& key, bool ok);
    // Records were forgotten (ok), or the library refused (a disk that refuses the write, another
    // program holding it): they are still there.
    void removed(const QStringList& keys, bool ok);
    // The records list() asked for (none when the library is unavailable).
    void listed(const QList<LibraryRecord>& records);
    // A record's text was written (ok), or not.
    void textWritten(const QString& key, bool ok);

private:
    class Writer;
    enum class Check { Whole, Damaged, Unavailable, Newer };
    Check openChecked();
    void closeReader();
    void stopWriter();
    void closed();
    static QList<LibraryStore*>& closing();
    void writeDone(const QString& key, quint64 serial, bool ok);
    void listDone(QList<LibraryRecord> records);

    QString path_;
    QString setAside_;
    QString connection_;
    std::unique_ptr<QSqlQuery> reader_; // the prepared lookup
    QThread thread_;
    Writer* writer_ = nullptr;
    struct Pending
    {
        LibraryRecord record;
        quint64 serial;
    };
    QHash<QString, Pending> pending_;
    quint64 serial_ = 0;
    int inFlight_ = 0;
    std::atomic<bool> stopping_{false}; // the writer lets what is left go
    FileReader fileReader_;
};

} // namespace Lunovex

Q_DECLARE_METATYPE(Lunovex::LibraryRecord)
