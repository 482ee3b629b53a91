#include "app/Application.h"

#include "app/Language.h"
#include "flow/Wait.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/SessionBus.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "util/Product.h"

#include <QApplication>
#include <QIcon>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace Lunovex {

void NameApplication()
{
    QCoreApplication::setOrganizationName(Product::executableName());
    QCoreApplication::setApplicationName(Product::title());
    QCoreApplication::setApplicationVersion(Product::version());
    QGuiApplication::setApplicationDisplayName(Product::title());
    QGuiApplication::setDesktopFileName(Product::desktopEntryId());
}

void InitApplication(QApplication& app)
{
    NameApplication();
    // Every window takes the start window's icon, which is the application's.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lunovex.png")));
    // Only the start window ends the application; the main windows bring it back.
    app.setQuitOnLastWindowClosed(false);
    PreferSimplifiedChineseForms(app);
    // The embedded browser and the transfers go through the proxy the system names (the desktop's
    // settings, http_proxy, https_proxy, no_proxy), as a system browser would; method one's own
    // proxy, when the settings name one, is its alone. Chromium takes this once, at its start.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    InstallTranslators(app);
}

void SayRunningCopyDoesNotAnswer()
{
    MsgBox(nullptr,
           QCoreApplication::translate(
               "Application", "本软件已经在运行，但没有回应。请稍后再试，或者先关闭正在运行的本软件。"),
           PromptIcon::Exclamation);
}

void EndApplication()
{
    // Windows closed a moment ago first, then every window still there (deleting one may take others).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window of another's (a dialog) goes with its owner, and may be held by the owner's flow.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget()) windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The lists the windows handed over last are written before the program ends.
    ListWriter::finish(Timing::current().listFlush);
    // The program's library finishes its writes (for a while at most); what windows left running on
    // other threads ends before the objects it reports to.
    CloseProgramLibrary();
    LibraryStore::endClosing();
    WaitForAsideWork(Timing::current().asideEnd);
}

int EndProcess(int result)
{
    if (SessionBusSettled(Timing::current().busAtExit)) return result;
    qCWarning(lcApp) << "the session bus still says nothing: the program ends without waiting for it";
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace Lunovex
