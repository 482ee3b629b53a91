#pragma once

#include <QString>
#include <QStringList>

namespace Lunovex {

// Where the browser caches of this program lie for every user of the machine: the folder that
// holds the users' profile (home) folders, and the cache folder's path inside a profile folder.
struct UserCacheLayout
{
    // With its trailing separator; empty when the users' caches cannot be told apart from the
    // current user's (the cache does not lie inside the home folder).
    QString profilesFolder;
    // Each starting with the separator, tried in this order inside every profile folder.
    QStringList cacheSubPaths;
};

// The Windows rule: the sub-paths of the system's temporary Internet files, and the profiles folder
// cut from the current user's cache folder, by what the system's description names.
UserCacheLayout UserCacheLayoutOnWindows(const QString& myCacheFolder, const QString& osDescription);
// The rule of systems with home folders: the profiles folder is the one holding the home folder,
// and the sub-path is where the cache folder lies inside the home folder.
UserCacheLayout UserCacheLayoutOfHomes(const QString& myCacheFolder, const QString& homeFolder);
// The rule of this system.
UserCacheLayout LocateUserCaches(const QString& myCacheFolder, const QString& homeFolder,
                                 const QString& osDescription);

// Whether a cache folder found by a layout may have its files deleted: it ends with a cache
// sub-path of at least two parts (so that no layout, however wrong, offers a home folder itself).
bool IsUsableCacheFolder(const QString& folder, const QString& cacheSubPath);

// Whether folder is the home folder or holds it: no cache folder can be, whatever a setting says.
bool IsHomeOrAbove(const QString& folder, const QString& homeFolder);

// Whether path (a file or a folder) lies strictly inside one of the folders, after links are
// resolved: the last check before anything in a cache is deleted.
bool LiesInsideFolders(const QString& path, const QStringList& folders);

} // namespace Lunovex
