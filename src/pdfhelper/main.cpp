// The PDF helper: the one process of Lunovex that opens PDFs. The program starts it, hands it one
// file at a time on its standard input and reads its answer (pdf/PdfProtocol.h) on its standard
// output. A PDF from a server is outside input: whatever Poppler does with a crafted one (a flate
// bomb, a page tree that loops, a fault that crashes it) costs this process and that one file, never
// the program. So it runs under limits of its own, set before it reads anything:
//   - memory: its address space is capped (kMemoryCeiling); an allocation past it fails, and the
//     file is answered "failed memory" (or the process ends, and the program starts another);
//   - time: each file may use kCpuPerFile seconds of processor time (or each page, for its text),
//     past which the kernel ends the process; the program also ends it when a file takes longer
//     than its wall-clock limit;
//   - it writes no file (RLIMIT_FSIZE 0), leaves no core, gains no privilege, and opens only the
//     file it is given.

#include "pdf/PdfProtocol.h"
#include "pdfhelper/PdfReading.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace Lunovex;

constexpr rlim_t kMemoryCeiling = rlim_t(1536) * 1024 * 1024;
constexpr rlim_t kCpuPerFile = 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void limit(int resource, rlim_t soft)
{
    rlimit current{};
    if (getrlimit(resource, &current) != 0) return;
    current.rlim_cur = current.rlim_max == RLIM_INFINITY ? soft : std::min(soft, current.rlim_max);
    setrlimit(resource, &current);
}

void limitProcess()
{
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    // AddressSanitizer reserves terabytes of address space for its shadow: under it the ceiling is
    // left to the sanitizer's own allocator.
    if (!kAddressSanitizer) {
        limit(RLIMIT_AS, kMemoryCeiling);
        limit(RLIMIT_DATA, kMemoryCeiling);
    }
}

// From now on, kCpuPerFile more seconds of processor time.
void allowMoreTime()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    cpu.rlim_cur = spent + kCpuPerFile;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
    setrlimit(RLIMIT_CPU, &cpu);
}

void send(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// For the tests: a file whose path holds the text of LUNOVEX_PDF_HELPER_CRASH_ON makes the helper
// crash, as a fault in Poppler would; one with that of LUNOVEX_PDF_HELPER_STALL_ON makes it wait for
// ever, as a reader caught in a loop would; one with that of LUNOVEX_PDF_HELPER_HOLD_ON makes it wait
// for as long as a file of the same name with ".hold" added is there, as a long text holds it (and
// makes one with ".holding" added meanwhile, so that a test knows the file is being read).
bool askedFor(const char* variable, const QString& path)
{
    const QByteArray marker = qgetenv(variable);
    return !marker.isEmpty() && path.contains(QString::fromUtf8(marker));
}

void answer(PdfTask task, const QString& path, int firstPages)
{
    if (askedFor("LUNOVEX_PDF_HELPER_CRASH_ON", path)) std::abort();
    while (askedFor("LUNOVEX_PDF_HELPER_STALL_ON", path))
        pause();
    const QByteArray held = QFile::encodeName(path + QStringLiteral(".hold"));
    if (askedFor("LUNOVEX_PDF_HELPER_HOLD_ON", path) && access(held.constData(), F_OK) == 0)
        QFile(path + QStringLiteral(".holding")).open(QIODevice::WriteOnly);
    while (askedFor("LUNOVEX_PDF_HELPER_HOLD_ON", path) && access(held.constData(), F_OK) == 0)
        usleep(10'000);
    allowMoreTime();
    try {
        if (task == PdfTask::Examine) {
            for (const QByteArray& line : ExamineAnswerLines(ExaminePdf(path)))
                send(line);
        } else {
            QString why;
            const bool read = ReadPdfPages(
                path,
                [](int page, const QString& text) {
                    send(PageAnswerLine(page, text));
                    std::fflush(stdout);
                    allowMoreTime();
                },
                &why, firstPages);
            if (!read) send(FailedAnswerLine(why));
            send(EndAnswerLine());
        }
    } catch (const std::bad_alloc&) {
        send(FailedAnswerLine(QStringLiteral("memory")));
        send(EndAnswerLine());
    } catch (const std::length_error&) {
        send(FailedAnswerLine(QStringLiteral("memory")));
        send(EndAnswerLine());
    } catch (const std::exception&) {
        send(FailedAnswerLine(QStringLiteral("fault")));
        send(EndAnswerLine());
    }
    std::fflush(stdout);
}

} // namespace

int main()
{
    limitProcess();
    std::string text;
    while (std::getline(std::cin, text)) {
        PdfTask task{};
        QString path;
        int firstPages = 0;
        if (!ReadPdfRequest(QByteArray::fromStdString(text), &task, &path, &firstPages)) {
            send(FailedAnswerLine(QStringLiteral("not a request")));
            send(EndAnswerLine());
            std::fflush(stdout);
            continue;
        }
        answer(task, path, firstPages);
    }
    return 0;
}
