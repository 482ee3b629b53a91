/*
 * Reads folders as the system lists them, and walks a user's chosen paths into a flat list of
 * files to import. ListFolder opens a folder with opendir, returning nothing when it cannot be
 * opened and leaving out names that start with a dot. FilesToImport takes each chosen file as it
 * is, and walks each chosen folder depth-first with a stack, through the lister it is given. It
 * counts the folders the lister could not read, sorts each chosen folder's files, and drops
 * repeats across the whole choice.
 */
#include "library/ImportWalk.h"

#include <QDir>
#include <QFile>

#include <dirent.h>

#include <memory>

namespace Lunovex {

std::optional<QFileInfoList> ListFolder(const QString& folder)
{
    // Read as the system reads it, so that a folder it will not open is told from an empty one.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    // Nothing here, as opposed to an empty list, is what lets FilesToImport count the folder as
    // unreadable.
    if (!dir) return std::nullopt;
    QFileInfoList entries;
    const QDir base(folder);
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue; // ".", ".." and the hidden ones
        entries.append(QFileInfo(base, QFile::decodeName(entry->d_name)));
    }
    return entries;
}

FilesFound FilesToImport(const QStringList& paths, const FolderLister& list)
{
    FilesFound found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            found.files.append(info.absoluteFilePath());
            continue;
        }
        if (!info.isDir()) continue;
        QStringList inFolder;
        QStringList folders{info.absoluteFilePath()};
        // The stack is taken from its end, so one subfolder is walked to its bottom before its
        // siblings; the sort below makes that order not matter.
        while (!folders.isEmpty()) {
            const QString folder = folders.takeLast();
            const std::optional<QFileInfoList> entries = list(folder);
            if (!entries) {
                ++found.unreadableFolders;
                continue;
            }
            for (const QFileInfo& entry : *entries) {
                // A link to a folder is neither pushed nor taken as a file, so a link back up
                // cannot make the walk endless; a link to a file passes isFile and is listed under
                // the link's own path.
                if (entry.isDir() && !entry.isSymLink())
                    folders.append(entry.absoluteFilePath());
                else if (entry.isFile())
                    inFolder.append(entry.absoluteFilePath());
            }
        }
        inFolder.sort();
        found.files.append(inFolder);
    }
    // A file named alone and again through its folder, or two overlapping folders, leave one copy,
    // at its first place.
    found.files.removeDuplicates();
    return found;
}

} // namespace Lunovex
