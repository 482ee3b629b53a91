#include "TestEnvironment.h"

#include "app/Application.h"
#include "store/AppFolder.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/Serve.h"
#include "web/Browser.h"

#include <QDir>
#include <QFile>
#include <QScreen>

#include <cstdlib>
#include <unistd.h>

namespace Lunovex::Test {

namespace {

QString g_root;

void setEnv(const char* name, const QString& value)
{
    qputenv(name, value.toLocal8Bit());
}

} // namespace

TestEnvironment::TestEnvironment()
{
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/lunovex-test-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = QString::fromLocal8Bit(pattern);
    g_root = root_;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "app"})
        QDir(root_).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root_ + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    setEnv("HOME", root_ + QStringLiteral("/home"));
    setEnv("XDG_CONFIG_HOME", root_ + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", root_ + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", root_ + QStringLiteral("/cache"));
    setEnv("XDG_RUNTIME_DIR", root_ + QStringLiteral("/runtime"));
    // No desktop session: nothing a test does may reach the user's desktop. A test that ctest runs on
    // a session bus of its own (dbus-run-session) keeps that one: LUNOVEX_TEST_PRIVATE_BUS=1.
    if (qgetenv("LUNOVEX_TEST_PRIVATE_BUS") != "1") qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No proxy of the developer's: the transfers and the browser follow the system's, and a test that
    // wants one names its own.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    // What only a window manager shows (a window maximised on the screen) is checked on an X display
    // of its own when one is named: LUNOVEX_TEST_DISPLAY=:99 (Xvfb with openbox, say).
    if (const QByteArray display = qgetenv("LUNOVEX_TEST_DISPLAY"); !display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    Browser::prepareProcess();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The search window opens the publisher's home page when it has nothing else to show; tests
    // that want a site point it at their own server.
    qputenv("LUNOVEX_PUBLISHER_HOME", "about:blank");
    // The PDF helper of this build, wherever the test's own program lies.
    if (qEnvironmentVariableIsEmpty("LUNOVEX_PDF_HELPER")) qputenv("LUNOVEX_PDF_HELPER", LUNOVEX_PDF_HELPER_PATH);
    // The program's own folder is the test binary's (or the one a test names), never one the
    // developer's shell names for another run (the demo's).
    qunsetenv("LUNOVEX_APP_FOLDER");
    // The interface speaks Chinese whatever the developer's locale says, unless the test asks for
    // English (LUNOVEX_TEST_LANGUAGE=en). LANGUAGE decides before LC_ALL, LC_MESSAGES and LANG, but is
    // not read under the C locale (a developer's LANG=C.UTF-8): the messages' locale says it too.
    const bool english = qgetenv("LUNOVEX_TEST_LANGUAGE") == "en";
    qputenv("LANGUAGE", english ? "en_US" : "zh_CN");
    qunsetenv("LC_ALL");
    qputenv("LC_MESSAGES", english ? "en_US.UTF-8" : "zh_CN.UTF-8");
}

TestEnvironment::~TestEnvironment()
{
    if (!root_.isEmpty() && qEnvironmentVariableIsEmpty("LUNOVEX_KEEP_TEST_FILES"))
        QDir(root_).removeRecursively();
}

void TestEnvironment::prepare(QApplication& app)
{
    InitApplication(app);
    SetApplicationFolderOverride(root_ + QStringLiteral("/app"));
    // Lists are kept only where a test asks for it, so that no window offers another test's rows.
    ListKeeper::setEnabled(false);
    // Nor is there a library of fetched articles, so that no test skips what another fetched.
    LibraryStore::setEnabled(false);
}

QString freshFolder(const QString& name)
{
    const QString path = g_root + QStringLiteral("/work/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool shownMaximisedOnTheScreen(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    const QRect area = window->screen()->availableGeometry();
    return Test::serveUntil([&] { return window->frameGeometry() == area; }, milliseconds(5000)) &&
           window->isMaximized();
}

} // namespace Lunovex::Test
