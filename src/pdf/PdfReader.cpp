#include "pdf/PdfReader.h"

#include "flow/Wait.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace Lunovex {

namespace {

QPointer<PdfReader> g_shared;

// What a helper's end says of the file it was reading.
QString endedBecause(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == kPdfHelperNotShutIn)
        return QStringLiteral("the helper cannot be shut in on this system (its system-call filter was "
                              "refused), so it reads no PDF");
    if (status == QProcess::NormalExit) return QStringLiteral("the helper ended (status %1)").arg(exitCode);
    switch (exitCode) {
    case SIGXCPU:
        return QStringLiteral("processor time limit");
    case SIGSEGV:
    case SIGBUS:
    case SIGABRT:
    case SIGILL:
    case SIGFPE:
        return QStringLiteral("the helper crashed (signal %1)").arg(exitCode);
    default:
        return QStringLiteral("the helper was ended (signal %1)").arg(exitCode);
    }
}

} // namespace

PdfReader::PdfReader(QObject* parent)
    : QObject(parent), checks_(new PdfHelperQueue(this)), texts_(new PdfHelperQueue(this))
{}

PdfReader& PdfReader::shared()
{
    if (!g_shared) g_shared = new PdfReader(QCoreApplication::instance());
    return *g_shared;
}

Task<PdfReport> PdfReader::examine(QString path)
{
    return checks_->examine(std::move(path));
}

Task<PdfPages> PdfReader::firstPagesText(QString path, int pages)
{
    return checks_->text(std::move(path), std::max(pages, 1));
}

Task<PdfPages> PdfReader::text(QString path)
{
    return texts_->text(std::move(path), 0);
}

QString PdfReader::helperProgram()
{
    const QString named = qEnvironmentVariable("LUNOVEX_PDF_HELPER");
    if (!named.isEmpty()) return named;
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString beside = dir.filePath(QStringLiteral("lunovex-pdf-helper"));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QDir::cleanPath(dir.filePath(QStringLiteral("../libexec/lunovex/lunovex-pdf-helper")));
}

PdfHelperQueue::PdfHelperQueue(QObject* parent) : QObject(parent), limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &PdfHelperQueue::timedOut);
}

// A queue's helpers go with it (and it with the reader), ended here rather than left to their
// QProcess (which would warn and then wait just the same) or to outlive the program reading a file
// for no one. The reader goes with the application object, after every window has gone: a killed
// helper's end is at once.
PdfHelperQueue::~PdfHelperQueue()
{
    limit_->stop();
    for (QProcess* helper : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        helper->disconnect(this);
        if (helper->state() == QProcess::NotRunning) continue;
        helper->kill();
        helper->waitForFinished(); // after every window has gone
    }
    if (fileChannel_ >= 0) ::close(fileChannel_);
}

// One request, answered by what reading its answer gives (the report, or the pages).
template <typename T>
Task<T> PdfHelperQueue::ask(PdfTask task, QString path, int firstPages, T (PdfAnswerReader::*read)() const)
{
    Pending<T> answer;
    // The flow that asks ends with this frame: a file still being read for it is given up then,
    // and the next one's helper started, rather than the helper reading on for no one.
    const quint64 serial = ++serial_;
    const std::shared_ptr<int> waiter(new int(0), [queue = QPointer<PdfHelperQueue>(this), serial](int* p) {
        delete p;
        if (queue) QTimer::singleShot(0, queue, [queue, serial] { queue->askerGone(serial); });
    });
    Job job{task, path, firstPages, {}, waiter, serial};
    job.done = [settle = answer.settler(), read](const PdfAnswerReader& reader) { settle((reader.*read)()); };
    enqueue(std::move(job));
    co_return co_await answer;
}

Task<PdfReport> PdfHelperQueue::examine(QString path)
{
    return ask(PdfTask::Examine, std::move(path), 0, &PdfAnswerReader::report);
}

Task<PdfPages> PdfHelperQueue::text(QString path, int firstPages)
{
    return ask(PdfTask::Text, std::move(path), firstPages, &PdfAnswerReader::text);
}

void PdfHelperQueue::enqueue(Job job)
{
    queue_.push_back(std::move(job));
    // From the event loop: a caller never hears of its answer inside its own call.
    if (!current_) QTimer::singleShot(0, this, &PdfHelperQueue::next);
}

void PdfHelperQueue::askerGone(quint64 serial)
{
    if (current_ && current_->serial == serial && current_->waiter.expired())
        abandonJob(QStringLiteral("no one waits for it any more"));
}

