#pragma once

#include "download/DownloadItem.h"
#include "download/SaveNaming.h"
#include "flow/Task.h"
#include "net/TransferFailure.h"

#include <functional>
#include <memory>

namespace Lunovex {

class Inet;
class PendingFile;

// What became of a method-one transfer. The row's final texts follow from this alone (the
// download window maps each outcome in one place).
enum class TransferOutcome {
    Complete,           // the whole body is in the file
    CompleteByFallback, // the whole-body fetch brought it
    NoAnswer,           // no header block came
    TooLarge,           // over the size limit, as announced or as it came
    FolderFailed,       // the row's folder could not be made whole
    CannotCreate,       // the body's file could not be made
    CannotWrite,        // a write failed (the disk is full or gone)
    Stalled,            // nothing new came for the stall limit
    Cancelled,          // the run was stopped
    CutShort,           // the body ended before its end: cut off, reset, not HTTP
    Empty,              // a whole answer without a body: not the article
    NothingByFallback,  // the whole-body fetch brought nothing
    Throttled,          // the publisher asked to be asked less (429, 503 with Retry-After)
};

// The outcome's name, for the log.
const char* TransferOutcomeName(TransferOutcome outcome);

// The size limit of the settings in bytes: a file longer than this is over it. Both methods bound
// every body by it (one the server compressed uninvited as it decodes).
qint64 SizeLimitBytes();

class Inet;

// The proxy of the settings (a named proxy, or the system's way when none is set), for a request
// of the window's Inet control or of one made for a page.
void UseProxySetting(Inet& inet);
// Asks address with the Referer a browser would send, no body taken past the size limit, and waits
// for the answer's head (Timing::headerWait at most): inet's header then holds it, or nothing.
Task<> AskForHead(Inet* inet, QString address, QString referer);
// The status of an answer's head as the Inet control gives it ("HTTP/1.1 200 OK\r\n…"), 0 for none.
int StatusOfHead(const QString& headers);

struct TransferResult
{
    TransferOutcome outcome = TransferOutcome::NoAnswer;
    qint64 announced = 0;    // the announced length, 0 when there was none
    qint64 shown = 0;        // the length the size column showed, 0 when it said "未知" (also decoded)
    qint64 received = 0;     // body bytes written
    int status = 0;          // the answer's HTTP status, 0 without an answer
    QString retryAfter;      // the answer's Retry-After, when it had one
    TransferFailure failure; // why the network failed it (kind None when it did not)
};

// One row fetched through the window's Inet control. run() ends with the transfer; on the way it
// settles the row's name, folder and extension and keeps its progress columns ("文件大小", "已下载数",
// "百分比") up to date. The body goes into a file of its own beside the row's file (PendingFile): a
// file of that name stays as it is. Every exit goes through one place that ends the request and
// keeps the body only when it is whole, for the row's end to judge and to give its name (takeBody).
// Destroyed while run() waits (its flow ended), it leaves as a stop would: the request ended, no
// file of its own.
class InetTransfer
{
public:
    // stopRequested is asked each time the transfer looks at the body (it is woken for it).
    InetTransfer(Inet& inet, const DownloadItem& item, NamePolicy policy,
                 std::function<bool()> stopRequested);
    ~InetTransfer();
    InetTransfer(const InetTransfer&) = delete;
    InetTransfer& operator=(const InetTransfer&) = delete;

    Task<TransferResult> run();
    // After a whole body: the body beside the row's file, not yet named.
    std::unique_ptr<PendingFile> takeBody();
    // The extension the row had before the server's headers named one.
    QString askedExtension() const { return askedExtension_; }

private:
    Task<TransferResult> readBody(qint64 length, double lastGrowth);
    void showProgress(qint64 length);
    Task<TransferResult> fetchWhole();
    TransferResult finish(TransferOutcome outcome);

    Inet& inet_;
    DownloadItem item_;
    NamePolicy policy_;
    std::function<bool()> stopRequested_;
    QString path_;
    QString askedExtension_;
    std::unique_ptr<PendingFile> body_; // the body beside path_, until the row's end takes it
    bool finished_ = false;
    TransferResult result_;
};

} // namespace Lunovex
