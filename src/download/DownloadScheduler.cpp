// The download window's scheduler: start and stop, the scheduling tick that starts the next rows,
// the supervision tick that counts, ends the run and applies the automatic options, and the switch
// between the two download methods.

#include "download/fFileDownload.h"

#include "app/Globals.h"
#include "app/Sound.h"
#include "download/FailureReason.h"
#include "download/SaveNaming.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace Lunovex {

// Enabling a running timer leaves it running as it was: restarting it on every supervision tick
// would keep the scheduling tick from ever coming.
void fFileDownload::enable(QTimer* timer)
{
    if (!timer->isActive()) timer->start();
}

void fFileDownload::StartDownloads()
{
    enable(Timer_Down);
}

// The scheduling tick stops (a stop, the run's end, the stop after five failures): a countdown it
// showed has nothing left to count.
void fFileDownload::stopScheduling()
{
    Timer_Down->stop();
    clearCountdown();
}

void fFileDownload::StopDownloads()
{
    Check4->setChecked(false);
    Check3->setChecked(false);
    Inet1->Cancel();
    stopScheduling();
    stopRequested_ = true; // a method-one transfer ends after its current chunk
    for (int k = 1; k < int(Downloader1.size()); ++k)
        unloadSlot(k);
    // A row checking the file it brought ends as a stopped transfer does, without the file.
    if (methodOneEnding_) methodOneEnding_->stop();
    for (const QPointer<Flow>& ending : endingRows_)
        if (ending) ending->stop();
    endingRows_.clear();
    stopReadingArticlePages();
    stopLookingUpTitles(!unloaded_);
    for (int row = 0; row < ListView3->count(); ++row)
        if (DownloadItem::stateAt(ListView3, row) == Downloading) item(row).endAsStopped(false);
}

// Busy is what runs, not a flag kept by the ticks: after a switch of method, or a stop, nothing is
// left set by the method that is no longer in use.
bool fFileDownload::DownloadBusy() const
{
    return (methodOne_ && methodOne_->running()) || CountLoadedSlots() > 1;
}

void fFileDownload::Timer_Down_Timer()
{
    if (ListView3->count() == 0) {
        stopScheduling();
        return;
    }
    const double interval = Combo2->currentText().toDouble();
    if (const double since = secondsSinceLastFinish(); since <= interval) {
        showIntervalLeft(qint64(std::ceil(interval - since)));
        return;
    }
    showIntervalLeft(0);
    if (const double left = pausedUntil_ - Clock::seconds(); left > 0) {
        showPublisherPause(qint64(std::ceil(left)));
        return;
    }
    clearCountdown(); // the publisher's pause is over
    if (Globals().DownloadMethod == 1)
        scheduleMethodOne();
    else
        scheduleMethodTwo();
}

// The publisher asked to be asked less: the whole run waits as long as it said (or the chosen
// interval, at least a minute), longer each time it asks again in a row.
void fFileDownload::pauseForPublisher(const QString& retryAfter)
{
    ++throttledInARow_;
    const qint64 seconds =
        PublisherPauseSeconds(RetryAfterSeconds(retryAfter, QDateTime::currentDateTimeUtc()),
                              Combo2->currentText().toLongLong(), throttledInARow_);
    pausedUntil_ = Clock::seconds() + double(seconds);
    showPublisherPause(seconds);
}

void fFileDownload::showPublisherPause(qint64 secondsLeft)
{
    showCountdown(tr("服务器要求暂停下载，%1秒后继续").arg(secondsLeft));
}

// The wait of "两个文件下载间隔" counts down where the publisher's pause does, while a next file is
// there to wait for and a transfer could take it; 0 takes the count away once the wait is over.
void fFileDownload::showIntervalLeft(qint64 secondsLeft)
{
    const bool canStart =
        Globals().DownloadMethod == 1 ? !DownloadBusy() : CountLoadedSlots() - 1 < slotCount();
    if (secondsLeft > 0 && canStart && anyRowIn(Waiting))
        showCountdown(tr("%1秒后下载下一个文件").arg(secondsLeft));
    else
        clearCountdown();
}

// Status panel 2 also tells the transfers ("正在下载:…") and the file clicked last: a countdown is
// taken away only while the panel still shows it.
void fFileDownload::showCountdown(const QString& text)
{
    StatusPanels[1]->setText(text);
    countdownShown_ = text;
}

void fFileDownload::clearCountdown()
{
    if (!countdownShown_.isEmpty() && StatusPanels[1]->text() == countdownShown_) StatusPanels[1]->clear();
    countdownShown_.clear();
}

