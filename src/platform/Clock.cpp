/*
 * Supplies monotonic time in seconds and the program's one shared table of durations. seconds()
 * asks a function tests installed, else a timer started on its first real call. Timing::current()
 * is one static instance: reset() overwrites it with the defaults, and scaleAll() multiplies the
 * listed fields in place.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

#include <algorithm>

namespace Lunovex {

namespace {

std::function<double()>& testSource()
{
    static std::function<double()> source;
    return source;
}

} // namespace

double Clock::seconds()
{
    if (const auto& source = testSource()) return source();
    // The timer starts on the first call that has no test source, so a reading only means
    // something as a difference from another.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(started.nsecsElapsed()) / 1e9;
}

void Clock::setTestSource(std::function<double()> source)
{
    testSource() = std::move(source);
}

Timing& Timing::current()
{
    static Timing timing;
    return timing;
}

void Timing::reset()
{
    current() = Timing{};
}

void Timing::scaleAll(double factor)
{
    Timing& t = current();
    auto scale = [factor](milliseconds& d) {
        // Truncates and then clamps, so no duration reaches zero. With factor 0.001, chunkWait
        // 1000 ms becomes 1 ms, and xmlHttpPoll 10 ms gives 0.01, which truncates to 0 and is
        // raised to 1.
        d = milliseconds(std::max<long long>(1, static_cast<long long>(double(d.count()) * factor)));
    };
    for (milliseconds* d :
         {&t.startWindowDelay, &t.headerWait, &t.chunkWait, &t.transferStall, &t.downloaderTimeout, &t.articlePage,
          &t.articlePageLeast,
          &t.pageLoad, &t.pageSettle, &t.pauseSecond, &t.newWindowWait, &t.loginWaitLong, &t.loginWaitShort,
          &t.supervisionTick, &t.schedulingTick, &t.downloaderTick, &t.autoAnalysisTick, &t.loginRefreshTick,
          &t.xmlHttpPoll})
        scale(*d);
}

} // namespace Lunovex
