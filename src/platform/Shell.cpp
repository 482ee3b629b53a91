#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Lunovex {

namespace {

class DesktopShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }

    bool startBrowser(const QString& address) override
    {
        for (const char* browser : {"x-www-browser", "sensible-browser", "xdg-open"}) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(browser));
            if (!program.isEmpty() && QProcess::startDetached(program, {address})) return true;
        }
        return false;
    }

    bool openFile(const QString& path) override { return openUrl(QUrl::fromLocalFile(path)); }

    bool openFolder(const QString& folder) override { return openUrl(QUrl::fromLocalFile(folder)); }

    bool showInFolder(const QString& filePath) override
    {
        // The freedesktop file-manager interface selects the item; a desktop without it gets the
        // folder opened instead. The answer is not waited for: it comes to a watcher of its own.
        const QString folder = QFileInfo(filePath).absolutePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return openFolder(folder);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, folder] {
            if (watcher->isError()) openFolder(folder);
            watcher->deleteLater();
        });
        return true;
    }

    bool openInTextEditor(const QString& filePath) override
    {
        // The desktop's handler for plain text, whatever the file's own name says, else a text editor
        // that is there, else the file's own handler. Asking the desktop takes a process of its own:
        // the whole choice runs in a shell that is not waited for.
        static const QString choose =
            QStringLiteral("d=$(timeout 3 xdg-mime query default text/plain 2>/dev/null);"
                           "if [ -n \"$d\" ] && command -v gtk-launch >/dev/null && gtk-launch \"$d\" "
                           "\"$1\"; then exit 0; fi;"
                           "for e in editor gedit mousepad kate xed; do"
                           " if command -v \"$e\" >/dev/null; then exec \"$e\" \"$1\"; fi;"
                           "done;"
                           "exec xdg-open \"$1\"");
        return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), choose, QStringLiteral("lunovex"), filePath});
    }
};

Shell*& installed()
{
    static Shell* shell = nullptr;
    return shell;
}

} // namespace

Shell& Shell::current()
{
    static DesktopShell desktop;
    return installed() ? *installed() : desktop;
}

void Shell::install(Shell* shell)
{
    installed() = shell;
}

} // namespace Lunovex
