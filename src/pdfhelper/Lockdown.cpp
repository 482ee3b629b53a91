#include "pdfhelper/Lockdown.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace Lunovex {

namespace {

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

// Soft and hard alike: what the helper may not raise again (nor lower below what it uses: a limit
// already lower stays).
void hardLimit(int resource, rlim_t value)
{
    rlimit current{};
    if (getrlimit(resource, &current) != 0) return;
    const rlim_t bound = current.rlim_max == RLIM_INFINITY ? value : std::min(value, current.rlim_max);
    current.rlim_cur = bound;
    current.rlim_max = bound;
    setrlimit(resource, &current);
}

struct FilterDeleter
{
    void operator()(void* context) const { seccomp_release(context); }
};

bool allow(scmp_filter_ctx context, int call)
{
    return seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0) == 0;
}

// Poppler's own data: the character maps by which it reads the text of a Chinese, Japanese or
// Korean font that a PDF names without carrying it (as many Chinese journals' PDFs do).
constexpr const char* kPopplerData = "/usr/share/poppler";

// Every file opened from now on is one of Poppler's data, for reading; nothing else is opened, made,
// changed or removed, whatever the path. Whether the kernel holds the helper so (false where it knows
// no Landlock: then the filter lets nothing be opened at all).
bool confineOpeningToPopplerData()
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
        LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
        LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
        LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
    const int rules = int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (rules < 0) return false;
    bool held = true;
    // Without Poppler's data there is nothing to read: the rules then let nothing be opened.
    const int data = open(kPopplerData, O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (data >= 0) {
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
        beneath.parent_fd = data;
        held = syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
        close(data);
    }
    held = held && syscall(SYS_landlock_restrict_self, rules, 0) == 0;
    close(rules);
    return held;
}

bool installFilter(HelperAllowance allowance, bool opensConfined)
{
#if !defined(__x86_64__) && !defined(__aarch64__)
    // The calls allowed below are those the C library and Poppler make on these two; elsewhere (a
    // 32-bit system seeks, maps and reads the time by calls of its own) the helper would misjudge
    // every file without a word. There it is not shut in, and so reads nothing, and says why.
    (void)allowance;
    (void)opensConfined;
    return false;
#endif
    // What is not allowed fails with EPERM rather than ending the helper: a library that looks
    // for a file it may not open (a font, a locale) goes on without it, and the file is read or not.
    std::unique_ptr<void, FilterDeleter> owned(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    scmp_filter_ctx context = owned.get();
    if (!context) return false;
    bool ok = true;
    // Reading what it was handed, and its requests.
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(lseek),
                     SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(dup), SCMP_SYS(fcntl)})
        ok &= allow(context, call);
    // A file's own status only (fstat as the C library makes it), never one named by a path.
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                           SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(statx), 1,
                           SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    // The files come on their channel; nothing else is received, nothing sent.
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(recvmsg), 1,
                           SCMP_A0(SCMP_CMP_EQ, kPdfFileChannel)) == 0;
    // Its answer, and its complaints (to nowhere, as the program starts it).
    for (int call : {SCMP_SYS(write), SCMP_SYS(writev)})
        for (int fd : {STDOUT_FILENO, STDERR_FILENO})
            ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd))) == 0;
    // Memory, never executable.
    for (int call : {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise)})
        ok &= allow(context, call);
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // Time, waiting, signals to itself, its own limits, its end.
    for (int call : {SCMP_SYS(futex), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
                     SCMP_SYS(sched_yield), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrandom),
                     SCMP_SYS(getrusage), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask),
                     SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall),
                     SCMP_SYS(pause), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        ok &= allow(context, call);
    // abort() signals its own thread.
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                           SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid()))) == 0;
    // Its limits read, and its processor time given more per file (up to the hard limit).
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                           SCMP_A2(SCMP_CMP_EQ, 0)) == 0;
    ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                           SCMP_A1(SCMP_CMP_EQ, RLIMIT_CPU)) == 0;
    if (allowance == HelperAllowance::TestSwitchFiles) {
        for (int call : {SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(openat),
                         SCMP_SYS(getdents64)})
            ok &= allow(context, call);
    } else if (opensConfined) {
        // Poppler's data, for reading, where the kernel holds every open to it
        // (confineOpeningToPopplerData): opened with no flag that would make, write or empty a file
        // (O_TMPFILE less its O_DIRECTORY, which a folder read for its names has).
        const scmp_datum_t writing =
            O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_PATH | (O_TMPFILE & ~O_DIRECTORY);
        ok &= seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)) == 0;
        ok &= allow(context, SCMP_SYS(getdents64));
    }
    return ok && seccomp_load(context) == 0;
}

} // namespace

bool LockDownPdfHelper(HelperAllowance allowance, unsigned long processorCeiling, unsigned long memoryCeiling)
{
    // Whatever it was started holding beyond its streams and its file channel is let go: a file the
    // program had open for writing would otherwise be its to write (mapped, or put under the number of
    // its answer), whatever the filter says of write.
    if (close_range(kPdfFileChannel + 1, ~0U, 0) != 0) return false;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Ends with the program, also when the program is killed while the helper is stuck on a file.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() == 1) _exit(1); // the program went before the helper heard of it
    hardLimit(RLIMIT_CORE, 0);
    hardLimit(RLIMIT_FSIZE, 0);
    hardLimit(RLIMIT_NPROC, 0);
    // AddressSanitizer reserves terabytes of address space for its shadow: under it the ceiling is
    // left to the sanitizer's own allocator.
    if (!kAddressSanitizer) {
        hardLimit(RLIMIT_AS, memoryCeiling);
        hardLimit(RLIMIT_DATA, memoryCeiling);
    }
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) == 0) {
        const rlim_t hard = cpu.rlim_max == RLIM_INFINITY ? processorCeiling : std::min<rlim_t>(processorCeiling, cpu.rlim_max);
        cpu.rlim_max = hard;
        cpu.rlim_cur = std::min(cpu.rlim_cur, hard);
        setrlimit(RLIMIT_CPU, &cpu);
    }
    // The tests' switches look at and make files of the tests' own, anywhere.
    const bool opensConfined = allowance == HelperAllowance::AnswerOnly && confineOpeningToPopplerData();
    return installFilter(allowance, opensConfined);
}

void AllowMoreProcessorTime(unsigned long seconds)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    cpu.rlim_cur = spent + seconds;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
    setrlimit(RLIMIT_CPU, &cpu);
}

int ReceiveHandedFile()
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        got = recvmsg(kPdfFileChannel, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return -1;
    int fd = -1;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int handed = -1;
            std::memcpy(&handed, CMSG_DATA(part) + i * sizeof(int), sizeof(int));
            if (fd < 0)
                fd = handed;
            else
                close(handed); // one file per request
        }
    }
    return fd;
}

} // namespace Lunovex
