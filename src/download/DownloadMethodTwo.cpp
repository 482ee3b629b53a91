// Download method two: up to six rows at once, each in a Downloader slot of its own. The slots
// report through their events; the handlers write the row, free the slot and note the end time.

#include "download/fFileDownload.h"

#include "app/Globals.h"
#include "app/Sound.h"
#include "download/FailureReason.h"
#include "download/InetTransfer.h"
#include "download/LoginPanel.h"
#include "download/SaveNaming.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "userfiles/FileGate.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

namespace Lunovex {

void fFileDownload::多线程下载(int slot, int row, const QString& address, const QString& path)
{
    auto* downloader = new Downloader(this);
    Downloader1[size_t(slot)] = downloader;
    slotItem_[size_t(slot)] = item(row);
    connect(downloader, &Downloader::DownloadProgress, this,
            [this, slot](qint64 received, qint64 total, const QString&) {
                Downloader1_DownloadProgress(slot, received, total);
            });
    connect(downloader, &Downloader::DownloadComplete, this,
            [this, slot](qint64 received, qint64 total, const QString& saveFile) {
                Downloader1_DownloadComplete(slot, received, total, saveFile);
            });
    connect(downloader, &Downloader::DownloadThrottled, this,
            [this, slot](const QString& retryAfter, const QString&) {
                Downloader1_DownloadThrottled(slot, retryAfter);
            });
    connect(downloader, &Downloader::DownloadError, this,
            [this, slot](const QString&, const QString&) { Downloader1_DownloadError(slot); });

    const DownloadItem it = item(row);
    it.setState(Downloading);
    scrollToStartedRow(row);
    it.clearProgress();
    downloader->setMadeFilesNote([it](const QStringList& made) { it.setMadeFiles(made); });
    downloader->setBodyCeiling(SizeLimitBytes());
    downloader->BeginDownload(address, path);
}

void fFileDownload::writeSlotProgress(const DownloadItem& item, qint64 received, qint64 total)
{
    item.setSizeText(QString::number(total));
    item.setReceivedText(QString::number(received));
    item.setProgressText(QString::number(qint64(double(received) / double(total) * 100)) + QLatin1Char('%'));
}

void fFileDownload::Downloader1_DownloadProgress(int slot, qint64 received, qint64 total)
{
    const std::optional<DownloadItem>& it = slotItem_[size_t(slot)];
    if (slot == 0 || !it || !it->exists()) return;
    if (total <= 0) {
        // No length: the bytes as they come, and the size once the body is whole.
        it->setSizeText(tr("未知"));
        it->setReceivedText(QString::number(received));
        return;
    }
    if (total < received) return;
    writeSlotProgress(*it, received, total);
    if (double(total) / 1024 / 1024 > Globals().MaxFileSizeMB) {
        qCInfo(lcTransfers).nospace().noquote()
            << "method two " << LoggableAddress(选择url(it->AddressList())) << ": over the size limit, "
            << total << " bytes announced";
        it->setState(Finished);
        it->setProgressWord(RowWord::TooLarge);
        LastFinishTime = Clock::seconds();
        unloadSlot(slot);
    }
}

void fFileDownload::Downloader1_DownloadComplete(int slot, qint64 received, qint64 total, const QString&)
{
    const std::optional<DownloadItem> it = slotItem_[size_t(slot)];
    if (slot == 0 || !it || !it->exists()) return;
    throttledInARow_ = 0;
    if (total > 0 && total >= received) writeSlotProgress(*it, received, total);
    const bool whole = it->ProgressText() == QStringLiteral("100%");
    if (!whole) {
        it->setState(Failed);
        showFailureReason(*it, FailureReasonCode(TransferFailure{FailureKind::CutShort, ItemHost(*it)}));
    }
    std::unique_ptr<PendingFile> body = Downloader1[size_t(slot)]->takeBody();
    unloadSlot(slot);
    LastFinishTime = Clock::seconds();
    // The row ends in a flow of the window's: its body is judged aside, and a stop or the window
    // closing meanwhile ends the judging with it (and the body goes).
    std::erase_if(endingRows_, [](const QPointer<Flow>& flow) { return !flow; });
    endingRows_.push_back(flows_.start(endSlotRow(*it, std::move(body), whole)));
}

Task<> fFileDownload::endSlotRow(DownloadItem item, std::unique_ptr<PendingFile> body, bool whole)
{
    // A body that is not whole goes; whatever is under the row's name stays as it was.
    if (whole) co_await endFetchedRow(item, std::move(body), item.Extension());
    body.reset();
    if (!item.exists()) co_return;
    showRowEnded(item);
    if (Check6->isChecked()) {
        if (IsWebPageExtension(item.Extension(), WebPageKinds::HtmHtml)) PlayWaveSound(101);
        if (item.state() == Failed) PlayWaveSound(103);
    }
    if (PicWebBK->autoLoginArmed() && IsWebPageExtension(item.Extension(), WebPageKinds::HtmHtml))
        PicWebBK->startLogin();
}

void fFileDownload::Downloader1_DownloadError(int slot)
{
    const std::optional<DownloadItem> it = slotItem_[size_t(slot)];
    if (slot == 0) return;
    if (it && it->exists()) {
        it->setState(Failed);
        if (const Downloader* downloader = Downloader1[size_t(slot)])
            showFailureReason(*it, FailureReasonCode(downloader->failure()));
        showRowEnded(*it);
    }
    unloadSlot(slot);
    LastFinishTime = Clock::seconds();
}

// The row waits again, and the run pauses as the publisher asked.
void fFileDownload::Downloader1_DownloadThrottled(int slot, const QString& retryAfter)
{
    const std::optional<DownloadItem> it = slotItem_[size_t(slot)];
    if (slot == 0) return;
    if (it) {
        it->setState(Waiting);
        it->clearProgress();
    }
    unloadSlot(slot);
    pauseForPublisher(retryAfter);
    LastFinishTime = Clock::seconds();
}

void fFileDownload::unloadSlot(int slot)
{
    if (Downloader* downloader = Downloader1[size_t(slot)]) {
        downloader->unload();
        Downloader1[size_t(slot)] = nullptr;
    }
    slotItem_[size_t(slot)].reset();
}

} // namespace Lunovex
