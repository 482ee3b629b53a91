// The download window idle: the CPU time its thread and the whole process take over ten seconds, with
// no row and with rows whose servers sent the answer's start and then nothing. A wait that signals
// wake looks at its condition on its own every Timing::wokenWaitPoll; the baseline in the same run is
// the same window with that look every 10 ms (Timing::waitPoll), as every wait once did. Best of two
// rounds each, taken in turn so that both meet the same load of a shared machine.

#include "BenchSupport.h"
#include "app/Settings.h"
#include "download/DownloadItem.h"
#include "download/fFileDownload.h"
#include "platform/Clock.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

using namespace Lunovex;
using Lunovex::Test::Route;

namespace {

constexpr int kStalledRows = 3;
constexpr auto kIdle = milliseconds(10'000);

struct Idle
{
    double windowMs = 0;  // CPU of the window's thread over the idle time
    double processMs = 0; // CPU of the whole process
};

// The window open (with stalled rows when url is given), then left alone for kIdle.
Idle idleWindow(milliseconds fallbackPoll, const QString& url, const QString& folder)
{
    Timing::current().wokenWaitPoll = fallbackPoll;
    auto* window = new fFileDownload;
    for (int i = 0; i < (url.isEmpty() ? 0 : kStalledRows); ++i)
        window->AddDownloadItem(url + QStringLiteral("?row=%1").arg(i), QStringLiteral("stalled %1").arg(i),
                                QStringLiteral("pdf"), folder + QLatin1Char('/'), QString());
    // A new window starts its login panel's browser: let that settle rather than count it.
    Test::serveFor(milliseconds(1'000));
    if (!url.isEmpty()) {
        window->StartDownloads();
        Test::serveUntil(
            [&] {
                for (int i = 0; i < kStalledRows; ++i)
                    if (window->item(i).state() == Downloading && !window->item(i).ReceivedText().isEmpty())
                        return true;
                return false;
            },
            milliseconds(30'000));
        Test::serveFor(milliseconds(500));
    }
    Idle idle;
    const double windowBefore = Bench::threadCpuSeconds();
    const double processBefore = Bench::processCpuSeconds();
    Test::serveFor(kIdle);
    idle.windowMs = (Bench::threadCpuSeconds() - windowBefore) * 1e3;
    idle.processMs = (Bench::processCpuSeconds() - processBefore) * 1e3;
    window->StopDownloads();
    // Deleted without a close: a close asks whether to leave with rows unfinished.
    delete window;
    Test::serveFor(milliseconds(200));
    return idle;
}

// The least of the rounds so far: what the window takes when the machine's load leaves it alone.
void keepLeast(Idle* least, const Idle& idle, bool first)
{
    least->windowMs = first ? idle.windowMs : std::min(least->windowMs, idle.windowMs);
    least->processMs = first ? idle.processMs : std::min(least->processMs, idle.processMs);
}

void report(const char* what, const Idle& now, const Idle& before)
{
    const double seconds = std::chrono::duration<double>(kIdle).count();
    std::printf("%s: the window's thread %.1f ms of CPU in %.0f s (%.2f %%), against %.1f ms: ratio %.2f; "
                "the whole process %.1f ms against %.1f ms: ratio %.2f\n",
                what, now.windowMs, seconds, now.windowMs / seconds / 10, before.windowMs,
                now.windowMs / std::max(before.windowMs, 0.001), now.processMs, before.processMs,
                now.processMs / std::max(before.processMs, 0.001));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Bench::ApplicationEnd ending;
    ListKeeper::setEnabled(false);

    // The answer's start and a few bytes of the body, then nothing: the connection stays open.
    const Bench::ServerThread server([&](Test::FixtureServer& s) {
        Route stalled = Route::pdf(1024 * 1024);
        stalled.stallAfter = 4096;
        s.route(QStringLiteral("/stalled.pdf"), stalled);
    });
    const QString folder = Test::freshFolder(QStringLiteral("bench-idle"));
    SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
    // The program's own durations, not the tests' shorter ones.
    Timing::current() = Timing();
    const milliseconds fallback = Timing::current().wokenWaitPoll;
    const milliseconds often = Timing::current().waitPoll;
    const QString url = server.url(QStringLiteral("/stalled.pdf"));

    std::printf("the download window idle for 10 s, best of 2: its CPU time with signal-woken waits looking "
                "every %lld ms, against every %lld ms\n",
                static_cast<long long>(fallback.count()), static_cast<long long>(often.count()));
    for (const bool stalled : {false, true}) {
        Idle now, before;
        for (int round = 0; round < 2; ++round) {
            keepLeast(&before, idleWindow(often, stalled ? url : QString(), folder), round == 0);
            keepLeast(&now, idleWindow(fallback, stalled ? url : QString(), folder), round == 0);
        }
        report(stalled ? "  3 rows whose servers send nothing" : "  no row", now, before);
    }
    return 0;
}
