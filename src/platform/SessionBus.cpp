#include "platform/SessionBus.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Lunovex {

namespace {

struct Waiter
{
    QPointer<QObject> context;
    std::function<void(bool)> ready;
    bool connected = false;
};

struct BusState
{
    QMutex lock;
    bool asked = false;
    std::optional<bool> connected; // known once the connecting thread is done
    QWaitCondition known;
    std::vector<Waiter> waiting;
};

BusState& state()
{
    static BusState bus;
    return bus;
}

// Posted to the application's thread, where the context is looked at (it may go meanwhile).
void answer(Waiter waiter, bool connected)
{
    waiter.connected = connected;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [waiter] {
            if (waiter.context) waiter.ready(waiter.connected);
        },
        Qt::QueuedConnection);
}

} // namespace

void WhenSessionBusReady(QObject* context, std::function<void(bool connected)> ready)
{
    BusState& bus = state();
    const QMutexLocker locked(&bus.lock);
    if (bus.connected) {
        answer({context, std::move(ready)}, *bus.connected);
        return;
    }
    bus.waiting.push_back({context, std::move(ready)});
    if (bus.asked) return;
    bus.asked = true;
    // Left to end on its own: at the program's end it may still wait on a bus that says nothing,
    // and nothing of the program waits for it.
    std::thread([] {
        const bool connected = QDBusConnection::sessionBus().isConnected();
        BusState& bus = state();
        std::vector<Waiter> waiting;
        {
            const QMutexLocker locked(&bus.lock);
            bus.connected = connected;
            waiting.swap(bus.waiting);
            bus.known.wakeAll();
        }
        if (!connected) qCInfo(lcApp) << "no session bus: the desktop is not told";
        for (Waiter& waiter : waiting)
            answer(std::move(waiter), connected);
    }).detach();
}

bool SessionBusSettled(std::chrono::milliseconds limit)
{
    BusState& bus = state();
    QMutexLocker locked(&bus.lock);
    QDeadlineTimer deadline(limit.count());
    while (bus.asked && !bus.connected)
        if (!bus.known.wait(&bus.lock, deadline)) return bus.connected.has_value();
    return true;
}

} // namespace Lunovex
