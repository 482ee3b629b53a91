#include "platform/Shell.h"

#include "platform/Clock.h"
#include "platform/DesktopEntry.h"
#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace Lunovex {

namespace {

using Reason = ShellRefusal::Reason;

// A refusal is told from the event loop, never inside the call that asked nor inside a report of a
// process or of the bus, so that the message it brings up comes as a click's would.
void tellLater(const ShellRefused& refused, const ShellRefusal& refusal)
{
    if (!refused) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [refused, refusal] { refused(refusal); });
}

// A failure the desktop reports after this long is no longer its answer to the request: where the
// opener waits for the program it started, that program has been in use meanwhile.
bool answeredInTime(double started)
{
    return Clock::seconds() - started <=
           std::chrono::duration<double>(Timing::current().desktopAnswer).count();
}

// The last line a program wrote on its error output, read from the end of the file it went to.
QString lastWords(QFile& said)
{
    constexpr qint64 kTail = 4096;
    if (!said.isOpen() || !said.seek(std::max<qint64>(0, said.size() - kTail))) return {};
    const QList<QByteArray> lines = said.read(kTail).split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty()) return QString::fromLocal8Bit(line->trimmed());
    return {};
}

QString nullDevice()
{
    return QProcess::nullDevice();
}

// A file or folder as the programs it goes to must read it: whole, from the root. A relative name
// could be taken for an option ("-h", "--help") or for an address ("http:x", "file:x") by the opener
// or by the program the desktop starts.
QString fromTheRoot(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The desktop's opener, xdg-open, on target: its exit status answers, and the last line of its error
// output says why it failed. That output goes into a file, not a pipe: on a desktop it does not know,
// xdg-open waits for the program it started, which writes there too and must not be broken when this
// program ends. An opener still waiting then is ended with the program; what it started stays.
void runOpener(const QString& target, const ShellRefused& refused)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        tellLater(refused, {Reason::NoOpener, 0, QStringLiteral("xdg-open")});
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    auto* said = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/lunovex-open-XXXXXX"), process);
    process->setStandardInputFile(nullDevice());
    process->setStandardOutputFile(nullDevice());
    process->setStandardErrorFile(said->open() ? said->fileName() : nullDevice());
    const double started = Clock::seconds();
    QObject::connect(process, &QProcess::finished, process, [=](int status, QProcess::ExitStatus exit) {
        process->deleteLater();
        if (QCoreApplication::closingDown() || !answeredInTime(started)) return;
        if (exit == QProcess::NormalExit && status == 0) return;
        tellLater(refused, {Reason::Refused, exit == QProcess::NormalExit ? status : -1, lastWords(*said)});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        tellLater(refused, {Reason::NotStarted, 0, opener});
    });
    process->start(opener, {target});
}

// The desktop entry of the ID, found where the desktop keeps them (the user's first).
QString findDesktopEntry(const QString& id)
{
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QString& place : DesktopEntryPlaces(id))
            if (const QString path = folder + QLatin1Char('/') + place; QFileInfo(path).isFile()) return path;
    return {};
}

// The options that open a PDF at a page (from 1), for the viewers known to take one; none for any other.
QStringList pageOptions(const QString& program, int page)
{
    const QString name = QFileInfo(program).fileName();
    if (page <= 0) return {};
    if (name == QLatin1String("evince") || name == QLatin1String("atril") || name == QLatin1String("xreader"))
        return {QStringLiteral("--page-index=%1").arg(page)};
    if (name == QLatin1String("okular")) return {QStringLiteral("--page"), QString::number(page)};
    if (name == QLatin1String("zathura")) return {QStringLiteral("--page=%1").arg(page)};
    return {};
}

// Starts the program of the desktop entry id with the file, in a terminal where the entry asks for one;
// at the page, where it takes one.
void launchEntry(const QString& id, const QString& file, const ShellRefused& refused, int page = 0)
{
    const QString path = findDesktopEntry(id);
    QFile entryFile(path);
    std::optional<DesktopEntry> entry;
    if (!path.isEmpty() && entryFile.open(QIODevice::ReadOnly))
        entry = ReadDesktopEntry(entryFile.read(64 * 1024));
    std::optional<QStringList> command = entry ? CommandToOpen(*entry, file, path) : std::nullopt;
    if (!command) {
        tellLater(refused, {Reason::ProgramMissing, 0, id});
        return;
    }
    const QString program = command->takeFirst();
    *command = pageOptions(program, page) + *command;
    QString resolved = program.contains(QLatin1Char('/'))
                           ? (QFileInfo(program).isExecutable() ? program : QString())
                           : QStandardPaths::findExecutable(program);
    if (resolved.isEmpty()) {
        tellLater(refused, {Reason::ProgramMissing, 0, program});
        return;
    }
    if (entry->terminal) {
        // Debian's name for the terminal the desktop chose; every one takes -e and the command.
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty()) {
            tellLater(refused, {Reason::NeedsTerminal, 0, entry->name.isEmpty() ? program : entry->name});
            return;
        }
        command->prepend(resolved);
        command->prepend(QStringLiteral("-e"));
        resolved = terminal;
    }
    QProcess launcher;
    launcher.setProgram(resolved);
    launcher.setArguments(*command);
    launcher.setStandardInputFile(nullDevice());
    launcher.setStandardOutputFile(nullDevice());
    launcher.setStandardErrorFile(nullDevice());
    if (!launcher.startDetached()) tellLater(refused, {Reason::NotStarted, 0, resolved});
}

