#pragma once

#include "flow/Flow.h"

#include "net/TransferFailure.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace Lunovex {

class AsyncRead;
class Inet;
class PendingFile;

// Downloads one file from an address without blocking its host: reports progress, completion or
// failure, gives up after 300 seconds without progress, and fetches the whole body once more when
// the asynchronous read brings nothing. The body goes into a file of its own beside the file asked
// for (the save file's name, while it is free, is kept taken inside the program, with no file); a
// completed body is handed to the host (takeBody), which judges it and gives it its name. One instance
// handles one file; the host unloads it afterwards, which ends the transfer (the whole-body fetch
// too) without any further report, and removes whatever of it the host has not taken.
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

    // Told, from BeginDownload on, which files the download made and holds (its body).
    void setMadeFilesNote(std::function<void(const QStringList&)> note) { madeNote_ = std::move(note); }

    void BeginDownload(const QString& url, const QString& saveFile);
    void CancelAsyncRead();
    // After DownloadComplete: the whole body, beside the save file, for the host to judge and place.
    std::unique_ptr<PendingFile> takeBody();

    // Ends the transfer and goes (later, as it may be reporting now), without reporting anything more.
    void unload();

    // Why the transfer ended with DownloadError (kind None before, or when it did not).
    TransferFailure failure() const { return failure_; }

signals:
    // total is 0 while the server has not said how long the body is: its bytes still count.
    void DownloadProgress(qint64 received, qint64 total, const QString& saveFile);
    // The whole body has come (takeBody has it); nothing of it is at saveFile yet.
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
    std::function<void(const QStringList&)> madeNote_;
    std::unique_ptr<PendingFile> body_; // what the download made, until the host takes it
    Flows flows_;                       // last: the whole-body fetch ends before anything it uses goes
};

} // namespace Lunovex
