#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Lunovex::Test {

// A test (never the program) may serve the event queue while it waits for what it drives: until
// done() holds or limit has passed; whether done() holds. Looks every millisecond.
inline bool serveUntil(const std::function<bool()>& done, milliseconds limit)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer deadline(limit == milliseconds::max() ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                               : QDeadlineTimer(limit));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}

// The same, looking at done() also each time sender emits signal.
template <typename Sender, typename Signal>
bool serveUntil(const std::function<bool()>& done, milliseconds limit, const Sender* sender, Signal signal)
{
    if (done()) return true;
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer poll;
    const QDeadlineTimer deadline(limit == milliseconds::max() ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                               : QDeadlineTimer(limit));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}

// Serves events for duration.
inline void serveFor(milliseconds duration)
{
    serveUntil([] { return false; }, duration);
}

// Serves what is queued now.
inline void serveOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace Lunovex::Test
