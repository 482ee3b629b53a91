#include "transfer/Downloader.h"

#include "flow/Wait.h"
#include "net/AsyncRead.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    // Unloading ends everything and reports nothing.
    Timer1->stop();
    read_->disconnect(this);
    Inet1->disconnect(this);
    Inet1->Cancel();
    dropPlaceholder();
}

// A row that does not end with its file leaves nothing under its name; a file that was there before
// the row started was never a placeholder of ours.
void Downloader::dropPlaceholder()
{
    if (!placeholderMade_) return;
    placeholderMade_ = false;
    QFile file(saveFile_);
    if (file.size() == 2 && file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("\x01\x00", 2)) {
        file.close();
        file.remove();
    }
}

void Downloader::setBodyCeiling(qint64 bytes)
{
    read_->setBodyCeiling(bytes);
    Inet1->BodyCeiling = bytes;
}

void Downloader::BeginDownload(const QString& url, const QString& saveFile)
{
    saveFile_ = saveFile;
    // The placeholder makes the name count as taken while the read runs, so a row started in
    // another slot in the same tick is numbered. An existing file is left whole until the body has come.
    if (!IsFilePresent(saveFile)) {
        QFile placeholder(saveFile);
        placeholderMade_ =
            placeholder.open(QIODevice::WriteOnly) && placeholder.write(QByteArray("\x01\x00", 2)) == 2;
    }
    progressTime_ = Clock::seconds();
    Timer1->start();
    address_ =
        TrimSpaces(QString(url).replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive));
    read_->start(address_, saveFile, saveFile);
}

void Downloader::unload()
{
    disconnect(this, nullptr, nullptr, nullptr); // no report reaches the host any more
    Timer1->stop();
    read_->cancel();
    Inet1->Cancel();
    dropPlaceholder();
    deleteLater(); // a whole-body fetch still waiting goes with it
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
        read_->discard();
        Timer1->stop();
        dropPlaceholder();
        qCInfo(lcTransfers).nospace().noquote() << "method two " << LoggableAddress(address_) << ": status "
                                                << read_->status() << ", asked to slow down";
        emit DownloadThrottled(read_->retryAfter(), saveFile_);
        return;
    }
    if (bytesMax < 1 || bytesRead < 1) {
        failure_ = read_->failure();
        read_->discard();
        FetchWithInet();
        return;
    }
    // Our own placeholder goes first, so that the body takes a free name: renamed over a file, the
    // body would be written out to the disk there and then (ext4 does so), on the window's thread.
    // Nothing runs in between that could take the name.
    dropPlaceholder();
    if (!read_->commit()) {
        FetchWithInet();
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
            dropPlaceholder();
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
    // Written beside the target and put in its place whole: a failed write leaves what was there.
    QSaveFile file(saveFile_);
    if (!body.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(body) == body.size() &&
        file.commit()) {
        placeholderMade_ = false;
        const qint64 length = QFileInfo(saveFile_).size();
        qCInfo(lcTransfers).nospace().noquote()
            << "method two " << LoggableAddress(address_) << ": " << fetchedStatus()
            << ", complete by the whole-body fetch, " << length << " bytes";
        emit DownloadComplete(length, length, saveFile_);
        co_return;
    }
    dropPlaceholder();
    // The whole-body fetch's own reason, else the read's (a fetch that brought an empty body has none).
    if (Inet1->Failure().failed()) failure_ = Inet1->Failure();
    qCInfo(lcTransfers).nospace().noquote()
        << "method two " << LoggableAddress(address_) << ": " << fetchedStatus() << ", failed ("
        << Inet1->ResponseInfo() << ")";
    emit DownloadError(tr("无法下载"), saveFile_);
}

} // namespace Lunovex
