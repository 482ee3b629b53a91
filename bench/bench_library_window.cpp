// The library window over 50,000 records: opening it (the window shown; its list read aside, made
// and painted) against reading the same rows with a bare query; filtering as one types (the model's
// pass and the list's repaint) against a plain loop of QString::contains over the same lowered texts.
// The goals: open within 300 ms, filter within 50 ms.

#include "BenchSupport.h"

#include "library/LibraryModel.h"
#include "library/fLibrary.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Lunovex;

namespace {

// Fills a library file with 50,000 rows through a bare SQLite connection, then times the fLibrary
// window opening over it: first paint, and the list loaded and painted again, against reading
// every row with a plain query. The row building and the model's setRows are also timed apart on a
// separate store's list. Last, keystroke by keystroke through five search strings, it times a
// plain contains loop over lowered record texts, the window's filter, and the filter plus a
// repaint of the list. Each figure is the best of kRounds; for typing, the slowest keystroke's
// best.
constexpr int kRecords = 50'000;
constexpr int kRounds = 5;

// Fills a new library with records as the writer leaves them, in one transaction (the writer's own
// pace is bench_library's business).
void fillLibrary(const QString& path)
{
    {
        // The store opens and closes the file in its own scope before the raw connection writes to
        // it, so the two never hold the file at once.
        LibraryStore store;
        store.open(path);
        store.close(milliseconds(1000));
    }
    {
        // The connection lives in an inner scope so db and q are gone before removeDatabase below,
        // as Qt requires for a named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        // All 50,000 inserts share one transaction; without it SQLite would commit each row on its
        // own.
        db.transaction();
        QSqlQuery q(db);
        // Twelve placeholders, bound in order by the twelve addBindValue calls per row; the other
        // columns get the same literal for every row.
        q.prepare(QStringLiteral(
            "INSERT INTO articles (lookup_key, doi, title, pdf_address, article_address, result_page, "
            "file_path, "
            "file_size, sha256, fetched_at, file_modified, authors, pdf_title, journal, volume, issue, "
            "first_page, "
            "last_page, year, pub_date, pdf_doi, issn, publisher, page_count) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 1000, 'x', ?, '', ?, '', ?, '12', '3', '100', '120', ?, '', ?, "
            "'0749-0208', 'Marlow & Vance', 12)"));
        const QStringList journals = {QStringLiteral("Journal of Coastal Research"),
                                      QStringLiteral("Cell Reports"), QStringLiteral("中国科学：生命科学"),
                                      QStringLiteral("Ocean Engineering")};
        for (int i = 0; i < kRecords; ++i) {
            const QString doi = QStringLiteral("10.1080/0000%1.2026.%2").arg(i).arg(i * 7);
            q.addBindValue(QStringLiteral("doi:") + doi);
            q.addBindValue(doi);
            q.addBindValue(
                i % 3 == 0 ? QStringLiteral("基于深度学习的蛋白质结构预测：第%1部分").arg(i)
                           : QStringLiteral("Mitochondrial dynamics under oxidative stress, part %1").arg(i));
            q.addBindValue(QStringLiteral("https://www.journal.example/doi/pdf/%1?needAccess=true").arg(doi));
            q.addBindValue(QStringLiteral("https://www.journal.example/doi/full/%1").arg(doi));
            q.addBindValue(
                QStringLiteral("https://www.journal.example/action/doSearch?startPage=%1").arg(i / 20));
            q.addBindValue(
                QStringLiteral("/home/researcher/文献/2026/Mitochondrial dynamics part %1.pdf").arg(i));
            // fetched_at rises by a second per row, so the DESC order of the bare read lists the
            // last row first.
            q.addBindValue(
                QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i).toString(Qt::ISODate));
            q.addBindValue(QStringLiteral("Ann Author %1\nBob Writer\n王小明").arg(i % 997));
            q.addBindValue(journals[i % journals.size()]);
            q.addBindValue(2000 + i % 25);
            q.addBindValue(doi);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// The baseline of opening: the same rows read with a bare query into plain strings.
double readBare(const QString& path)
{
    QElapsedTimer t;
    t.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // Forward-only lets the driver drop each row once read instead of keeping them for
        // scrolling back.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM articles ORDER BY fetched_at DESC"));
        std::vector<QStringList> rows;
        rows.reserve(kRecords);
        while (q.next()) {
            QStringList row;
            // The first 24 columns of each row, as many as the insert names, each turned into a
            // string.
            for (int c = 0; c < 24; ++c)
                row << q.value(c).toString();
            rows.push_back(std::move(row));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return Bench::elapsedMs(t);
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Bench::ApplicationEnd ending;
    LibraryStore::setEnabled(true);
    const QString path = ListKeeper::keptListPath(kLibraryFile);
    fillLibrary(path);

    // Starting at 1e9, the first round sets each minimum.
    double bare = 1e9, shown = 1e9, listed = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        bare = std::min(bare, readBare(path));
        QElapsedTimer t;
        t.start();
        auto* window = new fLibrary;
        window->show();
        // grab forces layout and a paint, so shown includes the first frame while the list may
        // still be loading.
        window->grab(); // laid out and painted once
        shown = std::min(shown, Bench::elapsedMs(t));
        // On a 60 s timeout it only prints and goes on, so listed then includes the whole wait.
        if (!QTest::qWaitFor([window] { return !window->loading(); }, 60'000)) std::printf("no list!\n");
        // Measured from the same start as shown, so listed includes it.
        window->grab();
        listed = std::min(listed, Bench::elapsedMs(t));
        if (window->model()->recordCount() != kRecords)
            std::printf("the window lists %d records!\n", window->model()->recordCount());
        delete window;
    }
    // Of that, what the window's thread does: setting the rows made aside, against making them.
    double making = 1e9, setting = 1e9;
    {
        LibraryStore store;
        store.open(path);
        QList<LibraryRecord> records;
        QObject::connect(&store, &LibraryStore::listed,
                         [&records](const QList<LibraryRecord>& r) { records = r; });
        store.list();
        // An empty list would hold this wait for the full 60 s.
        if (!QTest::qWaitFor([&records] { return !records.isEmpty(); }, 60'000)) std::printf("no list!\n");
        for (int round = 0; round < kRounds; ++round) {
            LibraryModel model;
            QElapsedTimer t;
            t.start();
            // rowsOf is timed alone, then setRows, to split the cost of building rows from handing
            // them to the model.
            LibraryModel::Rows rows = LibraryModel::rowsOf(records);
            making = std::min(making, Bench::elapsedMs(t));
            t.restart();
            model.setRows(std::move(rows));
            setting = std::min(setting, Bench::elapsedMs(t));
        }
    }
    std::printf("reading %d records with a bare query (every column): %.1f ms\n", kRecords, bare);
    std::printf("opening the library window: shown in %.1f ms (goal: 300 ms), its list filled and painted in "
                "%.1f ms (%.2fx the bare query)\n",
                shown, listed, listed / bare);
    std::printf("  the list's rows made aside in %.1f ms; set on the window's thread in %.1f ms\n", making,
                setting);

    auto* window = new fLibrary;
    window->show();
    if (!QTest::qWaitFor([window] { return !window->loading(); }, 60'000)) std::printf("no list!\n");
    window->grab();
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* list = window->findChild<QTableView*>(QStringLiteral("ListView1"));
    // The same lowered texts the model filters, for the baseline.
    std::vector<QString> lowered;
    lowered.reserve(kRecords);
    for (int row = 0; row < window->model()->rowCount(); ++row) {
        const LibraryRecord& r = window->model()->record(row);
        // Fields are joined by newlines, so a searched word, which has no newline, cannot match
        // across the end of one field and the start of the next.
        lowered.push_back((r.title + QLatin1Char('\n') + r.article.authors.join(QLatin1String("; ")) +
                           QLatin1Char('\n') + r.article.journal + QLatin1Char('\n') + r.doi +
                           QLatin1Char('\n') + r.article.doi)
                              .toLower());
    }
    // As one types: each prefix of what is looked for, a keystroke at a time.
    for (const QString& typed :
         {QStringLiteral("mitochondrial"), QStringLiteral("王小明"), QStringLiteral("10.1080/000049999"),
          QStringLiteral("cell reports"), QStringLiteral("zzz")}) {
        // Per keystroke the best of the rounds; of the keystrokes the slowest.
        std::vector<double> baseline(size_t(typed.size()), 1e9), filtering = baseline, withPaint = baseline;
        int shown = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Cleared each round so typing restarts from an empty box.
            box->clear();
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                const QString prefix = typed.left(n);
                const size_t k = size_t(n - 1);
                QElapsedTimer t;
                t.start();
                // Lowered and split on spaces with empties dropped: the prefix "cell " gives just
                // "cell", and each text must contain every word.
                const QStringList words = prefix.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                int count = 0;
                for (const QString& text : lowered)
                    count += std::all_of(words.begin(), words.end(),
                                         [&text](const QString& w) { return text.contains(w); });
                baseline[k] = std::min(baseline[k], Bench::elapsedMs(t));
                t.restart();
                // Setting the text runs the window's filter within this call, so the elapsed time
                // is the filter's.
                box->setText(prefix);
                filtering[k] = std::min(filtering[k], Bench::elapsedMs(t));
                // withPaint is read from the same restart, so it holds the filter plus the list's
                // repaint.
                list->viewport()->grab();
                withPaint[k] = std::min(withPaint[k], Bench::elapsedMs(t));
                shown = count;
            }
        }
        // Per keystroke the vectors already hold the best round; this takes the worst keystroke.
        const auto slowest = [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        };
        std::printf("typing \"%s\" (%d shown at the end), the slowest keystroke's best round:\n",
                    typed.toUtf8().constData(), shown);
        std::printf(
            "  a plain loop of contains: %.1f ms; the window's filter: %.1f ms (%.1fx), with the list's "
            "repaint %.1f ms (goal: 50 ms)\n",
            slowest(baseline), slowest(filtering), slowest(filtering) / slowest(baseline),
            slowest(withPaint));
    }
    // The figures reach the output before the window is torn down.
    std::fflush(stdout);
    delete window;
    return 0;
}
