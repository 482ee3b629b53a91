#pragma once

#include <QFileInfoList>
#include <QStringList>

#include <functional>
#include <optional>

namespace Lunovex {

// The files an import's choice names, and how many folders on the way could not be read (their
// files, which no one can count, do not come, and the user is told so).
struct FilesFound
{
    QStringList files;
    int unreadableFolders = 0;
};

// A folder's entries (without "." and ".." and the hidden ones); nothing when it cannot be read.
using FolderLister = std::function<std::optional<QFileInfoList>(const QString& folder)>;
std::optional<QFileInfoList> ListFolder(const QString& folder);

// A file as it is, a folder's files with its subfolders' (links to folders not followed, so a link
// back up cannot make the walk endless), each once, in order.
FilesFound FilesToImport(const QStringList& paths, const FolderLister& list = ListFolder);

} // namespace Lunovex
