#pragma once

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

class ReportList;

// One row of a report list as a file keeps it.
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
ReadResult read(const QString& path, const QString& kind, KeptList* list);
// Written beside and renamed over the old file, so a crash mid-write leaves the old one.
bool write(const QString& path, const KeptList& list);
// Moves a damaged file out of the way ("<path>.damaged-<time>"); the new path, empty on failure.
QString setAside(const QString& path);
} // namespace ListFile

// The rows a file keeps, offered to the user as a window opens: nothing when there is no file; a
// damaged file is moved out of the way and the user told so by damagedMessage followed by where it
// went; else question(rows) is asked (an empty question: nothing worth offering), and anything but
// "yes" lets the file go, so that the rows are not offered again.
std::optional<KeptList> TakeKeptList(QWidget* owner, const QString& path, const QString& kind,
                                     const QString& damagedMessage,
                                     const std::function<QString(const KeptList&)>& question);

KeptList SnapshotOf(const ReportList* list, const QString& kind);
// Appends the kept rows (rows whose key the list already holds are left out).
void AppendKeptRows(ReportList* list, const KeptList& kept);

// Keeps a list's rows in a file as they change: a change starts a wait of `Timing::listSave`, and the
// rows as they stand then are written, so a list rewritten after every chunk of a transfer is saved
// at most once a wait. Whether lists are kept at all is one switch for the whole program (tests turn
// it off; their own tests turn it on).
class ListKeeper : public QObject
{
    Q_OBJECT

public:
    ListKeeper(ReportList* list, QString path, QString kind);

    QString path() const { return path_; }
    // Writes now if anything changed since the last write.
    void saveNow();
    // How many times the file was written (the benchmarks read it).
    int saves() const { return saves_; }

    static bool enabled();
    static void setEnabled(bool enabled);
    // The per-user data folder's file of that name.
    static QString keptListPath(const QString& fileName);

private:
    void changed();

    ReportList* list_;
    QString path_;
    QString kind_;
    QTimer wait_;
    bool dirty_ = false;
    int saves_ = 0;
};

} // namespace Lunovex
