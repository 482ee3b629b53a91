#pragma once

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Lunovex::Test {

namespace detail {

// Serves events until done() holds or limit has passed, looking every millisecond and whenever wake
// (given the loop) connects it to look.
template <typename Wake> bool serveUntil(const std::function<bool()>& done, milliseconds limit, Wake wake)
{
    if (done()) return true;
    QEventLoop loop;
    wake(loop);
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

} // namespace detail

// A test (never the program) may serve the event queue while it waits for what it drives: until
// done() holds or limit has passed; whether done() holds. Looks every millisecond.
inline bool serveUntil(const std::function<bool()>& done, milliseconds limit)
{
    return detail::serveUntil(done, limit, [](QEventLoop&) {});
}

// The same, looking at done() also each time sender emits signal.
template <typename Sender, typename Signal>
bool serveUntil(const std::function<bool()>& done, milliseconds limit, const Sender* sender, Signal signal)
{
    return detail::serveUntil(done, limit, [&](QEventLoop& loop) {
        QObject::connect(sender, signal, &loop, [&] {
            if (done()) loop.quit();
        });
    });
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
