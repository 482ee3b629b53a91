// The library of fetched articles: what adding 10,000 records costs the window's thread (the files
// are read and the records written on the library's own thread), against writing them on the
// window's thread; looking records up in a library of 10,000, against a hash table; and method one
// fetching a paced file while 10,000 records are written, against the same transfer without them.

#include "BenchSupport.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "store/LibraryStore.h"
#include "support/FixtureServer.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Lunovex;

namespace {

constexpr int kRecords = 10'000;
constexpr qint64 kSampleBytes = 64 * 1024;
constexpr qint64 kTransferBytes = 100LL * 1024 * 1024;

LibraryRecord recordOf(int i, const QString& file)
{
    LibraryRecord r;
    r.doi = QStringLiteral("10.1080/0000%1.2026.%2").arg(i).arg(i * 7);
    r.key = QStringLiteral("doi:") + r.doi;
    r.title =
        QStringLiteral("Mitochondrial dynamics under oxidative stress in cultured cells, part %1").arg(i);
    r.pdfAddress = QStringLiteral("https://www.journal.example/doi/pdf/%1?needAccess=true").arg(r.doi);
    r.articleAddress = QStringLiteral("https://www.journal.example/doi/full/%1").arg(r.doi);
    r.resultPage =
        QStringLiteral("https://www.journal.example/action/doSearch?AllField=cells&startPage=%1").arg(i / 20);
    r.filePath = file;
    r.fetchedAt = QDateTime::currentDateTimeUtc();
    return r;
}

// The baseline: each record written on the calling thread, its file read for its hash first, in a
// transaction of its own, as the library's writer does.
double writeOnThisThread(const QString& path, const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        q.exec(QStringLiteral(
            "CREATE TABLE t (k TEXT PRIMARY KEY, title TEXT, path TEXT, size INTEGER, sha TEXT)"));
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO t VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRecords; ++i) {
            const LibraryRecord r = recordOf(i, file);
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            QCryptographicHash sha(QCryptographicHash::Sha256);
            sha.addData(&f);
            q.addBindValue(r.key);
            q.addBindValue(r.title);
            q.addBindValue(r.filePath);
            q.addBindValue(f.pos());
            q.addBindValue(QString::fromLatin1(sha.result().toHex()));
            q.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
    return Bench::elapsedMs(timer);
}

struct Transfer
{
    double seconds = 0;
    qint64 longestGapMs = 0;
    int recordsWritten = 0;
    bool whole = false;
};

// One paced file fetched by method one through the real window; with records, 10,000 are added to
// a library meanwhile, twenty each millisecond, from the window's thread.
Transfer fetch(const QString& url, const QString& folder, const QString& name, bool records,
               const QString& sample)
{
    LibraryStore library;
    library.open(folder + QStringLiteral("/during-") + name + QStringLiteral(".sqlite"));
    int added = 0;
    Transfer run;
    QObject::connect(&library, &LibraryStore::written,
                     [&](const QString&, bool ok) { run.recordsWritten += ok; });
    QTimer adder;
    QObject::connect(&adder, &QTimer::timeout, [&] {
        for (int i = 0; i < 20 && added < kRecords; ++i)
            library.add(recordOf(added++, sample));
    });

    auto* window = new fFileDownload;
    window->AddDownloadItem(url, name, QStringLiteral("pdf"), folder + QLatin1Char('/'), QString());
    Bench::LongestGap heartbeat;
    heartbeat.start();
    if (records) adder.start(1);
    run.seconds = Bench::downloadAll(window);
    heartbeat.stop();
    run.longestGapMs = heartbeat.ms();
    adder.stop();
    run.whole = QFileInfo(folder + QLatin1Char('/') + name + QStringLiteral(".pdf")).size() == kTransferBytes;
    library.close(milliseconds(600'000));
    window->StopDownloads();
    window->close();
    Test::serveFor(milliseconds(100));
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    LibraryStore::setEnabled(true);
    const QString folder = Test::freshFolder(QStringLiteral("bench"));
    const QString sample =
        Test::writeFile(folder + QStringLiteral("/sample.pdf"), Test::Route::pdfBody(kSampleBytes));

    // Adding: the window's thread only queues; the writer reads each file and writes its record.
    QElapsedTimer timer;
    double adding = 0, allWritten = 0;
    {
        LibraryStore library;
        library.open(folder + QStringLiteral("/library.sqlite"));
        timer.start();
        for (int i = 0; i < kRecords; ++i)
            library.add(recordOf(i, sample));
        adding = Bench::elapsedMs(timer);
        Test::serveUntil([&] { return library.pendingWrites() == 0; }, milliseconds(600'000));
        allWritten = Bench::elapsedMs(timer);
        library.close(milliseconds(600'000));
    }
    const double baseline = writeOnThisThread(folder + QStringLiteral("/baseline.sqlite"), sample);
    std::printf(
        "adding %d records (files of %lld bytes): the window's thread busy %.1f ms; all written after "
        "%.0f ms (%.0f records/s)\n",
        kRecords, kSampleBytes, adding, allWritten, kRecords / (allWritten / 1000));
    std::printf("writing them on the window's thread instead: %.0f ms; ratio %.3f (goal: the window's thread "
                "spends under a tenth of it)\n",
                baseline, adding / baseline);

    // Looking up, as the scheduler does for each waiting row: a library of 10,000, every key once.
    {
        LibraryStore library;
        timer.restart();
        library.open(folder + QStringLiteral("/library.sqlite"));
        const double opening = Bench::elapsedMs(timer);
        QHash<QString, LibraryRecord> table;
        for (int i = 0; i < kRecords; ++i)
            table.insert(recordOf(i, sample).key, recordOf(i, sample));
        double lookups = 1e9, hashed = 1e9;
        int found = 0;
        for (int round = 0; round < 5; ++round) {
            timer.restart();
            for (int i = 0; i < kRecords; ++i)
                found +=
                    library.find(QStringLiteral("doi:10.1080/0000%1.2026.%2").arg(i).arg(i * 7)).has_value();
            lookups = std::min(lookups, Bench::elapsedMs(timer));
            timer.restart();
            for (int i = 0; i < kRecords; ++i)
                found += table.contains(QStringLiteral("doi:10.1080/0000%1.2026.%2").arg(i).arg(i * 7));
            hashed = std::min(hashed, Bench::elapsedMs(timer));
        }
        std::printf("opening a library of %d records (its check included): %.1f ms\n", kRecords, opening);
        std::printf("%d lookups: %.1f ms (%.1f us each); in a hash table: %.1f ms; ratio %.1f (%d found)\n",
                    kRecords, lookups, lookups * 1000 / kRecords, hashed, lookups / hashed, found);
    }
    std::fflush(stdout);

    // While a transfer runs.
    const Bench::ServerThread server([&](Test::FixtureServer& s) {
        Test::Route paced = Test::Route::pdf(kTransferBytes);
        paced.throttleBytes = 64 * 1024;
        paced.throttleMs = 1;
        s.route(QStringLiteral("/paced.pdf"), paced);
    });
    Timing::current().schedulingTick = milliseconds(5);
    SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
    SaveSetting(Setting::MaxFileSize(), QStringLiteral("200"));
    const QString url = server.url(QStringLiteral("/paced.pdf"));
    std::printf("method one, 100 MB paced at 64 MB/s (goal: no slower, the window's thread never held up "
                "more, with 10,000 records written meanwhile)\n");
    // Two addresses: the window's own library would otherwise skip the second as fetched before.
    const Transfer without =
        fetch(url + QStringLiteral("?without"), folder, QStringLiteral("without"), false, sample);
    std::printf("  no records:            %.2f s; longest gap between 10 ms ticks %lld ms\n", without.seconds,
                without.longestGapMs);
    const Transfer with = fetch(url + QStringLiteral("?with"), folder, QStringLiteral("with"), true, sample);
    std::printf(
        "  10,000 records added:  %.2f s; longest gap between 10 ms ticks %lld ms; %d records written; "
        "ratio %.2f\n",
        with.seconds, with.longestGapMs, with.recordsWritten, with.seconds / without.seconds);
    return without.whole && with.whole && with.recordsWritten == kRecords ? 0 : 1;
}
