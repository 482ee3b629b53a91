#pragma once

#include "flow/Flow.h"

#include <QObject>
#include <QString>

#include "net/TransferFailure.h"

class QTimer;

namespace Lunovex {

class AsyncRead;
class Inet;

// Downloads one file from an address into a local file without blocking its host: reports progress,
// completion or failure, gives up after 300 seconds without progress, and fetches the whole body once
// more when the asynchronous read brings nothing. One instance handles one file; the host unloads it
// afterwards, which ends the transfer (the whole-body fetch too) without any further report.
class Downloader : public QObject
{
    Q_OBJECT

public:
    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // Set before BeginDownload: the body is written (a body the server compressed although nothing
    // asked for it decoded as it is) to no more than this many bytes (-1: no bound). One that is longer
    // is reported as that many bytes and one more, as both counts, before it ends without a file.
    void setBodyCeiling(qint64 bytes);

    void BeginDownload(const QString& url, const QString& saveFile);
    void CancelAsyncRead();

    // Ends the transfer and goes (later, as it may be reporting now), without reporting anything more.
    void unload();

    // Why the transfer ended with DownloadError (kind None before, or when it did not).
    TransferFailure failure() const { return failure_; }

signals:
    // total is 0 while the server has not said how long the body is: its bytes still count.
    void DownloadProgress(qint64 received, qint64 total, const QString& saveFile);
    void DownloadComplete(qint64 received, qint64 total, const QString& saveFile);
    void DownloadError(const QString& message, const QString& saveFile);
    // The publisher asked to be asked less (429, or 503 with Retry-After): nothing was kept.
    void DownloadThrottled(const QString& retryAfter, const QString& saveFile);

private:
    void AsyncReadProgress(qint64 bytesRead, qint64 bytesMax, const QString& propertyName);
    void AsyncReadComplete(qint64 bytesRead, qint64 bytesMax, const QString& propertyName);
    void Timer1_Timer();
    void FetchWithInet();
    Task<> fetchWholeBody();
    QString fetchedStatus() const;

    AsyncRead* read_ = nullptr;
    QTimer* Timer1 = nullptr;
    Inet* Inet1 = nullptr;
    QString saveFile_;
    QString address_;
    qint64 maximum_ = 0;
    qint64 received_ = 0;
    qint64 lastSeen_ = 0;
    double progressTime_ = 0;
    TransferFailure failure_;
    bool placeholderMade_ = false; // ours to remove unless the body took its place
    void dropPlaceholder();
    Flows flows_; // last: the whole-body fetch ends before anything it uses goes
};

} // namespace Lunovex
