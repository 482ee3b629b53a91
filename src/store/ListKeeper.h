#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace Lunovex {

// One row of a list as a file keeps it: plain data, whatever control showed it.
struct KeptRow
{
    QString key;
    QString tag;
    int icon = -1;
    QStringList cells;
};

// A list's rows as a file keeps them. kind names the list, so that one list's file is never taken for
// another's.
struct KeptList
{
    QString kind;
    int columns = 0;
    std::vector<KeptRow> rows;
};

// The file: a marker, a version, the kind, the rows, and a checksum of all before it. Read back
// whole or not at all: a file cut short, altered, of another kind or another program is damaged.
namespace ListFile {
QByteArray encode(const KeptList& list);
bool decode(const QByteArray& bytes, const QString& kind, KeptList* list);

enum class ReadResult { Missing, Read, Damaged };
// What was handed to the writer for this path is written first (a wait of at most
// `Timing::listFlush`), so the file read is the last one kept.
ReadResult read(const QString& path, const QString& kind, KeptList* list);
// Written beside and renamed over the old file, so a crash mid-write leaves the old one.
bool write(const QString& path, const KeptList& list);
// Moves a damaged file out of the way ("<path>.damaged-<time>"); the new path, empty on failure.
QString setAside(const QString& path);
} // namespace ListFile

// What the user made of the rows a file keeps.
struct KeptListOffer
{
    enum class Answer {
        Nothing,  // no file, or a damaged one
        Restore,  // "yes": rows are to be shown again
        Later,    // the question was dismissed: rows stay in the file and are offered again next time
        Declined, // "no", or nothing worth offering: the file is gone, the rows are let go
    };
    Answer answer = Answer::Nothing;
    KeptList rows;
};

// The rows a file keeps, offered to the user as a window opens: nothing when there is no file; a
// damaged file is moved out of the way and the user told so by damagedMessage followed by where it
// went; else question(rows) is asked (an empty question: nothing worth offering, and the file goes).
// "Yes" restores the rows and "no" lets the file go (the rows come along, for what they may have left
// behind); a question dismissed (Esc, the close button) leaves the file as it is, and its rows are to
// be carried on (ListKeeper::carry) until asked again.
KeptListOffer TakeKeptList(QWidget* owner, const QString& path, const QString& kind,
                           const QString& damagedMessage,
                           const std::function<QString(const KeptList&)>& question);

// Kept lists are written on a thread of their own, so that a window never waits for a disk: it
// hands the rows over and goes on. A list handed over for a path replaces one of the same path that
// is not written yet; each is written as ListFile::write does. The waits below serve no events.
namespace ListWriter {
void write(const QString& path, KeptList list);
// Waits until nothing handed over for path is left to write; false when limit passed first.
bool waitFor(const QString& path, milliseconds limit);
// The program's end: waits at most limit for what is left, then ends the thread (or lets it go
// when it did not finish in time). Lists handed over afterwards are written on the spot.
bool finish(milliseconds limit);
} // namespace ListWriter

// Where a kept list's rows come from: the control that shows them hands them over as plain data.
struct KeptRowSource
{
    // Tells the keeper now (ListKeeper::changed) of rows written since the control last told it.
    std::function<void()> flush;
    // The rows as they stand.
    std::function<KeptList()> rows;
    // Whether the shown rows hold a row of that key (as the control compares its keys).
    std::function<bool(const QString& key)> holds;
};

// Keeps a list's rows in a file as they change: a change starts a wait of `Timing::listSave`, and the
// rows as they stand then are handed to the ListWriter, so a list rewritten after every chunk of a
// transfer is saved at most once a wait, and its window only takes the snapshot. Whether lists are
// kept at all is one switch for the whole program (tests turn it off; their own tests turn it on).
class ListKeeper : public QObject
{
    Q_OBJECT

public:
    // The keeper ends with parent (the control whose rows source hands over).
    ListKeeper(QObject* parent, KeptRowSource source, QString path, QString kind);

    QString path() const { return path_; }
    // The rows changed: they are handed over once `Timing::listSave` has passed.
    void changed();
    // Hands the rows over now if anything changed since the last time.
    void saveNow();
    // Rows the file keeps besides the list's own (those of a question the user put off), so that
    // keeping this list does not write over them; a row whose key the list holds is the list's.
    void carry(KeptList rows);
    // How many times the rows were handed over to be written (the benchmarks read it).
    int saves() const { return saves_; }

    static bool enabled();
    static void setEnabled(bool enabled);
    // The per-user data folder's file of that name.
    static QString keptListPath(const QString& fileName);

private:
    KeptRowSource source_;
    QString path_;
    QString kind_;
    std::vector<KeptRow> carried_;
    QTimer wait_;
    bool dirty_ = false;
    int saves_ = 0;
};

} // namespace Lunovex
