#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

class QSqlQuery;

namespace Lunovex {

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
    enum class Opened { Ready, Replaced, Unavailable };

    explicit LibraryStore(QObject* parent = nullptr);
    // Finishes the writes still waiting.
    ~LibraryStore() override;

    Opened open(const QString& path);
    bool isOpen() const { return reader_ != nullptr; }
    QString path() const { return path_; }
    QString setAsidePath() const { return setAside_; }

    std::optional<LibraryRecord> find(const QString& key) const;
    // Records the file at record.filePath (its SHA-256 read by the writer), replacing the record of
    // the same key. A file that cannot be read by then, or whose size or time of writing changed
    // since it was added (another row wrote over it), is not recorded.
    void add(const LibraryRecord& record);
    int pendingWrites() const { return inFlight_; }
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

private:
    class Writer;
    enum class Check { Whole, Damaged, Unavailable };
    Check openChecked();
    void closeReader();
    void stopWriter();
    void closed();
    static QList<LibraryStore*>& closing();
    void writeDone(const QString& key, quint64 serial, bool ok);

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
};

} // namespace Lunovex
