#pragma once

#include "flow/Task.h"
#include "pdf/PdfProtocol.h"

#include <QObject>
#include <QProcess>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Lunovex {

// One PDF helper process (pdfhelper/) and the files waiting for it: one long-lived helper serves its
// files one at a time, in the order asked; one that dies (a crash, a limit, a file that took longer
// than Timing::pdfFile) costs the file it was reading, is logged with its cause, and another is
// started for the next file. A flow that ends while its file waits takes its request back; one that
// ends while its file is read has the file given up, and its helper ended.
class PdfHelperQueue : public QObject
{
    Q_OBJECT

public:
    explicit PdfHelperQueue(QObject* parent);
    ~PdfHelperQueue() override;

    Task<PdfReport> examine(QString path);
    // firstPages 0: every page.
    Task<PdfPages> text(QString path, int firstPages);
    // How many helpers were started so far.
    int helpersStarted() const { return started_; }

private:
    struct Job
    {
        PdfTask task = PdfTask::Examine;
        QString path;
        int firstPages = 0; // a text of only so many first pages; 0: all of them
        std::function<void(const PdfAnswerReader&)> done;
        std::weak_ptr<void> waiter; // gone: the flow that asked has ended
        quint64 serial = 0;
    };

    template <typename T>
    Task<T> ask(PdfTask task, QString path, int firstPages, T (PdfAnswerReader::*read)() const);
    void enqueue(Job job);
    void askerGone(quint64 serial);
    void next();
    bool startHelper();
    void readAnswer();
    // answer is a copy: the reader the helper's lines went into goes here.
    void finishJob(PdfAnswerReader answer);
    void failJob(const QString& why);
    void helperEnded(int exitCode, QProcess::ExitStatus status);
    void startLimit();
    void timedOut();
    void abandonJob(const QString& why);
    void dropHelper();
    enum class Handing { Handed, NotAFile, HelperGone };
    Handing handFile(const QString& path, QString* why);

    std::deque<Job> queue_;
    std::optional<Job> current_;
    std::optional<PdfAnswerReader> answer_;
    QProcess* helper_ = nullptr;
    int fileChannel_ = -1; // our end of the helper's file channel
    QTimer* limit_ = nullptr;
    double textDeadline_ = 0; // Clock::seconds() by which a text must have come whole
    int started_ = 0;
    quint64 serial_ = 0;
};

// The program's side of the PDF helper process: the program itself never opens a PDF. Two helpers,
// each with its own queue, limits and restart: one for what a single file is (a download's check,
// an import's look at a file and its first page), one for whole texts (the index), so that a check
// never waits behind the text of a manual of thousands of pages.
class PdfReader : public QObject
{
    Q_OBJECT

public:
    // The one reader of the program, made on first use; it goes with the application object, and
    // its helpers with it.
    static PdfReader& shared();

    // What the PDF at path is and says of its article. NotRead (with the failure) when the helper
    // could not tell.
    Task<PdfReport> examine(QString path);
    // The text of its first pages only (at least one), read by the checks' helper (it waits behind
    // no whole text), within Timing::pdfFile a page.
    Task<PdfPages> firstPagesText(QString path, int pages);
    // The text of each of its pages, within Timing::pdfFile a page and Timing::pdfText in all (what
    // came by then is kept, the text not whole), read by the texts' own helper.
    Task<PdfPages> text(QString path);

    // The helper program: $LUNOVEX_PDF_HELPER, else lunovex-pdf-helper beside the program (a build
    // tree), else in ../libexec/lunovex/ (where the package installs it).
    static QString helperProgram();
    // How many helpers were started so far, for checks and for texts together.
    int helpersStarted() const { return checks_->helpersStarted() + texts_->helpersStarted(); }

private:
    explicit PdfReader(QObject* parent);

    PdfHelperQueue* checks_;
    PdfHelperQueue* texts_;
};

} // namespace Lunovex
