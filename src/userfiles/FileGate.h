#pragma once

// Who may touch the user's files, and how.
//
// Every file this program creates, replaces, renames or deletes in a folder the user chose (the
// download list's save folders, the copy dialog's destination) goes through here, by three rules:
//
//  1. Written beside, then renamed. A new body goes into a file of its own beside its final name
//     ("<name>.<8 hex>.part", made new, never a file that was there); only once its owner has found
//     it whole is it renamed to its final name, in one step. That rename replaces a file standing
//     there only when the owner says it may (the same-name policy "覆盖", the earlier file a
//     re-download replaces, the copy dialog's "覆盖"); otherwise it takes the name only while the
//     name is free, and the owner chooses another. Nothing is ever deleted to make room.
//  2. Nothing stands under a final name before its whole body does. A name a transfer is fetching
//     is kept taken inside the program (PendingFile::reserveTarget, IsNameTaken), never by a file on
//     disk: a kill mid-body leaves the name as it was.
//  3. Only what this program made is deleted: a transfer's body beside its name, while it is still
//     what it made; and a file it put in place for a row, while it is still that very file
//     (FileMark). A file that stood there before is never deleted, nor one changed since.
//  4. What a transfer made and still holds is said (PendingFile::made), so that the list its row
//     belongs to keeps it with the row; a restore after a crash removes exactly those
//     (RemoveLeftovers), never a file found by its name.
//
// The library of fetched articles touches no file in these folders: forgetting a record forgets
// the record.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;

namespace Lunovex {

// How a rename to a final name went.
enum class Placed {
    Done,   // the file has the name now
    Taken,  // another file has the name, and it was not to be replaced: nothing changed
    Failed, // the folder refused (a file that may not be replaced, a disk that fails): nothing changed
};

// One body on its way to a name in a user's folder, and what it made there until the body has its
// name or is let go. Destroyed before that (a failure, a stop, its window closing), it removes what
// it made.
class PendingFile
{
public:
    explicit PendingFile(QString target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The name the body is meant for.
    const QString& target() const { return target_; }

    // Keeps the target taken inside the program while the body comes, when it is free (no file
    // there, no other transfer fetching it), so that a name numbered meanwhile passes it by. Nothing
    // is written under the name. Whether it took it.
    bool reserveTarget();
    // The body's file of its own beside the target, open for writing from its start (emptied when
    // asked again: a body fetched once more starts from nothing); null when the folder refuses it.
    QFile* openBody();
    QFile* body() const { return body_.get(); }
    // Where the body is (empty before openBody, and once it has its name).
    QString bodyPath() const { return bodyPath_; }
    // Closes the body; false when a write to it failed.
    bool closeBody();

    // The files it made and holds (the body), each as MadeFileEntry says it, for the list to keep.
    QStringList made() const;
    // Told made() each time it changes.
    void setNote(std::function<void(const QStringList&)> note);

    // Gives the body (closed) the name path. replace: a file standing there may be replaced (it
    // keeps that file's permissions), but never one its owner made read-only (Failed). Done: the
    // body has the name, and nothing is this object's any more; otherwise it still holds the body.
    Placed putInPlace(const QString& path, bool replace);
    // Removes what it made.
    void discard();

private:
    void releaseTarget();
    void noteMade();

    QString target_;
    QString bodyPath_;
    std::unique_ptr<QFile> body_;
    QString bodyEntry_; // the body as made() says it
    bool reserved_ = false;
    std::function<void(const QStringList&)> note_;
};

// Whether a transfer of this program is fetching a body for the name path.
bool IsNameBeingFetched(const QString& path);
// Whether the name path is taken: a file (or anything) stands there, or a transfer is fetching it.
bool IsNameTaken(const QString& path);

// A path for wanted under which nothing stands and no transfer is fetching: wanted itself, else
// numbered as UniqueFilePath numbers.
QString FreeFilePath(const QString& wanted);

// Renames from to the name to, only while that name is free (never over another file, nor a name a
// transfer is fetching).
Placed RenameToFreeName(const QString& from, const QString& to);

// A file as this program put it in place for a row (its path, size, time of writing, device, inode,
// time of birth and time of its last change), as a text the row keeps; empty when there is no plain
// file at path.
QString FileMark(const QString& path);
// Whether the file at path is still the one the mark was taken of.
bool IsMarkedFile(const QString& path, const QString& mark);
// Deletes the file at path only while it is the one marked; whether it did.
bool DeleteMarkedFile(const QString& path, const QString& mark);

// A file a transfer made, as the list keeps it: its path and what it was made as (device, inode, time
// of birth), so that a restore removes that very file and no other of its name. Empty when no plain
// file is at path.
QString MadeFileEntry(const QString& path);
// The path of such an entry.
QString MadeFilePath(const QString& entry);

// Removes the files transfers said they made (PendingFile::made) that are still what they made: a
// body beside its name, the very file made. How many went.
int RemoveLeftovers(const QStringList& made);

// Copies source to target whole or not at all, through a body beside it (rule 1): a copy that
// fails leaves what was at target and no part of its own. The copy keeps the source's time of
// writing, as a copy on the desktop does. betweenBlocks, when given, is called after each block.
Placed CopyFileInto(const QString& source, const QString& target, bool replace,
                    const std::function<void()>& betweenBlocks = {});

} // namespace Lunovex
