// The PDF helper: the one process of Lunovex that opens PDFs. The program starts it, hands it one
// file at a time (its request on standard input, the file itself already open on the file channel)
// and reads its answer (pdf/PdfProtocol.h) on its standard output. A PDF from a server is outside
// input: whatever Poppler does with a crafted one (a flate bomb, a page tree that loops, a fault that
// crashes it) costs this process and that one file, never the program. So it is shut in before it
// reads anything (pdfhelper/Lockdown.h), under limits it cannot raise:
//   - memory: its address space is capped (kMemoryCeiling); an allocation past it fails, and the
//     file is answered "failed memory" (or the process ends, and the program starts another);
//   - time: each file may use kCpuPerFile seconds of processor time (or each page, for its text),
//     past which the kernel ends the process, and the helper kCpuInAll in all; the program also
//     ends it when a file takes longer than its wall-clock limit;
//   - it writes no file, leaves no core, gains no privilege, opens nothing but Poppler's own data for
//     reading, connects nowhere, starts no program, and ends when the program does.

#include "pdf/PdfProtocol.h"
#include "pdfhelper/Lockdown.h"
#include "pdfhelper/PdfReading.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace Lunovex;

constexpr unsigned long kMemoryCeiling = 1536UL * 1024 * 1024;
constexpr unsigned long kCpuPerFile = 30;
constexpr unsigned long kCpuInAll = 3600;

void send(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

#ifdef LUNOVEX_PDF_HELPER_TEST_SWITCHES
// Built into the tests' helper only: a file whose path holds the text of LUNOVEX_PDF_HELPER_CRASH_ON
// makes the helper crash, as a fault in Poppler would; one with that of LUNOVEX_PDF_HELPER_STALL_ON
// makes it wait for ever, as a reader caught in a loop would; one with that of
// LUNOVEX_PDF_HELPER_HOLD_ON makes it wait for as long as a file of the same name with ".hold" added
// is there, as a long text holds it (and makes one with ".holding" added meanwhile, so that a test
// knows the file is being read).
constexpr HelperAllowance kAllowance = HelperAllowance::TestSwitchFiles;

bool askedFor(const char* variable, const QString& path)
{
    const QByteArray marker = qgetenv(variable);
    return !marker.isEmpty() && path.contains(QString::fromUtf8(marker));
}

void testSwitches(const QString& path)
{
    if (askedFor("LUNOVEX_PDF_HELPER_CRASH_ON", path)) std::abort();
    while (askedFor("LUNOVEX_PDF_HELPER_STALL_ON", path))
        pause();
    const QByteArray held = QFile::encodeName(path + QStringLiteral(".hold"));
    if (askedFor("LUNOVEX_PDF_HELPER_HOLD_ON", path) && access(held.constData(), F_OK) == 0)
        QFile(path + QStringLiteral(".holding")).open(QIODevice::WriteOnly);
    while (askedFor("LUNOVEX_PDF_HELPER_HOLD_ON", path) && access(held.constData(), F_OK) == 0)
        usleep(10'000);
}
#else
constexpr HelperAllowance kAllowance = HelperAllowance::AnswerOnly;

void testSwitches(const QString&) {}
#endif

void answer(PdfTask task, int fd, const QString& path, int firstPages)
{
    testSwitches(path);
    AllowMoreProcessorTime(kCpuPerFile);
    try {
        if (task == PdfTask::Examine) {
            for (const QByteArray& line : ExamineAnswerLines(ExaminePdf(fd)))
                send(line);
        } else {
            QString why;
            const bool read = ReadPdfPages(
                fd,
                [](int page, const QString& text) {
                    send(PageAnswerLine(page, text));
                    std::fflush(stdout);
                    AllowMoreProcessorTime(kCpuPerFile);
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

void refuse(const QString& why)
{
    send(FailedAnswerLine(why));
    send(EndAnswerLine());
    std::fflush(stdout);
}

} // namespace

int main()
{
    // Shut in before the first byte; a helper that cannot be is no place to read a PDF.
    if (!LockDownPdfHelper(kAllowance, kCpuInAll, kMemoryCeiling)) {
        std::fputs("lunovex-pdf-helper: the system-call filter could not be set\n", stderr);
        return kPdfHelperNotShutIn;
    }
    std::string text;
    while (std::getline(std::cin, text)) {
        PdfTask task{};
        QString path;
        int firstPages = 0;
        if (!ReadPdfRequest(QByteArray::fromStdString(text), &task, &path, &firstPages)) {
            refuse(QStringLiteral("not a request"));
            continue;
        }
        const int fd = ReceiveHandedFile();
        if (fd < 0) {
            refuse(QStringLiteral("no file handed"));
            continue;
        }
        answer(task, fd, path, firstPages);
        close(fd);
    }
    return 0;
}
