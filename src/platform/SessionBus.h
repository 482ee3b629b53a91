#pragma once

#include <QDBusConnection>

#include <chrono>
#include <functional>

class QObject;

namespace Lunovex {

// The session bus, reached without ever waiting for it. Qt's connection to it waits, on the thread
// that asks, for the bus to take it and answer its Hello (up to 25 s when a bus accepts and then says
// nothing): so it is made once, on a thread of its own, and whoever asks meanwhile is answered once it
// is known. ready(connected) runs on the application's thread, later (never inside the call), only
// while context lives: with true once the bus is there (QDBusConnection::sessionBus() then answers
// at once), with false when there is none or it would not take the program.
void WhenSessionBusReady(QObject* context, std::function<void(bool connected)> ready);

// Whether the bus is settled: never asked for, or known (there or not). Waits at most limit for it,
// serving no events. Qt ends its own bus thread as the process ends, and that thread, while it still
// reaches a bus that says nothing, holds the end until the bus gives up (25 s).
bool SessionBusSettled(std::chrono::milliseconds limit);

} // namespace Lunovex
