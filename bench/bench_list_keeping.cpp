// Keeping a list in its file: saving 10,000 download rows, against writing as many bytes plainly in
// the same run; and how often the file is written while a transfer rewrites its row without pause.

#include "BenchSupport.h"
#include "download/DownloadItem.h"
#include "platform/Clock.h"
#include "store/ListKeeper.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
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

    std::vector<double> saves, plain;
    qint64 bytes = 0;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        ListFile::write(path, SnapshotOf(&list, QStringLiteral("bench")));
        saves.push_back(Bench::elapsedMs(timer));
        bytes = QFile(path).size();

        // Baseline: as many bytes written and closed, nothing else.
        const QByteArray block(bytes, 'x');
        timer.restart();
        QFile out(folder + QStringLiteral("/plain.dat"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(block);
        out.close();
        plain.push_back(Bench::elapsedMs(timer));
    }
    const double save = median(saves), baseline = median(plain);
    std::printf("saving %d rows (%lld bytes): %.1f ms (goal: under 50 ms)\n", kRows, qint64(bytes), save);
    std::printf("writing as many bytes plainly:  %.1f ms; ratio %.1f\n", baseline, save / baseline);

    // A transfer rewrites its row every millisecond for five seconds.
    ListKeeper keeper(&list, folder + QStringLiteral("/kept.dat"), QStringLiteral("bench"));
    QElapsedTimer run;
    run.start();
    int writes = 0;
    while (run.elapsed() < 5000) {
        list.setCell(writes % kRows, ColumnReceived, QString::number(writes));
        ++writes;
        Test::serveFor(milliseconds(1));
    }
    std::printf(
        "a row rewritten %d times in 5 s: the file was written %d times (goal: at most once a second)\n",
        writes, keeper.saves());
    return 0;
}
