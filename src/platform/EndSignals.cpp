#include "platform/EndSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace Lunovex {

#ifdef Q_OS_UNIX

namespace {

int g_signalled[2] = {-1, -1}; // written by the handler, read by the event loop

// A handler may do next to nothing: it hands the signal to the event loop.
void handOver(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalled[0], &byte, 1);
}

} // namespace

void QuitOnEndSignals()
{
    // Not handed down to the programs this one starts (the browser's processes, a file's viewer).
    if (g_signalled[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalled) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalled[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_signalled[1], &byte, 1);
        // Every loop ends, a box's too (it answers as dismissed), and no window is asked to close:
        // the caller of the application's loop ends the program from there.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = handOver;
    sigemptyset(&action.sa_mask);
    // The first signal is handed over; the next one finds the system's own ending again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

#else

void QuitOnEndSignals() {}

#endif

} // namespace Lunovex
