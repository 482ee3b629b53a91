// Method one fetching a 100 MB file from a loopback server, against curl fetching the same file
// from the same server in the same run, best of three each. Prints the ratio of wall times, the peak
// memory growth, how much of the transfer the window's thread was busy and the longest an event waited
// for it; and the same for a paced file after 10,000 finished rows, with the list kept in its file and
// not. "bench_method_one plain" measures the first alone (for a profiler).

#include "BenchSupport.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "platform/Clock.h"
#include "store/ListKeeper.h"
#include "support/FixtureServer.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

using namespace Lunovex;
using Lunovex::Bench::resetPeakMemory;
using Lunovex::Bench::statusKb;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;
constexpr int kRounds = 3;

struct Run
{
    double seconds = 0;
    double windowCpu = 0; // of the window's thread, in seconds
    double busyShare = 0; // windowCpu against seconds
    double memoryMb = 0;
    double longestWaitMs = 0;
    bool whole = false;
};

// One row fetched by method one through the real download window, after `finishedRows` rows that a
// long run has finished already (the list the window keeps in its file, when keeping is on).
Run fetch(const QString& url, const QString& folder, const QString& name, bool keeping, int finishedRows)
{
    ListKeeper::setEnabled(keeping);
    auto* window = new fFileDownload;
    window->list()->beginBatch();
    for (int i = 0; i < finishedRows; ++i) {
        window->AddDownloadItem(url + QStringLiteral("?done=%1").arg(i), QStringLiteral("finished %1").arg(i),
                                QStringLiteral("pdf"), folder + QLatin1Char('/'), QString());
        window->item(i).setState(Finished);
        window->item(i).setProgressText(QStringLiteral("100%"));
    }
    window->list()->endBatch();
    window->AddDownloadItem(url, name, QStringLiteral("pdf"), folder + QLatin1Char('/'), QString());
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QFile::remove(file);
    // A new window starts its login panel's browser: let that settle rather than time it too.
    Test::serveFor(milliseconds(500));

    Run run;
    Bench::EventWaitProbe probe;
    const long rssBefore = statusKb("VmRSS:");
    resetPeakMemory();
    probe.start();
    const double cpuBefore = Bench::threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    window->StartDownloads();
    Test::serveUntil([&] { return window->检测是否下载列表完毕() && !window->DownloadBusy(); },
                     milliseconds(600'000));
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.windowCpu = Bench::threadCpuSeconds() - cpuBefore;
    run.busyShare = run.windowCpu / run.seconds;
    probe.stop();
    run.longestWaitMs = probe.longestWaitMs();
    run.memoryMb = (statusKb("VmHWM:") - rssBefore) / 1024.0;
    run.whole = QFileInfo(file).size() == kFileBytes;
    window->StopDownloads();
    window->close();
    Test::serveFor(milliseconds(100));
    return run;
}

double curlSeconds(const QString& url, const QString& target)
{
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    const int exit =
        QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
    const double seconds = timer.nsecsElapsed() / 1e9;
    return exit == 0 && QFileInfo(target).size() == kFileBytes ? seconds : -1;
}

// Rounds of curl and of ours in turn, so that both meet the same load of a shared machine: the
// fastest of each, with the worst of our other figures over all rounds.
struct Best
{
    Run ours;
    double curl = 1e9;
};
Best bestOf(int rounds, const QString& url, const QString& curlTarget, const std::function<Run()>& measure)
{
    Best best;
    best.ours.seconds = 1e9;
    best.ours.whole = true;
    for (int round = 0; round < rounds; ++round) {
        const double curl = curlSeconds(url, curlTarget);
        if (curl < 0) {
            best.curl = -1;
            return best;
        }
        best.curl = std::min(best.curl, curl);
        const Run run = measure();
        if (run.seconds < best.ours.seconds) {
            best.ours.seconds = run.seconds;
            best.ours.windowCpu = run.windowCpu;
        }
        best.ours.busyShare = std::max(best.ours.busyShare, run.busyShare);
        best.ours.memoryMb = std::max(best.ours.memoryMb, run.memoryMb);
        best.ours.longestWaitMs = std::max(best.ours.longestWaitMs, run.longestWaitMs);
        best.ours.whole = best.ours.whole && run.whole;
    }
    return best;
}

void report(const char* what, const Run& run, double curl)
{
    std::printf("%s: %.3f s, ratio to curl (%.3f s) %.2f\n", what, run.seconds, curl, run.seconds / curl);
    std::printf("  the window's thread busy %.0f %% of the transfer (%.3f s of the fastest); the longest an "
                "event waited %.1f ms; peak memory growth %.1f MB\n",
                100 * run.busyShare, run.windowCpu, run.longestWaitMs, run.memoryMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Lunovex::Bench::ApplicationEnd ending;

    // A file at full speed, and one paced at 64 MB/s so that a transfer lasts long enough for the
    // list to be kept several times while it runs.
    const Bench::ServerThread server([&](Test::FixtureServer& s) {
        s.route(QStringLiteral("/big.pdf"), Route::pdf(kFileBytes));
        Route paced = Route::pdf(kFileBytes);
        paced.throttleBytes = 64 * 1024;
        paced.throttleMs = 1;
        s.route(QStringLiteral("/paced.pdf"), paced);
    });
    const QString folder = Test::freshFolder(QStringLiteral("bench"));
    Timing::current().schedulingTick = milliseconds(5);
    SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
    SaveSetting(Setting::MaxFileSize(), QStringLiteral("200"));

    const QString big = server.url(QStringLiteral("/big.pdf"));
    std::printf(
        "method one, 100 MB over loopback, best of %d (goal: at most 1.5 times curl, under 32 MB more "
        "memory, the window's thread busy under half the transfer, no event waiting over 50 ms)\n",
        kRounds);
    const Best plain = bestOf(kRounds, big, folder + QStringLiteral("/curl-big.pdf"),
                              [&] { return fetch(big, folder, QStringLiteral("big"), false, 0); });
    if (plain.curl < 0) {
        std::printf("curl failed\n");
        return 1;
    }
    report("  the list not kept", plain.ours, plain.curl);
    if (argc > 1 && qstrcmp(argv[1], "plain") == 0) return plain.ours.whole ? 0 : 1;

    const QString paced = server.url(QStringLiteral("/paced.pdf"));
    const double curlPaced = curlSeconds(paced, folder + QStringLiteral("/curl-paced.pdf"));
    std::printf("method one, 100 MB paced at 64 MB/s after 10,000 finished rows (goal: no worse with the "
                "list kept, no event waiting 16 ms or more)\n");
    const Run notKept = fetch(paced, folder, QStringLiteral("paced"), false, 10'000);
    report("  the list not kept", notKept, curlPaced);
    const Run kept = fetch(paced, folder, QStringLiteral("kept"), true, 10'000);
    report("  the list kept in its file", kept, curlPaced);
    return plain.ours.whole && notKept.whole && kept.whole ? 0 : 1;
}