void fFileDownload::scheduleMethodOne()
{
    // One row at a time: after a switch from method two its slots end first; an article's page
    // being read is a transfer too.
    if (DownloadBusy() || pageFetch_.isLocked()) return;
    const NamePolicy policy = selectedPolicy();
    int chosen = -1;
    for (int row = 0; row < ListView3->count() && chosen < 0; ++row) {
        const DownloadItem it = item(row);
        if (it.state() != Waiting) continue;
        it.setBaseName(SafeFileName(it.BaseName()));
        it.setTargetFolder(WithTrailingSeparator(it.TargetFolder()));
        if (重命名保存路径(it, policy) && !skipFetchedBefore(it)) chosen = row;
    }
    if (chosen < 0) return;

    const DownloadItem it = item(chosen);
    it.setState(Downloading);
    scrollToStartedRow(chosen);
    it.clearProgress();
    Inet下载当前文件(it);
}

void fFileDownload::scheduleMethodTwo()
{
    const NamePolicy policy = selectedPolicy();
    for (int k = 1; k <= slotCount() && k < int(Downloader1.size()); ++k) {
        if (ControlExists(Downloader1[size_t(k)])) continue;
        int chosen = -1;
        for (int row = 0; row < ListView3->count() && chosen < 0; ++row) {
            const DownloadItem it = item(row);
            if (it.state() != Waiting) continue;
            it.setBaseName(SafeFileName(it.BaseName()));
            const QString folder = CreateWholeFolderPath(it.TargetFolder());
            if (folder.isEmpty()) {
                // Nothing may land anywhere but the row's own folder, and no box comes up from a tick.
                it.setState(Failed);
                it.setSizeWord(RowWord::DownloadFailed);
                TransferResult folderFailed;
                folderFailed.outcome = TransferOutcome::FolderFailed;
                showFailureReason(it, FailureReasonCode(folderFailed));
                continue;
            }
            it.setTargetFolder(folder + PathSeparator());
            if (重命名保存路径(it, policy) && !skipFetchedBefore(it)) chosen = row;
        }
        if (chosen < 0) continue;

        const DownloadItem it = item(chosen);
        it.setState(Downloading);
        scrollToStartedRow(chosen);
        // The earlier file a re-download replaces keeps its name; else the policy names the file.
        // Either way the body goes beside it, and what is there stays until a whole one replaces it.
        QString path = ItemFilePath(it);
        if (!ReplacesEarlierFile(it, path)) {
            QString name = it.BaseName();
            path = MakeNumberedSavePath(it.TargetFolder(), &name, it.Extension(), policy);
            it.setBaseName(name);
        }
        多线程下载(k, chosen, 选择url(it.AddressList()), path);
    }
}

void fFileDownload::scrollToStartedRow(int row)
{
    if (menu自动定位到下载项->isChecked()) ListView3->scrollTo(ListView3->model()->index(row, 0));
}

void fFileDownload::Timer1_Timer()
{
    RunEnd end = RunEnd::None;
    if (检测是否下载列表完毕()) {
        menu下载全部->setEnabled(true);
        if (Timer_Down->isActive()) {
            stopScheduling();
            end = RunEnd::Complete;
            if (Check6->isChecked()) PlayWaveSound(102);
        }
    } else {
        menu下载全部->setEnabled(!Timer_Down->isActive());
    }

    Shape1->setVisible(Timer_Down->isActive());

    // The busy flag needs no keeping: DownloadBusy() reads what runs.

    UpdateStatusCounts();

    if (Check4->isChecked() && 统计未下载项数目() >= 1) enable(Timer_Down);

    if (Check3->isChecked() && !Timer_Down->isActive()) autoRedownload();

    if (Check5->isChecked() && CountProblemItems() >= 5 && Timer_Down->isActive()) {
        stopScheduling();
        end = RunEnd::StoppedAfterProblems;
        if (Check6->isChecked()) PlayWaveSound(102);
    }

    // An automatic re-download that started the rows again goes on with the same run.
    tellDesktop(Timer_Down->isActive() ? RunEnd::None : end);
}

void fFileDownload::Command26_Click()
{
    setDownloadMethod(Globals().DownloadMethod == 2 ? 1 : 2);
}

void fFileDownload::setDownloadMethod(int method)
{
    Globals().DownloadMethod = method == 1 ? 1 : 2;
    Label7->setText(tr("下载方式：%1").arg(Globals().DownloadMethod));
    Combo1->setCurrentIndex(0); // the text "1"
    Combo1->setEnabled(Globals().DownloadMethod != 1);
}

} // namespace Lunovex
