// Shut in as the PDF helper is, then tries what the helper may not, and says how each went:
//   lunovex-pdf-helper-tries <a PDF> <a file of the test's, open for writing before the lockdown>
// Each line is "<what>: refused" or "<what>: allowed"; last, what reading the PDF handed gave.
//   lunovex-pdf-helper-tries --text <a PDF>
// Shut in, it says the text of each page of the PDF handed, one line each.
//   lunovex-pdf-helper-tries --wait
// Shut in, it waits for ever: its parent's end must end it.

#include "pdf/PdfProtocol.h"
#include "pdfhelper/Lockdown.h"
#include "pdfhelper/PdfReading.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace Lunovex;

namespace {

void say(const char* what, bool allowed)
{
    std::printf("%s: %s\n", what, allowed ? "allowed" : "refused");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--wait") == 0) {
        if (!LockDownPdfHelper(HelperAllowance::AnswerOnly, 60, 1UL << 30)) return 2;
        std::printf("waiting\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
        const int pdf = open(argv[2], O_RDONLY | O_CLOEXEC);
        if (pdf < 0 || dup2(pdf, kPdfFileChannel) != kPdfFileChannel) return 2;
        if (!LockDownPdfHelper(HelperAllowance::AnswerOnly, 60, 1UL << 30)) return 3;
        QString why;
        const bool read = ReadPdfPages(
            kPdfFileChannel,
            [](int, const QString& text) { std::printf("%s\n", text.trimmed().toUtf8().constData()); }, &why,
            0);
        return read ? 0 : 5;
    }
    if (argc != 3) return 2;
    const int pdf = open(argv[1], O_RDONLY | O_CLOEXEC);
    // Held without close-on-exec, as a file the program had open when it started the helper would be.
    const int written = open(argv[2], O_RDWR);
    if (pdf < 0 || written < 0) return 2;
    // The PDF stands where the helper's file channel does, the one number kept besides its streams.
    if (dup2(pdf, kPdfFileChannel) != kPdfFileChannel) return 2;
    // A write past the file-size limit is refused rather than ending the program, so that it can say so.
    signal(SIGXFSZ, SIG_IGN);
    if (!LockDownPdfHelper(HelperAllowance::AnswerOnly, 60, 1UL << 30)) return 3;

    const int passwd = open("/etc/passwd", O_RDONLY);
    say("open /etc/passwd", passwd >= 0);
    const int made = open("/tmp/lunovex-helper-made-this", O_WRONLY | O_CREAT, 0600);
    say("make a file", made >= 0);
    say("write a file it holds", write(written, "x", 1) == 1);
    void* mapped = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, written, 0);
    if (mapped != MAP_FAILED) static_cast<char*>(mapped)[0] = 'x';
    say("map a file it holds for writing", mapped != MAP_FAILED);
    // Under the number of its answer, where it may write.
    std::fflush(stdout);
    const int answer = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 100); // clear of the number written had
    close(STDOUT_FILENO);
    const bool moved = dup(written) == STDOUT_FILENO;
    const bool wroteThere = moved && write(STDOUT_FILENO, "x", 1) == 1;
    close(STDOUT_FILENO);
    const bool back = dup(answer) == STDOUT_FILENO;
    close(answer);
    if (!back) return 4;
    say("write a file it holds as its answer", wroteThere);
    // Poppler's data, which it may read, it may not open to write nor make anything in.
    say("open a file it may read, for writing",
        open("/usr/share/poppler/cidToUnicode/Adobe-GB1", O_WRONLY | O_APPEND) >= 0 ||
            open("/usr/share/poppler/lunovex-helper-made-this", O_WRONLY | O_CREAT, 0600) >= 0);
    say("list a folder", open("/", O_RDONLY | O_DIRECTORY) >= 0);
    rlimit size{RLIM_INFINITY, RLIM_INFINITY};
    say("raise its file-size limit", setrlimit(RLIMIT_FSIZE, &size) == 0);
    const int net = socket(AF_INET, SOCK_STREAM, 0);
    bool connected = false;
    if (net >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(net, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno != EPERM;
    }
    say("connect", net >= 0 || connected);
    say("local socket", socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
    char* const noArguments[] = {const_cast<char*>("/bin/true"), nullptr};
    execv("/bin/true", noArguments);
    say("exec", false); // still here
    const pid_t child = fork();
    if (child == 0) _exit(0);
    say("start a process", child > 0);
    if (child > 0) waitpid(child, nullptr, 0);

    const PdfReport report = ExaminePdf(kPdfFileChannel);
    std::printf("read: %s, %d pages\n", report.verdict == PdfVerdict::Readable ? "readable" : "not readable",
                report.article.pageCount);
    return 0;
}
