#include "tools/CacheFolders.h"

#include "util/PathNames.h"

#include <QDir>
#include <QFileInfo>

namespace Lunovex {

UserCacheLayout UserCacheLayoutOnWindows(const QString& myCacheFolder, const QString& osDescription)
{
    UserCacheLayout layout;
    const bool newer = osDescription.contains(QLatin1String("windows 8"), Qt::CaseInsensitive) ||
                       osDescription.contains(QLatin1String("windows 7"), Qt::CaseInsensitive) ||
                       osDescription.contains(QLatin1String("Windows 10"), Qt::CaseInsensitive);
    if (newer) {
        layout.cacheSubPaths = {
            QStringLiteral("\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files"),
            QStringLiteral("\\AppData\\Local\\Microsoft\\Windows\\Inetcache")};
        // "C:\Users\": up to the first separator from the fourth character on.
        const qsizetype sep = myCacheFolder.indexOf(QLatin1Char('\\'), 3);
        if (sep >= 0) layout.profilesFolder = myCacheFolder.left(sep + 1);
    } else {
        layout.cacheSubPaths = {QStringLiteral("\\Local Settings\\Temporary Internet Files")};
        static const QString marker = QStringLiteral("Documents and Settings");
        const qsizetype at = myCacheFolder.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            const qsizetype sep = myCacheFolder.indexOf(QLatin1Char('\\'), at + marker.size());
            if (sep >= 0) layout.profilesFolder = myCacheFolder.left(sep + 1);
        }
    }
    return layout;
}

UserCacheLayout UserCacheLayoutOfHomes(const QString& myCacheFolder, const QString& homeFolder)
{
    UserCacheLayout layout;
    const QString home = QDir::cleanPath(homeFolder);
    const QString cache = QDir::cleanPath(myCacheFolder);
    const QString homePrefix = WithTrailingSeparator(home);
    if (home.isEmpty() || home == QDir::rootPath() || !cache.startsWith(homePrefix)) return layout;
    const QString parent = QFileInfo(home).path();
    layout.profilesFolder = WithTrailingSeparator(parent);
    layout.cacheSubPaths = {PathSeparator() + cache.mid(homePrefix.size())};
    return layout;
}

UserCacheLayout LocateUserCaches(const QString& myCacheFolder, const QString& homeFolder,
                                 const QString& osDescription)
{
#ifdef Q_OS_WIN
    Q_UNUSED(homeFolder);
    return UserCacheLayoutOnWindows(myCacheFolder, osDescription);
#else
    Q_UNUSED(osDescription);
    return UserCacheLayoutOfHomes(myCacheFolder, homeFolder);
#endif
}

bool IsUsableCacheFolder(const QString& folder, const QString& cacheSubPath)
{
    const QStringList parts = QString(cacheSubPath)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2) return false;
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
    const QString normal = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normal.endsWith(QLatin1Char('/') + parts.join(QLatin1Char('/'))) ||
           normal.endsWith(QLatin1Char('/') + parts.join(QLatin1Char('/')) + QLatin1Char('/'));
}

namespace {

// The path with its folders' links resolved but not the last name's own: a link inside a cache is
// deleted as a link, never followed out of it.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (parent.isEmpty()) return {};
    return WithTrailingSeparator(parent) + info.fileName();
}

} // namespace

bool IsHomeOrAbove(const QString& folder, const QString& homeFolder)
{
    const QString root = QFileInfo(QDir::cleanPath(folder)).canonicalFilePath();
    const QString home = QFileInfo(QDir::cleanPath(homeFolder)).canonicalFilePath();
    if (root.isEmpty() || home.isEmpty()) return root.isEmpty() || root == QDir::rootPath();
    return home == root || home.startsWith(WithTrailingSeparator(root));
}

bool LiesInsideFolders(const QString& path, const QStringList& folders)
{
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty() || QFileInfo(path).fileName().isEmpty()) return false;
    for (const QString& folder : folders) {
        if (folder.trimmed().isEmpty()) continue;
        const QString root = QFileInfo(QDir::cleanPath(folder)).canonicalFilePath();
        if (root.isEmpty() || root == QDir::rootPath()) continue;
        if (resolved.startsWith(WithTrailingSeparator(root))) return true;
    }
    return false;
}

} // namespace Lunovex
