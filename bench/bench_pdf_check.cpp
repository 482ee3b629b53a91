// What the whole-PDF check costs at the end of a transfer, on a 50 MB PDF: the two small reads (start
// and end marker) as the baseline, against Poppler opening the file and reading what it says, once
// with a right cross-reference table, once without one (Poppler then reads the whole file to rebuild
// it); in this process, and through the PDF helper process the program asks (the price of the
// process boundary). Then a check of a small PDF through the helper while the text of a long manual
// is read for the index, against the same check with nothing else read: the texts have a helper of
// their own, so the check does not wait for the manual.

#include "BenchSupport.h"

#include "pdf/PdfReader.h"
#include "pdfhelper/PdfReading.h"
#include "support/FixtureServer.h"
#include "support/PdfFiles.h"
#include "support/RunFlow.h"
#include "support/TestEnvironment.h"
#include "util/FileTypeSniff.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Lunovex;

namespace {

constexpr qint64 kBytes = 50LL * 1024 * 1024;
constexpr int kRounds = 5;
constexpr int kManualPages = 3000;

double best(const std::function<void()>& work)
{
    return Bench::fastestMs(kRounds, work);
}

} // namespace

int main(int argc, char** argv)
{
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    const Bench::ApplicationEnd ending;

    const QString folder = Test::freshFolder(QStringLiteral("pdfs"));
    // A one-page PDF of 50 MB as the fixture server makes them, and the same without its table.
    const QByteArray whole = Test::Route::pdfBody(kBytes);
    const QString withTable = Test::writeFile(folder + QStringLiteral("/with-table.pdf"), whole);
    const QByteArray withoutTableBytes =
        whole.left(whole.lastIndexOf("xref\n")) + "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";
    const QString withoutTable =
        Test::writeFile(folder + QStringLiteral("/without-table.pdf"), withoutTableBytes);
    // Streams are mostly compressed, which reads as noise: the rebuild's worst case.
    QByteArray noisy = withoutTableBytes;
    const qsizetype from = noisy.indexOf("stream\n") + 7;
    const qsizetype to = noisy.lastIndexOf("\nendstream");
    quint32 seed = 12345;
    for (qsizetype i = from; i < to; ++i) {
        seed = seed * 1103515245u + 12345u;
        noisy[i] = char(seed >> 24);
    }
    const QString noisyWithoutTable =
        Test::writeFile(folder + QStringLiteral("/noisy-without-table.pdf"), noisy);

    bool ok = true;
    const double baseline = best([&] { ok &= PdfLooksWhole(withTable); });
    const auto inProcess = [&](const QString& path) {
        return best([&] { ok &= ExaminePdf(path).verdict == PdfVerdict::Readable; });
    };
    const auto throughHelper = [&](const QString& path) {
        return best([&] {
            const auto report = Test::runFlow(PdfReader::shared().examine(path));
            ok &= report && report->verdict == PdfVerdict::Readable;
        });
    };
    const double opened = inProcess(withTable);
    const double openedHelper = throughHelper(withTable);
    const double rebuilt = inProcess(withoutTable);
    const double rebuiltHelper = throughHelper(withoutTable);
    const double rebuiltNoisy = inProcess(noisyWithoutTable);

    const QString small =
        Test::writeFile(folder + QStringLiteral("/small.pdf"),
                        Test::MakePdf({.pages = 1, .pageTexts = {QStringLiteral("abstract")}}));
    QStringList manualPages;
    for (int p = 0; p < kManualPages; ++p)
        manualPages.append(QStringLiteral("Page %1 of a long manual on membrane transport").arg(p + 1));
    const QString manual = Test::writeFile(folder + QStringLiteral("/manual.pdf"),
                                           Test::MakePdf({.pages = kManualPages, .pageTexts = manualPages}));
    const double idleCheck = throughHelper(small);
    std::optional<PdfPages> manualText;
    double checkDuringText = 0;
    double textMs = 0;
    bool overlapped = false;
    {
        Flows flows;
        QElapsedTimer reading;
        reading.start();
        flows.start(Test::detail::keepValue(PdfReader::shared().text(manual), &manualText));
        checkDuringText = throughHelper(small);
        overlapped = !manualText; // the text was still being read when the checks were done
        Test::serveUntil([&] { return manualText.has_value(); }, milliseconds(600'000));
        textMs = Bench::elapsedMs(reading);
        ok &= manualText && manualText->whole && manualText->pages.size() == kManualPages;
    }
    if (!ok) std::printf("a check failed!\n");

    std::printf("the two small reads of a 50 MB PDF: %.2f ms\n", baseline);
    std::printf("Poppler opens it and reads what it says: %.2f ms (%.1fx); through the helper %.2f ms\n",
                opened, opened / baseline, openedHelper);
    std::printf("the same without a cross-reference table: %.1f ms (%.0fx); through the helper %.1f ms\n",
                rebuilt, rebuilt / baseline, rebuiltHelper);
    std::printf("  and with a stream that reads as noise (compressed): %.1f ms (%.0fx)\n", rebuiltNoisy,
                rebuiltNoisy / baseline);
    std::printf("a check of a one-page PDF through the helper: %.2f ms; while the text of a %d-page manual "
                "is read (%.0f ms): %.2f ms (%.2fx)%s\n",
                idleCheck, kManualPages, textMs, checkDuringText, checkDuringText / idleCheck,
                overlapped ? "" : " (the text ended before the checks did: not a measure)");
    std::fflush(stdout);
    return 0;
}
