// The library's one writer while a long text goes in: records written per second while the text of a
// 3,000-page PDF is written, the longest a record waits for its write, and the longest the window's
// thread waits meanwhile; against the same text written in one transaction (slices without a bound)
// and against the records written with no text at all, in the same run.

#include "BenchSupport.h"
#include "store/LibraryStore.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Lunovex;

namespace {

constexpr int kPages = 3'000;

struct Figures
{
    double textMs = 0;      // from the text given to its answer
    int records = 0;        // records written meanwhile
    double perSecond = 0;   // records written per second meanwhile
    double longestWait = 0; // the longest a record waited from its add to its answer, ms
    double windowWait = 0;  // the longest the window's thread did not serve a 1 ms timer, ms
};

LibraryRecord recordOf(const QString& key, const QString& file)
{
    LibraryRecord r;
    r.key = key;
    r.doi = key.mid(4);
    r.title = QStringLiteral("Mitochondrial dynamics under oxidative stress, ") + key;
    r.pdfAddress = QStringLiteral("https://www.journal.example/doi/pdf/%1").arg(r.doi);
    r.filePath = file;
    r.fetchedAt = QDateTime::currentDateTimeUtc();
    return r;
}

// Writes the text (or, without one, a while of records alone) while a record is added every 20 ms.
Figures measure(const QString& path, const QString& file, const QList<LibraryPage>& pages, milliseconds slice,
                int round)
{
    Timing::current().librarySlice = slice;
    Figures f;
    LibraryStore store;
    store.open(path);
    const QString longKey = QStringLiteral("doi:10.5555/long.%1").arg(round);
    store.add(recordOf(longKey, file));
    Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000));

    QHash<QString, QElapsedTimer> asked;
    QObject::connect(&store, &LibraryStore::written, &store, [&](const QString& key, bool) {
        if (!asked.contains(key)) return;
        f.longestWait = std::max(f.longestWait, Bench::elapsedMs(asked.take(key)));
        ++f.records;
    });
    bool textDone = pages.isEmpty();
    QObject::connect(&store, &LibraryStore::textWritten, &store,
                     [&](const QString&, bool) { textDone = true; });

    QElapsedTimer all;
    all.start();
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        f.windowWait = std::max(f.windowWait, Bench::elapsedMs(gap));
        gap.restart();
    });
    int added = 0;
    QTimer adding;
    adding.setInterval(20);
    QObject::connect(&adding, &QTimer::timeout, [&] {
        const QString key = QStringLiteral("doi:10.5555/r%1.%2").arg(round).arg(added++);
        asked[key].start();
        store.add(recordOf(key, file));
    });
    tick.start();
    adding.start();
    if (!pages.isEmpty()) {
        store.writeText({longKey, file, store.find(longKey)->sha256}, pages, true);
        Test::serveUntil([&] { return textDone; }, milliseconds(600'000));
    } else {
        Test::serveFor(milliseconds(3'000));
    }
    f.textMs = Bench::elapsedMs(all);
    adding.stop();
    tick.stop();
    // Written by the time the text was: those still waiting then count against it.
    f.perSecond = f.records / (f.textMs / 1000.0);
    Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000));
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    LibraryStore::setEnabled(true);
    const QString folder = Test::freshFolder(QStringLiteral("bench"));
    const QString file = Test::writeFile(folder + QStringLiteral("/long.pdf"), "%PDF-1.4\nlong\n%%EOF\n");
    QList<LibraryPage> pages;
    QString words;
    for (int i = 0; i < 220; ++i)
        words += QStringLiteral("membrane%1 transport 钙钛矿 ").arg(i % 37);
    for (int i = 1; i <= kPages; ++i)
        pages.append({i, QStringLiteral("page %1 ").arg(i) + words});

    const Figures alone = measure(folder + QStringLiteral("/alone.sqlite"), file, {}, milliseconds(100), 0);
    const Figures sliced =
        measure(folder + QStringLiteral("/sliced.sqlite"), file, pages, milliseconds(100), 1);
    const Figures whole =
        measure(folder + QStringLiteral("/whole.sqlite"), file, pages, milliseconds(3'600'000), 2);
    Timing::reset();

    const auto line = [](const char* what, const Figures& f) {
        std::printf("%-34s %9.0f ms  %5d records  %7.1f/s  longest record wait %8.1f ms  window %6.1f ms\n",
                    what, f.textMs, f.records, f.perSecond, f.longestWait, f.windowWait);
    };
    std::printf("a record added every 20 ms; a text of %d pages (%lld characters a page)\n", kPages,
                static_cast<long long>(pages.first().text.size()));
    line("records alone (baseline)", alone);
    line("text in slices of 100 ms", sliced);
    line("text in one transaction", whole);
    std::printf(
        "records per second while the text goes in, against alone: %.2f (sliced), %.2f (one transaction)\n",
        sliced.perSecond / std::max(alone.perSecond, 1e-9),
        whole.perSecond / std::max(alone.perSecond, 1e-9));
    std::printf("goal: no record waits more than 1000 ms (sliced: %s), the window at most 16 ms (%s)\n",
                sliced.longestWait <= 1000 ? "met" : "NOT met", sliced.windowWait <= 16 ? "met" : "NOT met");
    return 0;
}
