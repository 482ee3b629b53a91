// The desktop told of a run of downloads: while it goes on, its progress and the rows left on the
// program's icon (where the desktop's dock shows them); when it ends, or stops after the problem
// rows, a notice with the list's counts, whose action brings this window forward. No notice while
// this window (or a dialog of its own) is the active one, and nothing when the settings say not to.

#include "download/fFileDownload.h"

#include "app/Globals.h"
#include "platform/DesktopNotices.h"
#include "util/Product.h"
#include "widgets/ReportList.h"

#include <QApplication>
#include <QTimer>

namespace Lunovex {

void fFileDownload::tellDesktop(RunEnd end)
{
    const bool running = Timer_Down->isActive();
    if (Globals().NotifyDesktop != 1 || (!running && end == RunEnd::None)) {
        if (desktop_) desktop_->showProgress(std::nullopt, std::nullopt);
        return;
    }
    if (!desktop_) {
        desktop_ = new DesktopNotices(
            QStringLiteral("application://%1.desktop").arg(Product::desktopEntryId()), this);
        connect(desktop_, &DesktopNotices::activated, this, &fFileDownload::bringForward);
    }

    // The counts of the caption and the status bar: a row that ended as a web page failed.
    int finished = 0;
    int failed = 0;
    int left = 0;
    const int total = ListView3->count();
    for (int row = 0; row < total; ++row) {
        const ItemState state = DownloadItem::stateAt(ListView3, row);
        if (isProblemRow(row))
            ++failed;
        else if (state == Finished)
            ++finished;
        else
            ++left;
    }
    if (running) {
        desktop_->showProgress(total > 0 ? double(total - left) / total : 0.0, left);
        return;
    }
    desktop_->showProgress(std::nullopt, std::nullopt);
    // In front: this window, or a dialog of its own, is the active window.
    for (const QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget())
        if (active == this) return;

    DesktopNotices::Notice notice;
    notice.appName = Product::displayTitle();
    notice.icon = QStringLiteral("lunovex");
    notice.desktopEntry = Product::desktopEntryId();
    notice.actionLabel = tr("显示下载窗口");
    if (end == RunEnd::Complete) {
        notice.category = QStringLiteral("transfer.complete");
        notice.summary = tr("下载结束");
        notice.body = tr("已完成：%1，失败：%2").arg(finished).arg(failed);
    } else {
        notice.category = QStringLiteral("transfer.error");
        notice.summary = tr("下载已停止");
        notice.body = tr("有5个以上下载出错或者网页文件。已完成：%1，失败：%2，等待：%3")
                          .arg(finished)
                          .arg(failed)
                          .arg(left);
    }
    desktop_->notify(notice);
}

void fFileDownload::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace Lunovex
