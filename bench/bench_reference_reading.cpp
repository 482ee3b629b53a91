// Hostile reference files read as the download window reads a dropped file: one line of the same
// DOI's address over and over, one line of distinct addresses, BibTeX entries nested as deep as
// allowed, an RIS title on one line, beside a plain list of DOIs. Each is read at 8 MB and at the
// largest size taken, 32 MB (both well beyond the processor's caches, which would flatter the smaller).
// Processor time is measured. Goal: the reading is linear in the file's size, at most 6x the time for four
// times the size (a reading once an address, or once a line, shows as 16x), no crash. The time against the
// plain list of the same size is printed too.

#include "BenchSupport.h"

#include "util/ReferenceReading.h"

#include <cstdio>
#include <functional>
#include <limits>

using namespace Lunovex;

namespace {

constexpr int kRounds = 3;
constexpr qsizetype kMiB = 1024 * 1024;

QByteArray filled(qsizetype size, const QByteArray& head, const QByteArray& unit, const QByteArray& tail = {})
{
    QByteArray data = head;
    data.reserve(size + unit.size() + tail.size());
    while (data.size() + unit.size() + tail.size() <= size)
        data += unit;
    return data + tail;
}

QByteArray numbered(qsizetype size, const QByteArray& before, const QByteArray& after)
{
    QByteArray data;
    data.reserve(size + 64);
    for (int i = 0; data.size() < size; ++i)
        data += before + QByteArray::number(i) + after;
    return data;
}

// The least processor time of a few readings, in milliseconds: the machine's other work does not
// count, as it would in the time on the clock.
double readingMs(const QString& name, const QByteArray& data)
{
    double least = std::numeric_limits<double>::infinity();
    for (int round = 0; round < kRounds; ++round) {
        const double before = Bench::threadCpuSeconds();
        ReadReferenceFile(name, data);
        least = std::min(least, (Bench::threadCpuSeconds() - before) * 1000);
    }
    return least;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray nested =
        QByteArray(kDeepestNesting - 1, '{') + "x" + QByteArray(kDeepestNesting - 1, '}');
    const QList<std::tuple<const char*, QString, std::function<QByteArray(qsizetype)>>> files = {
        {"plain list of DOIs", "a.txt", [](qsizetype size) { return numbered(size, "10.5555/mv.", "\n"); }},
        {"one line, the same DOI's address", "a.txt",
         [](qsizetype size) { return filled(size, {}, "https://doi.org/10.5555/mv.1 "); }},
        {"one line, distinct addresses", "a.txt",
         [](qsizetype size) { return numbered(size, "https://example.org/", " "); }},
        {"BibTeX nested as deep as allowed", "a.bib",
         [&](qsizetype size) {
             return filled(size, {}, "@article{k, title = {" + nested + "}, doi = {10.5555/mv.1}}\n");
         }},
        {"RIS, a title on one line", "a.ris",
         [](qsizetype size) {
             return filled(size, "TY  - JOUR\nTI  - ", "x", "\nDO  - 10.5555/mv.1\nER  - \n");
         }},
    };
    bool met = true;
    double plainMs = 0;
    for (const auto& [name, fileName, make] : files) {
        const double quarter = readingMs(fileName, make(8 * kMiB));
        const double whole = readingMs(fileName, make(kLargestReferenceFile - 64));
        if (plainMs == 0) plainMs = whole;
        const double growth = whole / quarter;
        met = met && growth <= 6;
        std::printf("%s: %.1f ms at 8 MB, %.1f ms at 32 MB: %.2fx for four times the size (goal <= 6x); "
                    "%.2fx the plain list\n",
                    name, quarter, whole, growth, whole / plainMs);
    }
    std::printf("%s\n", met ? "goal met" : "GOAL MISSED");
    return met ? 0 : 1;
}
