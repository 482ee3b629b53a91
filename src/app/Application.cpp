#include "app/Application.h"

#include "app/Language.h"
#include "util/Product.h"

#include <QApplication>
#include <QIcon>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QWidget>

namespace Lunovex {

void InitApplication(QApplication& app)
{
    QCoreApplication::setOrganizationName(Product::executableName());
    QCoreApplication::setApplicationName(Product::title());
    QCoreApplication::setApplicationVersion(Product::version());
    QGuiApplication::setApplicationDisplayName(Product::title());
    // Every window takes the start window's icon, which is the application's.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lunovex.png")));
    // Only the start window ends the application; the main windows bring it back.
    app.setQuitOnLastWindowClosed(false);
    // The embedded browser and the transfers go through the proxy the system names (the desktop's
    // settings, http_proxy, https_proxy, no_proxy), as a system browser would; method one's own
    // proxy, when the settings name one, is its alone. Chromium takes this once, at its start.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    InstallTranslators(app);
}

void EndApplication()
{
    // Windows closed a moment ago first, then every window still there (deleting one may take others).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Lunovex
