/*
 * Chooses the folder the program keeps its own files in. ApplicationFolder takes, in order, the
 * override set by SetApplicationFolderOverride, then LUNOVEX_APP_FOLDER (created when missing),
 * then ApplicationFolderFor's rule; nothing else is cached between calls.
 */
#include "store/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Lunovex {

namespace {

QString& overrideFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString ApplicationFolder()
{
    if (!overrideFolder().isEmpty()) return overrideFolder();
    // A run kept apart from the others of the same program (the demo) names its own.
    if (const QString apart = qEnvironmentVariable("LUNOVEX_APP_FOLDER"); !apart.isEmpty()) {
        QDir().mkpath(apart);
        return QDir::toNativeSeparators(QDir::cleanPath(apart));
    }
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder =
        ApplicationFolderFor(exeFolder, !exeFolder.isEmpty() && QFileInfo(exeFolder).isWritable(), data);
    // The data folder is made only when the rule chose it; both sides are compared in native
    // separators, as ApplicationFolderFor returns them.
    if (folder == QDir::toNativeSeparators(data)) QDir().mkpath(data);
    return folder;
}

QString ApplicationFolderFor(const QString& executableFolder, bool writable, const QString& dataFolder)
{
    // A writable "C:/Tools/bin" has dirName "bin", so the data folder is chosen.
    const bool installed = QDir(executableFolder).dirName() == QLatin1String("bin");
    if (!executableFolder.isEmpty() && writable && !installed)
        return QDir::toNativeSeparators(executableFolder);
    return QDir::toNativeSeparators(dataFolder);
}

void SetApplicationFolderOverride(const QString& folder)
{
    overrideFolder() = folder;
}

} // namespace Lunovex