void PdfHelperQueue::next()
{
    while (!current_ && !queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        if (job.waiter.expired()) continue;
        current_ = std::move(job);
        answer_.emplace(current_->task, current_->firstPages);
        if (!startHelper()) {
            failJob(QStringLiteral("the helper %1 cannot be started").arg(PdfReader::helperProgram()));
            continue;
        }
        // Bytes no one asked for, already come: the helper that sent them is not asked again.
        if (helper_->bytesAvailable() > 0) {
            qCWarning(lcPdf) << "the PDF helper said more than it was asked";
            dropHelper();
            startHelper();
        }
        QString why;
        const Handing handing = handFile(current_->path, &why);
        if (handing == Handing::HelperGone) {
            // A helper that did not start says nothing of the file either.
            if (!helper_) {
                failJob(QStringLiteral("the helper %1 cannot be started: %2").arg(PdfReader::helperProgram(), why));
                continue;
            }
            // The helper went, or is going, before it had the file: how it ends says why (or its time
            // limit ends it), and the file is not read, which says nothing of the file.
            qCWarning(lcPdf).noquote() << "not handed to the helper:" << current_->path << "-" << why;
            startLimit();
            break;
        }
        if (handing == Handing::NotAFile) {
            // As the helper answers a file it cannot read: no PDF to be had there.
            qCInfo(lcPdf).noquote() << "not handed to the helper:" << current_->path << "-" << why;
            PdfAnswerReader unopened(current_->task, current_->firstPages);
            if (current_->task == PdfTask::Examine) {
                for (const QByteArray& line : ExamineAnswerLines(PdfReport{PdfVerdict::Unreadable, {}, {}}))
                    unopened.take(line);
            } else {
                unopened.take(FailedAnswerLine(QStringLiteral("unreadable")));
                unopened.take(EndAnswerLine());
            }
            finishJob(unopened);
            continue;
        }
        helper_->write(PdfRequest(current_->task, current_->path, current_->firstPages));
        textDeadline_ = Clock::seconds() + double(Timing::current().pdfText.count()) / 1000;
        startLimit();
    }
}

// A file has Timing::pdfFile, a page of its text as long; and all the pages of a text together no
// longer than Timing::pdfText, so that a file of endless slow pages does not hold the helper for ever.
void PdfHelperQueue::startLimit()
{
    milliseconds limit = Timing::current().pdfFile;
    if (current_ && current_->task == PdfTask::Text) {
        const auto left = milliseconds(qint64((textDeadline_ - Clock::seconds()) * 1000));
        limit = std::clamp(left, milliseconds(0), limit);
    }
    limit_->start(limit);
}

