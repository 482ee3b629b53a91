#pragma once

// What the benchmarks share: memory readings and a fixture server in a thread of its own.

#include "app/Application.h"
#include "download/fFileDownload.h"
#include "support/FixtureServer.h"
#include "support/Serve.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include <sys/resource.h>

namespace Lunovex::Bench {

// Ends the benchmark's application as the program ends its own (the windows left go before the
// application object). Declare it right after the application object.
struct ApplicationEnd
{
    ApplicationEnd() = default;
    ApplicationEnd(const ApplicationEnd&) = delete;
    ApplicationEnd& operator=(const ApplicationEnd&) = delete;
    ~ApplicationEnd() { EndApplication(); }
};

// Milliseconds since the timer started, to the nanosecond.
inline double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The fastest of a few runs of work, in milliseconds: the least disturbed by the rest of the machine.
// prepare, when given, runs before each run, outside the time.
inline double fastestMs(int rounds, const std::function<void()>& work,
                        const std::function<void()>& prepare = {})
{
    double fastest = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, elapsedMs(t));
    }
    return fastest;
}

// CPU time (user and system), in seconds: of the calling thread, or of the whole process.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
inline double threadCpuSeconds()
{
    return cpuSeconds(RUSAGE_THREAD);
}
inline double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

// Posts an event to the window's thread every 5 ms from a thread of its own, and keeps the longest
// time one waited in the queue before the window's thread took it: how long a click would have waited.
class EventWaitProbe
{
public:
    EventWaitProbe() = default;
    EventWaitProbe(const EventWaitProbe&) = delete;
    EventWaitProbe& operator=(const EventWaitProbe&) = delete;
    ~EventWaitProbe() { stop(); }

    void start()
    {
        longestNs_ = 0;
        running_ = true;
        poster_ = std::thread([this] {
            while (running_) {
                const auto posted = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    &receiver_,
                    [this, posted] {
                        const qint64 waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now() - posted)
                                                  .count();
                        longestNs_ = std::max<qint64>(longestNs_, waited);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void stop()
    {
        if (!poster_.joinable()) return;
        running_ = false;
        poster_.join();
        // What is still queued waited too.
        QCoreApplication::sendPostedEvents(&receiver_);
    }
    double longestWaitMs() const { return double(longestNs_) / 1e6; }

private:
    QObject receiver_; // lives on the window's thread
    std::thread poster_;
    std::atomic<bool> running_{false};
    qint64 longestNs_ = 0; // written on the window's thread only
};

// A value from /proc/self/status, in kB ("VmRSS:", "VmHWM:").
inline long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts the peak-memory reading (VmHWM) afresh.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Starts the window's downloads and serves events until the run has ended; the seconds it took.
inline double downloadAll(fFileDownload* window)
{
    QElapsedTimer timer;
    timer.start();
    window->StartDownloads();
    Test::serveUntil([&] { return window->检测是否下载列表完毕() && !window->DownloadBusy(); },
                     milliseconds(600'000));
    return timer.nsecsElapsed() / 1e9;
}

// How long the event loop of this thread was held up at most while it ran: the longest time between
// two ticks of a 10 ms timer.
class LongestGap
{
public:
    LongestGap()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (sinceTick_.isValid()) longest_ = std::max(longest_, sinceTick_.elapsed());
            sinceTick_.start();
        });
    }
    void start() { timer_.start(10); }
    void stop() { timer_.stop(); }
    qint64 ms() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

// A fixture server running in a thread of its own, so that it does not share the event loop it serves.
class ServerThread
{
public:
    explicit ServerThread(const std::function<void(Test::FixtureServer&)>& routes)
    {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                server_ = new Test::FixtureServer;
                routes(*server_);
                server_->start();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    QString url(const QString& path) const { return server_->url(path); }

private:
    QThread thread_;
    QObject context_;
    Test::FixtureServer* server_ = nullptr;
};

} // namespace Lunovex::Bench
