#include "platform/DialogFolders.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace Lunovex {

namespace {

// Kept in the program's settings (the store the application's names address), a section of its own.
const QString kSection = QStringLiteral("对话框位置");

QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
}

// An absolute path as the file system knows it (links resolved) where it exists, else cleaned.
QString realPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty()) return false;
    const QString f = realPath(folder);
    return path == f || path.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

// A suggested name is a name only: one a server chose ("../x", "a/b") names no other folder.
QString withName(const QString& folder, const QString& name)
{
    const QString bare = QFileInfo(QDir::fromNativeSeparators(name)).fileName();
    return bare.isEmpty() ? folder : QDir(folder).filePath(bare);
}

} // namespace

QString UsersDocumentsFolder()
{
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Without a user-dirs entry the documents folder is the home folder itself: that is the last choice.
        if (!folder.isEmpty() && folder != QDir::homePath() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

bool IsProgramsOwnFolder(const QString& path)
{
    if (path.trimmed().isEmpty()) return false;
    const QString real = realPath(QDir::fromNativeSeparators(path));
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::AppDataLocation, QStandardPaths::AppLocalDataLocation,
          QStandardPaths::AppConfigLocation, QStandardPaths::CacheLocation})
        if (isInside(real, QStandardPaths::writableLocation(location))) return true;
    // The executable's folder, unless it is the system's bin folder shared with every other program.
    const QString executable = QCoreApplication::applicationDirPath();
    return QDir(executable).dirName() != QLatin1String("bin") && isInside(real, executable);
}

QString DialogStartFolder(const QString& purpose)
{
    const QString remembered = store().value(kSection + QLatin1Char('/') + purpose).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir() && !IsProgramsOwnFolder(remembered))
        return remembered;
    return UsersDocumentsFolder();
}

void RememberDialogFolder(const QString& purpose, const QString& chosen)
{
    if (chosen.trimmed().isEmpty()) return;
    const QFileInfo info(QDir::fromNativeSeparators(chosen));
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (IsProgramsOwnFolder(folder)) return;
    store().setValue(kSection + QLatin1Char('/') + purpose,
                     QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

QString AskSaveFileName(QWidget* owner, const QString& purpose, const QString& caption,
                        const QString& suggestedName, const QString& filter)
{
    const QString path = Prompts::current().saveFileName(
        owner, caption, withName(DialogStartFolder(purpose), suggestedName), filter);
    if (!path.isEmpty()) RememberDialogFolder(purpose, path);
    return path;
}

QString AskOpenFileName(QWidget* owner, const QString& purpose, const QString& caption, const QString& filter)
{
    const QString path = Prompts::current().openFileName(owner, caption, DialogStartFolder(purpose), filter);
    if (!path.isEmpty()) RememberDialogFolder(purpose, path);
    return path;
}

} // namespace Lunovex
