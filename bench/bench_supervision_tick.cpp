// One supervision tick's list work (the counts, the end-of-run test and the automatic-start test)
// on a list of 10,000 rows, against a plain loop over the same states and texts in a std::vector.

#include "BenchSupport.h"
#include "download/fFileDownload.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QElapsedTimer>

#include <array>
#include <cstdio>
#include <vector>

using namespace Lunovex;

namespace {

constexpr int kRows = 10'000;
constexpr int kRounds = 50;

// One row of the baseline: the state as an int and copies of the row's size, received and progress
// texts, so the plain loop reads the same values the window's list holds.
struct PlainRow
{
    int state;
    std::array<QString, 3> texts;
};

// Runs the work kRounds times and returns the fastest wall time in milliseconds; the 1e9 start is
// always replaced by the first round.
template <typename F> double bestOf(F&& work)
{
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Every round adds its results into this volatile, so the compiler cannot drop the measured loops
// as unused.
volatile int sink = 0;

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Lunovex::Bench::ApplicationEnd ending;

    auto* window = new fFileDownload;
    std::vector<PlainRow> plain;
    plain.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        window->AddDownloadItem(QStringLiteral("https://h/doi/pdf/%1?needAccess=true").arg(i),
                                QStringLiteral("Article %1").arg(i), QStringLiteral("pdf"),
                                QStringLiteral("/tmp/x/"), QString());
        const ItemState state = i < kRows - 1 ? Finished : Waiting; // the last row keeps the run going
        window->item(i).setState(state);
        if (state == Finished) {
            window->item(i).setSizeText(QStringLiteral("1000"));
            window->item(i).setReceivedText(QStringLiteral("1000"));
            window->item(i).setProgressText(QStringLiteral("100%"));
        }
        plain.push_back(
            {int(state),
             {window->item(i).SizeText(), window->item(i).ReceivedText(), window->item(i).ProgressText()}});
    }

    const double tick = bestOf([&] {
        window->UpdateStatusCounts();
        sink = sink + int(window->检测是否下载列表完毕()) + window->统计未下载项数目();
    });
    const double baseline = bestOf([&] {
        // Five counters indexed by the row's state, so every state stored in the rows must be 0 to
        // 4.
        std::array<int, 5> perState{};
        for (const PlainRow& r : plain)
            ++perState[size_t(r.state)];
        // Stops at the first row neither Finished nor Failed; with only the last row Waiting, the
        // scan still reads all 10,000 rows before it stops.
        bool finished = true;
        for (const PlainRow& r : plain)
            if (r.state != Finished && r.state != Failed) {
                finished = false;
                break;
            }
        // A row counts as not started when all three texts are empty; here only the last row is,
        // so this comes to 1.
        int notStarted = 0;
        for (const PlainRow& r : plain)
            if (r.texts[0].isEmpty() && r.texts[1].isEmpty() && r.texts[2].isEmpty()) ++notStarted;
        const QString text = QStringLiteral("总数:%1 正在下载:%2 等待:%3 已完成:%4 失败:%5")
                                 .arg(plain.size())
                                 .arg(perState[2])
                                 .arg(perState[1])
                                 .arg(perState[3])
                                 .arg(perState[4]);
        // The count, flag and text length go into the sink so that none of the three passes can be
        // optimised away.
        sink = sink + int(finished) + notStarted + int(text.size());
    });

    std::printf("supervision tick over %d rows: %.3f ms (best of %d)\n", kRows, tick, kRounds);
    std::printf("plain loop over a std::vector of the same rows: %.3f ms\n", baseline);
    std::printf("ratio: %.1fx (goal: at most 10x)\n", tick / baseline);
    std::fflush(stdout);
    window->list()->clear();
    window->close();
    return 0;
}
