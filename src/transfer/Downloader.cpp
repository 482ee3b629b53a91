#include "transfer/Downloader.h"

#include "flow/Wait.h"
#include "net/AsyncRead.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "userfiles/FileGate.h"
#include "util/HeaderText.h"

#include <QFile>
#include <QTimer>
#include <QUrl>

namespace Lunovex {

Downloader::Downloader(QObject* parent)
    : QObject(parent), read_(new AsyncRead(this)), Timer1(new QTimer(this)), Inet1(new Inet(this))
{
    setObjectName(QStringLiteral("Downloader1"));
    Timer1->setInterval(Timing::current().downloaderTick);
    connect(Timer1, &QTimer::timeout, this, &Downloader::Timer1_Timer);
    connect(read_, &AsyncRead::progress, this, &Downloader::AsyncReadProgress);
    connect(read_, &AsyncRead::completed, this, &Downloader::AsyncReadComplete);
}

Downloader::~Downloader()
{
    // Unloading ends everything and reports nothing; what the download made and holds goes.
    Timer1->stop();
    read_->disconnect(this);
    Inet1->disconnect(this);
    read_->cancel();
    Inet1->Cancel();
}

void Downloader::setBodyCeiling(qint64 bytes)
{
    read_->setBodyCeiling(bytes);
    Inet1->BodyCeiling = bytes;
}

void Downloader::BeginDownload(const QString& url, const QString& saveFile)
{
    saveFile_ = saveFile;
    body_ = std::make_unique<PendingFile>(saveFile);
    body_->setNote(madeNote_);
    // The name counts as taken while the read runs (inside the program: nothing stands under it
    // before the whole body), so a row started in another slot in the same tick is numbered. A file
    // that is there stays as it is: the body goes beside it.
    body_->reserveTarget();
    progressTime_ = Clock::seconds();
    Timer1->start();
    address_ =
        TrimSpaces(QString(url).replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive));
    read_->start(address_, body_->openBody(), saveFile);
}

void Downloader::unload()
{
    disconnect(this, nullptr, nullptr, nullptr); // no report reaches the host any more
    Timer1->stop();
    read_->cancel();
    Inet1->Cancel();
    body_.reset();
    deleteLater(); // a whole-body fetch still waiting goes with it
}

std::unique_ptr<PendingFile> Downloader::takeBody()
{
    return std::move(body_);
}

void Downloader::CancelAsyncRead()
{
    read_->cancel();
}

// A body without a length is progress like any other: its bytes keep a slow, healthy transfer from
// being taken for a stalled one, and the host shows them.
void Downloader::AsyncReadProgress(qint64 bytesRead, qint64 bytesMax, const QString& propertyName)
{
    maximum_ = std::max<qint64>(bytesMax, 0);
    received_ = bytesRead;
    emit DownloadProgress(bytesRead, maximum_, propertyName);
}

void Downloader::AsyncReadComplete(qint64 bytesRead, qint64 bytesMax, const QString& propertyName)
{
    if (AsksToSlowDown(read_->status(), read_->retryAfter())) {
        Timer1->stop();
        body_.reset();
        qCInfo(lcTransfers).nospace().noquote() << "method two " << LoggableAddress(address_) << ": status "
                                                << read_->status() << ", asked to slow down";
        emit DownloadThrottled(read_->retryAfter(), saveFile_);
        return;
    }
    if (bytesMax < 1 || bytesRead < 1 || !body_ || !body_->closeBody()) {
        failure_ = read_->failure();
        // The whole-body fetch is for a read that broke off or brought nothing; an answer that will
        // come again just the same (a refusal, a certificate, a redirect loop) is not asked again.
        if (RetryMayMend(failure_.kind)) {
            FetchWithInet();
            return;
        }
        Timer1->stop();
        body_.reset();
        qCInfo(lcTransfers).nospace().noquote()
            << "method two " << LoggableAddress(address_) << ": status " << read_->status() << ", failed ("
            << "kind " << int(failure_.kind) << "), not asked again";
        emit DownloadError(tr("无法下载"), saveFile_);
        return;
    }
    qCInfo(lcTransfers).nospace().noquote() << "method two " << LoggableAddress(address_) << ": status "
                                            << read_->status() << ", complete, " << bytesRead << " bytes";
    emit DownloadComplete(bytesRead, bytesMax, propertyName);
}

void Downloader::Timer1_Timer()
{
    if (received_ == lastSeen_) {
        if (std::abs(Clock::seconds() - progressTime_) >=
            std::chrono::duration<double>(Timing::current().downloaderTimeout).count()) {
            read_->cancel();
            Timer1->stop();
            body_.reset();
            qCInfo(lcTransfers).nospace().noquote()
                << "method two " << LoggableAddress(address_) << ": timed out";
            failure_ = {FailureKind::TimedOut, QUrl(address_).host()};
            emit DownloadError(tr("超时"), saveFile_);
        }
        return;
    }
    lastSeen_ = received_;
    progressTime_ = Clock::seconds();
}

void Downloader::FetchWithInet()
{
    flows_.start(fetchWholeBody());
}

// The whole-body fetch's status line, for the log.
QString Downloader::fetchedStatus() const
{
    const QString line = Inet1->GetHeader().section(QStringLiteral("\r\n"), 0, 0);
    return line.isEmpty() ? QStringLiteral("no answer") : line;
}

Task<> Downloader::fetchWholeBody()
{
    Inet1->Cancel();
    const QByteArray body = co_await Inet1->OpenURL(address_);
    // Into the body's own file, from its start: the read before may have left part of a body there.
    QFile* file = body_ && !body.isEmpty() ? body_->openBody() : nullptr;
    if (file && file->write(body) == body.size() && body_->closeBody()) {
        qCInfo(lcTransfers).nospace().noquote()
            << "method two " << LoggableAddress(address_) << ": " << fetchedStatus()
            << ", complete by the whole-body fetch, " << body.size() << " bytes";
        emit DownloadComplete(body.size(), body.size(), saveFile_);
        co_return;
    }
    body_.reset();
    // The whole-body fetch's own reason, else the read's (a fetch that brought an empty body has none).
    if (Inet1->Failure().failed())
        failure_ = Inet1->Failure();
    else if (file)
        failure_ = {FailureKind::WriteFailed, {}};
    qCInfo(lcTransfers).nospace().noquote()
        << "method two " << LoggableAddress(address_) << ": " << fetchedStatus() << ", failed ("
        << Inet1->ResponseInfo() << ")";
    emit DownloadError(tr("无法下载"), saveFile_);
}

} // namespace Lunovex
