#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/Language.h"
#include "app/fCover.h"
#include "download/fFileDownload.h"
#include "library/ScriptCommands.h"
#include "library/fLibrary.h"
#include "platform/EndSignals.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "store/LibraryStore.h"
#include "util/ReferenceReading.h"
#include "web/Browser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace {

using Lunovex::CommandLine;

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void say(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
}

// The commands that need no window: the help, a mistake in the arguments, a search, an export.
int runWithoutWindow(int argc, char* argv[], const CommandLine& line)
{
    QCoreApplication app(argc, argv);
    Lunovex::NameApplication();
    Lunovex::InstallTranslators(app);
    if (line.action == CommandLine::Action::Help) {
        QTextStream(stdout) << Lunovex::CommandLineHelp();
        return Lunovex::kExitOk;
    }
    if (!line.error.isEmpty()) {
        say(QStringLiteral("lunovex: ") + line.error);
        say(QCoreApplication::translate("CommandLine", "用 lunovex --help 查看用法。"));
        return Lunovex::kExitUsage;
    }
    int status = Lunovex::kExitOk;
    bool ended = false;
    QTimer::singleShot(0, &app, [&] {
        Lunovex::RunLibraryCommand(line, [&](int result) {
            status = result;
            ended = true;
            QCoreApplication::exit(result);
        });
    });
    if (!ended) app.exec();
    Lunovex::LibraryStore::endClosing();
    return status;
}

// The items --add and --import hand to the program, as the running copy (another working folder)
// finds them: files and folders by their absolute paths, each there and readable; a reference file
// read as it will be, so that a damaged one is said here. Empty when one is not; it says why.
std::optional<QStringList> checkedItems(const CommandLine& line)
{
    QStringList items;
    for (const QString& item : line.items) {
        if (line.action == CommandLine::Action::Add && Lunovex::IsWrittenReference(item) &&
            !QFileInfo::exists(item)) {
            items.append(item.trimmed());
            continue;
        }
        const QFileInfo info(item);
        const bool folder = line.action == CommandLine::Action::Import;
        if (folder && !info.isDir()) {
            say(QStringLiteral("lunovex: ") +
                QCoreApplication::translate("CommandLine", "文件夹不存在：%1").arg(item));
            return std::nullopt;
        }
        if (!folder && !info.exists()) {
            say(QStringLiteral("lunovex: ") +
                QCoreApplication::translate("CommandLine", "文件不存在：%1").arg(item));
            return std::nullopt;
        }
        if (!folder) {
            const Lunovex::ReferenceReading reading = Lunovex::ReadReferenceFileAt(item);
            if (!reading.error.isEmpty()) {
                say(QStringLiteral("lunovex: ") + item + QStringLiteral(": ") + reading.error);
                return std::nullopt;
            }
        }
        items.append(info.absoluteFilePath());
    }
    return items;
}

// A request of the command line's, in the copy that runs: references into the download list, PDFs
// into the library, each window shown.
void takeRequest(const QString& kind, const QStringList& items)
{
    if (kind == QLatin1String("add") && !items.isEmpty()) {
        if (auto* downloads =
                qobject_cast<Lunovex::fFileDownload*>(Lunovex::LoadForm(Lunovex::FormName::FileDownload))) {
            downloads->show();
            downloads->raise();
            downloads->importReferences(items.mid(1), items.first());
        }
    } else if (kind == QLatin1String("import")) {
        if (auto* library = qobject_cast<Lunovex::fLibrary*>(Lunovex::ShowForm(Lunovex::FormName::Library)))
            library->importPaths(items);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine line = Lunovex::ParseCommandLine(argumentsOf(argc, argv));
    if (line.action == CommandLine::Action::Help || !line.error.isEmpty() ||
        line.action == CommandLine::Action::Search || line.action == CommandLine::Action::Export)
        return runWithoutWindow(argc, argv, line);

    Lunovex::Browser::prepareProcess();
    QApplication app(argc, argv);
    // Asked to end by the system (a logout, `kill`), the program ends as "退出软件" ends it.
    Lunovex::QuitOnEndSignals();
    // One copy per user: a second start hands over to the running copy before it reads or writes
    // any setting, list or library.
    Lunovex::NameApplication();
    Lunovex::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    Lunovex::SingleInstance::Request request;
    if (line.action == CommandLine::Action::Add || line.action == CommandLine::Action::Import) {
        Lunovex::InstallTranslators(app);
        const std::optional<QStringList> items = checkedItems(line);
        if (!items) return Lunovex::kExitFile;
        if (!line.folder.isEmpty() && !QFileInfo(line.folder).isDir()) {
            say(QStringLiteral("lunovex: ") +
                QCoreApplication::translate("CommandLine", "文件夹不存在：%1").arg(line.folder));
            return Lunovex::kExitFile;
        }
        // An add names its folder first (empty: asked).
        if (line.action == CommandLine::Action::Add)
            request = {
                QStringLiteral("add"),
                QStringList{line.folder.isEmpty() ? QString() : QFileInfo(line.folder).absoluteFilePath()} +
                    *items};
        else
            request = {QStringLiteral("import"), *items};
        instance.setRequest(request);
    }
    const Lunovex::SingleInstance::Start start = instance.claim();
    if (start == Lunovex::SingleInstance::Start::HandedOver) {
        if (!request.kind.isEmpty()) {
            // An add's first item is its folder.
            const int handed = int(request.items.size()) - (line.action == CommandLine::Action::Add ? 1 : 0);
            QTextStream out(stdout);
            if (line.json)
                out << QJsonDocument(QJsonObject{{QStringLiteral("handedOver"), true},
                                                 {QStringLiteral("items"), handed}})
                           .toJson(QJsonDocument::Compact)
                    << '\n';
            else
                out << QCoreApplication::translate("CommandLine", "已交给正在运行的程序：%1 项").arg(handed)
                    << '\n';
        }
        return Lunovex::kExitOk;
    }
    Lunovex::InitApplication(app);
    if (start == Lunovex::SingleInstance::Start::NoAnswer) {
        say(QCoreApplication::translate("CommandLine", "本软件已经在运行，但没有回应。"));
        Lunovex::SayRunningCopyDoesNotAnswer();
        return Lunovex::kExitNothing;
    }
    // The command line's requests reach the download list whether or not the search window was ever
    // opened.
    Lunovex::RegisterFormFactory(Lunovex::FormName::FileDownload, [] { return new Lunovex::fFileDownload; });
    QObject::connect(&instance, &Lunovex::SingleInstance::anotherStart, &app, [] {
        if (const QWidget* shown = Lunovex::BringProgramForward())
            qCInfo(Lunovex::lcApp) << "brought forward:" << shown->objectName();
    });
    // After the other start has its answer: a request may ask questions of its own.
    QObject::connect(&instance, &Lunovex::SingleInstance::requested, &app, &takeRequest,
                     Qt::QueuedConnection);
    int result = 0;
    {
        Lunovex::fCover cover;
        cover.Form_Load();
        if (!request.kind.isEmpty())
            QTimer::singleShot(0, &app, [request] { takeRequest(request.kind, request.items); });
        result = app.exec();
        // Once no loop runs any more: a quit that did not come through the start window ends as one
        // that did.
        cover.close();
    }
    Lunovex::EndApplication();
    return Lunovex::EndProcess(result);
}
