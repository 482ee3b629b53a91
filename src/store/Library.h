#pragma once

#include "store/ArticleMetadata.h"
#include "store/TextQuery.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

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

// What state the library is in, as both windows say it.
enum class LibraryState {
    Ready,       // read and written
    CannotWrite, // read; what is given to it is kept, in order, and written once it can be (why:
                 // cannotWrite())
    Rebuilding,  // its full-text index was damaged and is being made again from the kept page texts
    Damaged,     // its records do not hold together: nothing more is written; set aside when it closes
    Newer,       // a later version of the program made it: left as it is, nothing read or written
    Unavailable, // none could be opened
};

// The library of the program: records, their files, their pages' text, the search of it, and news
// of each change. The program has one (ProgramLibrary()), which every window and flow asks; what
// keeps it (an embedded database, a group's server) is a class beside the others behind this one.
// Every write is queued in the order it was given and never let go because the library is busy or
// cannot be written for a while: it waits, and is written once it can be.
class Library : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    virtual LibraryState state() const = 0;
    // Why writes wait, in the user's words; empty when they do not.
    virtual QString cannotWrite() const = 0;

    virtual std::optional<LibraryRecord> find(const QString& key) const = 0;
    // Lists every record, the newest first; listed() brings them.
    virtual void list() = 0;
    // Records the file at record.filePath (its SHA-256 and what it says of its article read by the
    // library), replacing the record of the same key with all it held.
    virtual void add(const LibraryRecord& record) = 0;
    // Fills what is known of a record's article, and nothing else of it: its file, hash and text stay.
    virtual void updateArticle(const QString& key, const ArticleMetadata& article) = 0;
    // Forgets the records (never their files); removed() tells how it went.
    virtual void remove(const QStringList& keys) = 0;
    // Writes given and not yet done.
    virtual int pendingWrites() const = 0;

    // The text of each page of a record's PDF, with the record's mark (whole, or not readable as a
    // PDF); textWritten() says how it went. Nothing is written when the record has gone or names
    // another file by then.
    virtual void writeText(const TextToIndex& file, const QList<LibraryPage>& pages, bool whole) = 0;
    virtual std::optional<TextToIndex> nextWithoutText(const QSet<QString>& skip = {}) const = 0;
    virtual int countWithoutText() const = 0;
    // A search of the text, to be run on a thread aside: it reads through a connection of its own.
    virtual std::function<QList<TextHit>()> textSearch(const TextQuery& query, int most) const = 0;

signals:
    // A record was written (ok) or let go (its file gone or changed before it was read).
    void written(const QString& key, bool ok);
    void removed(const QStringList& keys, bool ok);
    void listed(const QList<LibraryRecord>& records);
    void textWritten(const QString& key, bool ok);
    // state() or cannotWrite() changed.
    void stateChanged();
};

// What a window shows of the library's state (empty when it is ready), in the user's language.
QString LibraryStateText(const Library& library);

// The program's library, opened at the first ask (null when the program keeps none; not open when
// none could be opened, which the next ask tries again). openedNow, when given, says what the open
// found (LibraryStore::Opened) when this ask opened it.
Library* ProgramLibrary(int* openedNow = nullptr);
// Ends the program's library: its writes are finished first (for a while at most).
void CloseProgramLibrary();

} // namespace Lunovex

Q_DECLARE_METATYPE(Lunovex::LibraryRecord)
