// The index of the library's PDF text. Indexing: PDFs of ordinary text (30 pages of about 250 words)
// read by the PDF helper and written into the index by the library window's indexer, in pages a
// second, against the helper merely examining the same files (opening them) as the baseline; the
// longest an event waited on the window's thread meanwhile; the index's size against the PDFs'.
// Searching: a library of 10,000 PDFs of 30 pages (300,000 pages, written straight into the index
// here) asked a two-word query with its snippets, as the library window asks it, against reading
// every page's text for the two words (what a search without the index would cost).
// LUNOVEX_BENCH_PDFS=N makes the search library of N PDFs instead (a quicker run);
// LUNOVEX_BENCH_LIBRARY=path keeps the search library there, and a later run with the same path uses
// it again instead of making it anew (it takes minutes).

#include "BenchSupport.h"

#include "pdf/PdfReader.h"
#include "pdf/TextIndexer.h"
#include "store/LibraryStore.h"
#include "support/PdfFiles.h"
#include "support/RawDatabase.h"
#include "support/RunFlow.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Lunovex;

namespace {

constexpr int kPagesPerPdf = 30;
constexpr int kIndexedPdfs = 20;
constexpr int kWordsPerPage = 250;

// Words of a made-up language, the first ones far more frequent than the rest (as in any text), and
// a few Chinese ones among them.
QStringList vocabulary()
{
    QStringList words;
    const char* const syllables[] = {"ka",  "lo", "mi", "ne",  "ru",  "ta",
                                     "shi", "po", "ve", "den", "gra", "pho"};
    for (int i = 0; i < 4000; ++i) {
        QString word;
        for (int n = i;; n /= 12) {
            word += QLatin1String(syllables[n % 12]);
            if (n < 12) break;
        }
        words.append(word);
    }
    for (const char* chinese : {"供应链", "协同优化", "模型", "实验", "方法", "数据", "结果"})
        words.append(QString::fromUtf8(chinese));
    return words;
}

QString pageText(QRandomGenerator& random, const QStringList& words, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        // Roughly Zipf: the cube of a uniform number favours the first words.
        const double u = random.generateDouble();
        text += words[int(u * u * u * (words.size() - 1))];
        text += (i % 12 == 11) ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Bench::ApplicationEnd ending;
    const QStringList words = vocabulary();
    QRandomGenerator random(41);

    // Indexing.
    const QString folder = Test::freshFolder(QStringLiteral("pdfs"));
    const QString indexedPath = folder + QStringLiteral("/indexed.sqlite");
    qint64 pdfBytes = 0;
    QStringList files;
    for (int i = 0; i < kIndexedPdfs; ++i) {
        QStringList pages;
        for (int p = 0; p < kPagesPerPdf; ++p)
            pages.append(pageText(random, words, kWordsPerPage));
        const QByteArray pdf = Test::MakePdf({.pages = kPagesPerPdf, .pageTexts = pages});
        pdfBytes += pdf.size();
        files.append(Test::writeFile(folder + QStringLiteral("/%1.pdf").arg(i), pdf));
    }
    // The helpers (the checks' and the texts') started and warm before either side is timed.
    Test::runFlow(PdfReader::shared().examine(files.first()));
    Test::runFlow(PdfReader::shared().text(files.first()));
    const double examineMs = Bench::fastestMs(1, [&] {
        for (const QString& file : files)
            Test::runFlow(PdfReader::shared().examine(file));
    });
    double indexMs = 0;
    double longestWaitMs = 0;
    {
        LibraryStore store;
        if (store.open(indexedPath) != LibraryStore::Opened::Ready) return 1;
        for (int i = 0; i < files.size(); ++i) {
            LibraryRecord r;
            r.key = QStringLiteral("k%1").arg(i);
            r.filePath = files[i];
            r.fetchedAt = QDateTime::currentDateTimeUtc();
            store.add(r);
        }
        Test::serveUntil([&] { return store.pendingWrites() == 0; }, milliseconds(60'000));
        TextIndexer indexer(&store, {});
        bool done = false;
        QObject::connect(&indexer, &TextIndexer::finished, [&done] { done = true; });
        Bench::EventWaitProbe probe;
        probe.start();
        QElapsedTimer t;
        t.start();
        indexer.start();
        Test::serveUntil([&] { return done; }, milliseconds(600'000));
        indexMs = Bench::elapsedMs(t);
        probe.stop();
        longestWaitMs = probe.longestWaitMs();
    }
    const int pages = kIndexedPdfs * kPagesPerPdf;
    std::printf("indexing %d PDFs of %d pages (%d words a page): %.0f pages/s (%.0f ms; the helper examining "
                "them: %.0f ms, ratio %.2f); longest event wait %.1f ms\n",
                kIndexedPdfs, kPagesPerPdf, kWordsPerPage, pages / (indexMs / 1000), indexMs, examineMs,
                indexMs / examineMs, longestWaitMs);
    std::printf("the index: %.1f MB for %.1f MB of PDFs (%.2f of their size)\n",
                QFileInfo(indexedPath).size() / 1e6, pdfBytes / 1e6,
                double(QFileInfo(indexedPath).size()) / double(pdfBytes));

    // Searching.
    const int pdfs = qEnvironmentVariableIsSet("LUNOVEX_BENCH_PDFS")
                         ? qEnvironmentVariableIntValue("LUNOVEX_BENCH_PDFS")
                         : 10'000;
    const QString keptPath = qEnvironmentVariable("LUNOVEX_BENCH_LIBRARY");
    const QString searchPath = keptPath.isEmpty() ? folder + QStringLiteral("/search.sqlite") : keptPath;
    const bool makeIt = !QFileInfo::exists(searchPath);
    if (makeIt) {
        LibraryStore store;
        if (store.open(searchPath) != LibraryStore::Opened::Ready) return 1;
    }
    QElapsedTimer made;
    made.start();
    if (makeIt) {
        Test::RawDatabase library(searchPath);
        QSqlDatabase& db = library.db();
        library.run({QStringLiteral("PRAGMA synchronous = OFF")});
        db.transaction();
        QSqlQuery article(db);
        article.prepare(
            QStringLiteral("INSERT INTO articles (lookup_key, doi, title, pdf_address, article_address, "
                           "result_page, file_path, file_size, sha256, fetched_at, text_state) "
                           "VALUES (?, '', ?, '', '', '', ?, 0, '', '2026-01-01T00:00:00Z', 1)"));
        QSqlQuery page(db);
        page.prepare(QStringLiteral("INSERT INTO page_texts (lookup_key, page, body) VALUES (?, ?, ?)"));
        for (int i = 0; i < pdfs; ++i) {
            const QString key = QStringLiteral("doi:10.5555/bench.%1").arg(i);
            article.addBindValue(key);
            article.addBindValue(key);
            article.addBindValue(QStringLiteral("/nowhere/%1.pdf").arg(i));
            article.exec();
            for (int p = 1; p <= kPagesPerPdf; ++p) {
                page.addBindValue(key);
                page.addBindValue(p);
                page.addBindValue(pageText(random, words, kWordsPerPage));
                page.exec();
            }
        }
        db.commit();
    }
    if (makeIt)
        std::printf("search library: %d PDFs, %d pages, made in %.0f s, %.0f MB\n", pdfs, pdfs * kPagesPerPdf,
                    Bench::elapsedMs(made) / 1000, QFileInfo(searchPath).size() / 1e6);
    else
        std::printf("search library: %s, kept from an earlier run, %.0f MB\n", qPrintable(searchPath),
                    QFileInfo(searchPath).size() / 1e6);
    // Two words of middling frequency (about one page in a hundred holds both), two rare ones, two of
    // the commonest (on nearly every page, as "the" and "of" are), the same as a phrase, and Chinese.
    const QString common = words[1] + QLatin1Char(' ') + words[2];
    for (const QString& typed :
         {words[40] + QLatin1Char(' ') + words[90], words[900] + QLatin1Char(' ') + words[1500], common,
          QLatin1Char('"') + common + QLatin1Char('"'), QStringLiteral("供应链 协同优化")}) {
        int found = 0;
        const TextQuery query = TextQueryOf(typed);
        const double searchMs = Bench::fastestMs(
            5, [&] { found = int(LibraryStore::searchText(searchPath, query, 2000).size()); });
        const QStringList terms = QueryTerms(typed);
        const double scanMs = Bench::fastestMs(1, [&] {
            Test::RawDatabase db(searchPath);
            QSqlQuery scan(db.db());
            scan.prepare(QStringLiteral(
                "SELECT count(DISTINCT lookup_key) FROM page_texts WHERE instr(body, ?) > 0 AND "
                "instr(body, ?) > 0"));
            scan.addBindValue(terms.value(0));
            scan.addBindValue(terms.value(1));
            scan.exec();
            scan.finish();
        });
        std::printf(
            "search \"%s\": %d records with snippets in %.1f ms (reading every page instead: %.0f ms, "
            "ratio %.3f)\n",
            qPrintable(typed), found, searchMs, scanMs, searchMs / scanMs);
    }
    return 0;
}