// The helper opens nothing itself: the file is opened here, a plain file only (a pipe or a device
// under a PDF's name would hold the reader), and handed over open on the helper's file channel.
PdfHelperQueue::Handing PdfHelperQueue::handFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *why = QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Handing::NotAFile;
    }
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("not a plain file");
        return Handing::NotAFile;
    }
    char byte = 'f';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(part), &fd, sizeof(int));
    ssize_t sent = 0;
    do {
        sent = ::sendmsg(fileChannel_, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    if (sent != 1) {
        *why = QStringLiteral("the helper could not be handed the file");
        return Handing::HelperGone;
    }
    return Handing::Handed;
}

bool PdfHelperQueue::startHelper()
{
    if (helper_ && helper_->state() != QProcess::NotRunning) return true;
    dropHelper();
    int channel[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return false;
    fileChannel_ = channel[0];
    helper_ = new QProcess(this);
    helper_->setProgram(PdfReader::helperProgram());
    // In the helper, between fork and exec: its end of the channel under the agreed number, and its
    // end with the program's (it sets that again itself; here it holds from its first instruction).
    helper_->setChildProcessModifier([child = channel[1]] {
        if (child == kPdfFileChannel)
            ::fcntl(child, F_SETFD, 0);
        else
            ::dup2(child, kPdfFileChannel);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    helper_->setStandardErrorFile(QProcess::nullDevice());
    connect(helper_, &QProcess::readyReadStandardOutput, this, &PdfHelperQueue::readAnswer);
    connect(helper_, &QProcess::finished, this, &PdfHelperQueue::helperEnded);
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && current_) {
            qCWarning(lcPdf).noquote()
                << "the PDF helper" << PdfReader::helperProgram() << "cannot be started";
            QTimer::singleShot(0, this, [this] {
                if (current_) failJob(QStringLiteral("the helper cannot be started"));
                next();
            });
        }
    });
    helper_->start(QIODevice::ReadWrite);
    ::close(channel[1]);
    ++started_;
    if (started_ > 1) qCInfo(lcPdf) << "the PDF helper started again";
    return true;
}

void PdfHelperQueue::readAnswer()
{
    if (!helper_) return;
    while (current_ && answer_) {
        if (!helper_->canReadLine()) {
            // A line that never ends is no answer.
            if (helper_->bytesAvailable() > LongestPdfAnswerLine() + 1)
                abandonJob(QStringLiteral("an answer line too long"));
            break;
        }
        QByteArray line = helper_->readLine(LongestPdfAnswerLine() + 2);
        // A line longer than any answer may hold comes cut at the bound: what follows it in the
        // same line would be read as a line of its own.
        if (!line.endsWith('\n')) {
            abandonJob(QStringLiteral("an answer line too long"));
            break;
        }
        line.chop(1);
        const PdfAnswerReader::Step step = answer_->take(line);
        // A page came: the next one has a time of its own.
        if (current_->task == PdfTask::Text && step == PdfAnswerReader::Step::More) startLimit();
        if (step == PdfAnswerReader::Step::Done) {
            finishJob(*answer_);
        } else if (step == PdfAnswerReader::Step::Broken) {
            // A helper that says what it may not cannot be trusted with the next file.
            qCWarning(lcPdf).noquote() << "the PDF helper's answer was broken:" << answer_->report().failure;
            finishJob(*answer_);
            dropHelper();
        }
    }
    // Nothing was asked that these bytes could answer, now or late: the next file gets a helper
    // that says only what it is asked.
    if (!current_ && helper_ && helper_->bytesAvailable() > 0) {
        qCWarning(lcPdf) << "the PDF helper said more than it was asked";
        dropHelper();
    }
    if (!current_) QTimer::singleShot(0, this, &PdfHelperQueue::next);
}

void PdfHelperQueue::finishJob(PdfAnswerReader answer)
{
    limit_->stop();
    std::optional<Job> job = std::move(current_);
    current_.reset();
    answer_.reset();
    const PdfReport report = answer.report();
    if (job->task == PdfTask::Examine && report.verdict == PdfVerdict::NotRead)
        qCWarning(lcPdf).noquote() << "not read:" << job->path << "-" << report.failure;
    if (job->task == PdfTask::Text && !answer.text().whole)
        qCWarning(lcPdf).noquote() << "text not read whole:" << job->path << "-" << answer.text().failure;
    if (!job->waiter.expired()) job->done(answer);
}

void PdfHelperQueue::failJob(const QString& why)
{
    PdfAnswerReader failed(current_ ? current_->task : PdfTask::Examine, current_ ? current_->firstPages : 0);
    failed.take(FailedAnswerLine(why));
    failed.take(EndAnswerLine());
    if (current_) {
        // The pages that came before the helper ended are kept.
        if (answer_ && current_->task == PdfTask::Text) {
            PdfAnswerReader partial = *answer_;
            partial.take(FailedAnswerLine(why));
            partial.take(EndAnswerLine());
            finishJob(partial);
            return;
        }
        finishJob(failed);
    }
}

void PdfHelperQueue::helperEnded(int exitCode, QProcess::ExitStatus status)
{
    if (current_) {
        const QString why = endedBecause(exitCode, status);
        qCWarning(lcPdf).noquote() << "the PDF helper ended while reading" << current_->path << "-" << why;
        failJob(why);
    }
    dropHelper();
    QTimer::singleShot(0, this, &PdfHelperQueue::next);
}

void PdfHelperQueue::timedOut()
{
    if (helper_ && current_) abandonJob(QStringLiteral("time-out"));
}

// The reader gives up on the file now and on its helper with it: whatever that helper still says
// or however it ends is heard by no one, least of all the next file.
void PdfHelperQueue::abandonJob(const QString& why)
{
    qCWarning(lcPdf).noquote() << "the PDF helper was ended while reading" << current_->path << "-" << why;
    failJob(why);
    dropHelper();
    QTimer::singleShot(0, this, &PdfHelperQueue::next);
}

void PdfHelperQueue::dropHelper()
{
    if (fileChannel_ >= 0) {
        ::close(fileChannel_);
        fileChannel_ = -1;
    }
    if (!helper_) return;
    QProcess* helper = helper_;
    helper_ = nullptr;
    helper->disconnect(this);
    if (helper->state() != QProcess::NotRunning) {
        helper->kill();
        connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
    } else {
        helper->deleteLater();
    }
}

} // namespace Lunovex