class DesktopShell final : public Shell
{
public:
    void openUrl(const QUrl& url, ShellRefused refused) override
    {
        if (!url.isValid()) {
            tellLater(refused, {Reason::Refused, 1, url.errorString()});
            return;
        }
        runOpener(url.toString(QUrl::FullyEncoded), refused);
    }

    void openFile(const QString& path, ShellRefused refused) override
    {
        runOpener(fromTheRoot(path), refused);
    }

    void openFolder(const QString& folder, ShellRefused refused) override
    {
        runOpener(fromTheRoot(folder), refused);
    }

    void showInFolder(const QString& filePath, ShellRefused refused) override
    {
        // The freedesktop file-manager interface selects the item; a desktop without it (no bus, no
        // such service, an error) gets the folder opened instead. The answer comes to a watcher.
        const QString file = fromTheRoot(filePath);
        const QString folder = QFileInfo(file).absolutePath();
        // The bus is reached aside: the window never waits for it, even one that never answers.
        WhenSessionBusReady(QCoreApplication::instance(), [this, file, folder, refused](bool connected) {
            if (connected)
                askFileManager(file, folder, refused);
            else
                openFolder(folder, refused);
        });
    }

    void askFileManager(const QString& file, const QString& folder, ShellRefused refused)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
        const int timeout = int(Timing::current().desktopAnswer.count());
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(call, timeout), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, watcher, folder, refused] {
                             watcher->deleteLater();
                             if (!QCoreApplication::closingDown() && watcher->isError())
                                 openFolder(folder, refused);
                         });
    }

    void openPdfAtPage(const QString& path, int page, ShellRefused refused) override
    {
        const QString file = fromTheRoot(path);
        // Without the desktop's word on its PDF viewer, the file is opened as any other.
        withDefaultProgram(QStringLiteral("application/pdf"), refused,
                           [this, file, page, refused](const QString& id) {
                               if (id.isEmpty())
                                   openFile(file, refused);
                               else
                                   launchEntry(id, file, refused, page);
                           });
    }

    void openAsPlainText(const QString& filePath, ShellRefused refused) override
    {
        withDefaultProgram(QStringLiteral("text/plain"), refused,
                           [file = fromTheRoot(filePath), refused](const QString& id) {
                               if (id.isEmpty())
                                   tellLater(refused, {Reason::NoTextProgram, 0, {}});
                               else
                                   launchEntry(id, file, refused);
                           });
    }

private:
    // The desktop's program for a type, asked of xdg-mime, which reads it as the desktop keeps it:
    // then(its desktop file ID), or then() with none when it names none; xdg-mime missing, failing to
    // start or not answering in time is a refusal.
    static void withDefaultProgram(const QString& type, const ShellRefused& refused,
                                   std::function<void(const QString& id)> then)
    {
        const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (query.isEmpty()) {
            tellLater(refused, {Reason::NoOpener, 0, QStringLiteral("xdg-mime")});
            return;
        }
        constexpr qint64 kAnswerCeiling = 4096; // a desktop file ID, and room to spare
        auto* process = new QProcess(QCoreApplication::instance());
        process->setStandardInputFile(nullDevice());
        process->setStandardErrorFile(nullDevice());
        auto* limit = new QTimer(process);
        limit->setSingleShot(true);
        // An answer given up on ends its process, which goes once it has.
        const auto giveUp = [process, limit, refused](const ShellRefusal& refusal) {
            limit->stop();
            process->disconnect();
            if (process->state() == QProcess::NotRunning) {
                process->deleteLater();
            } else {
                QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
                process->kill();
            }
            tellLater(refused, refusal);
        };
        QObject::connect(limit, &QTimer::timeout, process, [giveUp, query] {
            giveUp({Reason::NoAnswer, 0, query});
        });
        QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, limit, then] {
            if (process->bytesAvailable() <= kAnswerCeiling) return;
            limit->stop();
            process->disconnect();
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            process->kill();
            then({});
        });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [giveUp, query](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) giveUp({Reason::NotStarted, 0, query});
                         });
        QObject::connect(
            process, &QProcess::finished, process,
            [process, limit, then](int status, QProcess::ExitStatus exit) {
                limit->stop();
                process->deleteLater();
                if (QCoreApplication::closingDown()) return;
                const QString id =
                    QString::fromLocal8Bit(process->read(kAnswerCeiling).split('\n').value(0)).trimmed();
                then(exit == QProcess::NormalExit && status == 0 && IsDesktopFileId(id) ? id : QString());
            });
        limit->start(Timing::current().desktopAnswer);
        process->start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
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
