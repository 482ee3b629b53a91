// The library window's list of 50,000 records ordered by each column, as a click on its caption
// orders it (the model's sort, which keeps the filter and the selection), against a plain
// std::stable_sort of the same number of indexes by a precomputed number. The goal: within 100 ms.

#include "BenchSupport.h"

#include "library/LibraryModel.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace Lunovex;

namespace {

// Builds 50,000 library records in a scrambled order, gives them to a LibraryModel with a filter
// set, and times the model's sort on every column in both orders, each figure the fastest of
// kRounds runs. A std::stable_sort of as many ints, keyed by the same scrambled numbers held in a
// vector, is timed the same way first. The slowest column's best time is the one set against the
// 100 ms goal.
constexpr int kRecords = 50'000;
constexpr int kRounds = 5;

QList<LibraryRecord> makeRecords()
{
    const QStringList journals = {QStringLiteral("Journal of Coastal Research"),
                                  QStringLiteral("Cell Reports"),
                                  QStringLiteral("中国科学：生命科学"),
                                  QStringLiteral("Ocean Engineering"),
                                  {}};
    QList<LibraryRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        LibraryRecord r;
        // Spread, not already in order: a multiplier prime to the count.
        const int n = int((qint64(i) * 7919) % kRecords);
        r.doi = QStringLiteral("10.1080/0000%1.2026.%2").arg(n).arg(n * 7);
        r.key = QStringLiteral("doi:") + r.doi;
        r.title = n % 3 == 0
                      ? QStringLiteral("基于深度学习的蛋白质结构预测：第%1部分").arg(n)
                      : QStringLiteral("Mitochondrial dynamics under oxidative stress, part %1").arg(n);
        r.filePath = QStringLiteral("/home/researcher/文献/2026/Mitochondrial dynamics part %1.pdf").arg(n);
        // fetchedAt falls by one second as i grows, kRecords seconds past the base for i = 0 down
        // to one second for the last, an order unrelated to n.
        r.fetchedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(kRecords - i);
        // Multiples of 7 get no authors, n % 5 == 4 picks the journal list's empty last entry, and
        // multiples of 11 get year 0, so those columns have empty values to order.
        if (n % 7 != 0)
            r.article.authors = {QStringLiteral("Author %1, Ann").arg(n % 997), QStringLiteral("王小明")};
        r.article.journal = journals[n % journals.size()];
        r.article.year = n % 11 == 0 ? 0 : 1990 + n % 37;
        r.article.pageCount = 1 + n % 40;
        records.append(r);
    }
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Bench::ApplicationEnd ending;

    LibraryModel model;
    model.setRecords(makeRecords());
    model.setFilter(QStringLiteral("part"));

    // The baseline: indexes ordered by a number held beside them.
    std::vector<qint64> keys(kRecords);
    // The same numbers makeRecords uses for n, so the baseline orders keys spread as the records
    // are.
    for (int i = 0; i < kRecords; ++i)
        keys[size_t(i)] = (qint64(i) * 7919) % kRecords;
    std::vector<int> indexes(kRecords);
    // The iota lambda puts indexes back to 0, 1, …, n-1, which the keys do not follow; sort(-1) is
    // passed in its place for the model below.
    const double baseline = Bench::fastestMs(
        kRounds,
        [&] {
            std::stable_sort(indexes.begin(), indexes.end(),
                             [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        },
        [&] { std::iota(indexes.begin(), indexes.end(), 0); });
    std::printf("baseline: %d indexes by a number beside them, std::stable_sort: %.2f ms\n", kRecords,
                baseline);

    double slowest = 0;
    for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
        const QString caption = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const double best = Bench::fastestMs(
                kRounds, [&] { model.sort(column, order); }, [&] { model.sort(-1); });
            slowest = std::max(slowest, best);
            std::printf("  by %-6s %s: %6.1f ms (%.1fx the baseline)\n", qPrintable(caption),
                        order == Qt::AscendingOrder ? "ascending " : "descending", best, best / baseline);
        }
    }
    std::printf("sorting %d records (filtered to %d shown), the slowest column: %.1f ms (goal: 100 ms)\n",
                kRecords, model.rowCount(), slowest);
    return 0;
}
