// Keeping a list in its file: the snapshot the window's thread takes of 10,000 download rows, against
// the whole save it took before the writer's thread did the rest; the save against writing as many
// bytes plainly; and, while a transfer rewrites its row without pause, how often the list is handed
// over and the longest an event waits, kept and not.

#include "BenchSupport.h"
#include "download/DownloadItem.h"
#include "platform/Clock.h"
#include "store/ListKeeper.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/KeptReportList.h"
#include "widgets/ReportList.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Lunovex;

namespace {

constexpr int kRows = 10'000;

void fill(ReportList& list)
{
    for (const char* caption : {"文件名称", "类型", "文件大小", "已下载数", "百分比", "保存路径"})
        list.addColumn(QString::fromUtf8(caption), 80);
    for (int i = 0; i < kRows; ++i) {
        const int row = list.addRow(
            QStringLiteral("https://www.journal.example/doi/pdf/10.1080/0000%1.2026.%2?needAccess=true")
                .arg(i)
                .arg(i * 7),
            QStringLiteral("Mitochondrial dynamics under oxidative stress in cultured cells, part %1").arg(i),
            i % 4);
        list.setCell(row, ColumnType, QStringLiteral("pdf"));
        list.setCell(row, ColumnSize, QString::number(1'000'000 + i));
        list.setCell(row, ColumnReceived, QString::number(500'000 + i));
        list.setCell(row, ColumnProgress, QStringLiteral("%1%").arg(i % 100));
        list.setCell(row, ColumnFolder, QStringLiteral("/home/researcher/Papers/马洛-万斯/2026/"));
        list.setTag(row,
                    QStringLiteral("https://www.journal.example/action/doSearch?AllField=cells&startPage=%1")
                        .arg(i / 20));
    }
    list.flushChanges();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A transfer rewrites a row every millisecond for five seconds while the list is kept (or not): how
// often the file was handed over, and the longest an event waited for the window's thread.
struct Rewrites
{
    int writes = 0;
    int saves = 0;
    double longestWaitMs = 0;
};
Rewrites rewriteRows(ReportList& list, const QString& path, bool keeping)
{
    ListKeeper::setEnabled(keeping);
    std::unique_ptr<ListKeeper> kept(KeepRowsOf(&list, path, QStringLiteral("bench")));
    ListKeeper& keeper = *kept;
    Bench::EventWaitProbe probe;
    probe.start();
    Rewrites result;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 5000) {
        // Each run writes other numbers than the one before, so that every write changes its row.
        list.setCell(result.writes % kRows, ColumnReceived,
                     QString::number(result.writes + (keeping ? 1 : 2) * kRows));
        ++result.writes;
        Test::serveFor(milliseconds(1));
    }
    probe.stop();
    result.saves = keeper.saves();
    result.longestWaitMs = probe.longestWaitMs();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Lunovex::Bench::ApplicationEnd ending;
    ListKeeper::setEnabled(true);

    ReportList list;
    fill(list);
    const QString folder = Test::freshFolder(QStringLiteral("bench"));
    const QString path = folder + QStringLiteral("/list.dat");

    // What the window's thread does (the snapshot) against what it did before the writer took the
    // rest: the snapshot, the encoding and the write together.
    std::vector<double> snapshots, wholeSaves, plain;
    qint64 bytes = 0;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        const KeptList kept = SnapshotOf(&list, QStringLiteral("bench"));
        snapshots.push_back(Bench::elapsedMs(timer));

        timer.restart();
        ListFile::write(path, SnapshotOf(&list, QStringLiteral("bench")));
        wholeSaves.push_back(Bench::elapsedMs(timer));
        bytes = QFile(path).size();

        // Baseline of the write: as many bytes written and closed, nothing else.
        const QByteArray block(bytes, 'x');
        timer.restart();
        QFile out(folder + QStringLiteral("/plain.dat"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(block);
        out.close();
        plain.push_back(Bench::elapsedMs(timer));
    }
    const double snapshot = median(snapshots), whole = median(wholeSaves), baseline = median(plain);
    std::printf("the window's snapshot of %d rows: %.2f ms, %.3f ms per thousand rows (goal: well under 1 ms "
                "per thousand); ratio to the whole save it replaces %.3f\n",
                kRows, snapshot, snapshot / (kRows / 1000.0), snapshot / whole);
    std::printf(
        "the whole save (%lld bytes), now on the writer's thread: %.1f ms; writing as many bytes plainly "
        "%.1f ms; ratio %.1f\n",
        qint64(bytes), whole, baseline, whole / baseline);

    const Rewrites notKept = rewriteRows(list, folder + QStringLiteral("/not-kept.dat"), false);
    const Rewrites kept = rewriteRows(list, folder + QStringLiteral("/kept.dat"), true);
    std::printf("a row rewritten %d times in 5 s: the list was handed over %d times (goal: at most once a "
                "second)\n",
                kept.writes, kept.saves);
    std::printf(
        "the longest an event waited meanwhile: %.1f ms with the list kept, %.1f ms without (goal: under "
        "16 ms kept)\n",
        kept.longestWaitMs, notKept.longestWaitMs);
    return 0;
}
