#pragma once

#include "platform/Clock.h"
#include "store/Library.h"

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

struct LibraryJob;

// The library kept in an SQLite database (Qt SQL's driver) in WAL mode. The window's thread only
// looks records up (a read in WAL mode never waits for the writer); every write goes to one writer
// on a thread of the store's own, with a connection of its own, through a queue that keeps the order
// given: reading a file for its SHA-256 and writing its record, a record's text in slices of pages,
// a removal of many records in slices, so that no transaction holds the file for more than a moment.
// A write SQLite refuses for now (another program holds the file, a read-only file, a full disk) is
// kept at the head of the queue and tried again; the state says why meanwhile. A record added and
// not yet written is found all the same.
class LibraryStore : public Library
{
    Q_OBJECT

public:
    // Ready: the database at the path, or a new one there. Replaced: it did not hold together, was
    // another program's or of an unknown version: moved to setAsidePath(), a new one made.
    // Unavailable: none could be made there, or the disk refuses to read it: left as it is.
    // Newer: a later version of this program made it: left as it is, nothing written to it; lookups
    // find nothing, records are let go.
    enum class Opened { Ready, Replaced, Unavailable, Newer };

    explicit LibraryStore(QObject* parent = nullptr);
    // Finishes the writes still waiting (those that cannot be written are let go, and logged).
    ~LibraryStore() override;

    Opened open(const QString& path);
    bool isOpen() const override { return reader_ != nullptr; }
    QString path() const { return path_; }
    QString setAsidePath() const { return setAside_; }
    LibraryState state() const override { return state_; }
    QString cannotWrite() const override { return cannotWrite_; }

    // Records keep what their file says of its article as the caller found it. A reader set here,
    // before open(), reads it on the writer's thread instead, one file at a time (it must touch
    // nothing but the file): the tests' way to give records an article without a PDF.
    using FileReader = std::function<ArticleMetadata(const QString& path)>;
    void setFileReader(FileReader reader) { fileReader_ = std::move(reader); }

    std::optional<LibraryRecord> find(const QString& key) const override;
    // Lists on the writer's thread; a listed record holds what a list of them shows: its key, DOI,
    // title, file and time, and of its article the title, authors, journal, year, DOI and pages;
    // find() gives the whole record. Those added and not written yet are among them.
    void list() override;
    // A file that cannot be read by then, or whose size or time of writing changed since it was
    // added (another row wrote over it), is not recorded.
    void add(const LibraryRecord& record) override;
    void updateArticle(const QString& key, const ArticleMetadata& article) override;
    void remove(const QStringList& keys) override;
    int pendingWrites() const override { return inFlight_; }

    void writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole) override;
    std::optional<TextToIndex> nextWithoutText(const QSet<QString>& skip = {}) const override;
    int countWithoutText() const override;
    std::function<QList<TextHit>()> textSearch(const TextQuery& query, int most) const override;
    // The records whose pages hold every term of query (each once, at the first page that does), at
    // most most of them, read through a connection of the caller's own to the library at path.
    // indexDamaged, when given, is set when SQLite called the full-text index corrupt.
    static QList<TextHit> searchText(const QString& path, const TextQuery& query, int most,
                                     bool* indexDamaged = nullptr);
    // The full-text index is checked aside, and made again if it is damaged (a search met it
    // corrupt).
    void textIndexSuspect();

    // The store finishes the writes still queued on its own thread (those still waiting after limit
    // are let go, and logged) and then deletes itself, so that a close never waits.
    void close(milliseconds limit);
    // At the program's end: the stores still closing let what is left go and end now.
    static void endClosing();

    // Whether the program keeps a library at all (tests turn it off, their own tests on).
    static bool enabled();
    static void setEnabled(bool enabled);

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
    void removeDone(const QStringList& keys, bool ok);
    void setState(LibraryState state, const QString& cannotWrite);
    // The writer's word on writing (why it cannot, or that it can again).
    void refusalChanged(int refusal);
    void setAsideIfDamaged();
    // What was still queued when the library last ended without writing it, given again in order.
    void takeKeptWrites();
    void enqueue(LibraryJob&& job);
    // A report from the writer's thread, delivered on this one.
    void tell(std::function<void()> report);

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
    QSet<QString> removing_; // being forgotten: not indexed meanwhile
    quint64 serial_ = 0;
    int inFlight_ = 0;
    LibraryState state_ = LibraryState::Unavailable;
    QString cannotWrite_;
    bool readOnlyAtOpen_ = false;
    std::atomic<bool> stopping_{false}; // the writer lets what is left go
    std::atomic<bool> renewed_{false};  // the writer set a damaged library aside and made a new one
    FileReader fileReader_;
};

} // namespace Lunovex
