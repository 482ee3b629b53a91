// Taking every result page into the harvest list: extract the page shown, follow its next-page link,
// wait for the new page and the chosen pause, and so on until there is no next page or the user
// stops the run. The run is a flow of the window's: between its steps the stop button and the
// browser keep working.

#include "harvest/fWebSearch.h"

#include "app/Globals.h"
#include "flow/Wait.h"
#include "publisher/ResultExtraction.h"
#include "platform/Clock.h"
#include "web/Browser.h"
#include "web/Dom.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace Lunovex {

namespace {

void setButtonColour(QPushButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
}

} // namespace

void fWebSearch::Command4_Click()
{
    // The button stops a run that goes on, also one that is still winding down from a stop.
    if (harvest_ && harvest_->running()) {
        HarvestStopped = true; // the run ends at its next look
        return;
    }
    Command4->setText(tr("停止加入全部"));
    setButtonColour(Command4, QColor(255, 0, 0));
    PicPanWeb->setEnabled(false);
    HarvestStopped = false;
    harvest_ = flows_.start(addAllPages(extractionSaveFolder()));
}

Task<> fWebSearch::addAllPages(QString saveFolder)
{
    runSaveFolder_ = saveFolder;
    const int addedBefore = entriesAdded_;
    harvestPage_ = 1;

    do {
        if (!co_await 下一页()) break;
    } while (!HarvestStopped);

    co_await AddCurrentPage(runSaveFolder_);
    showCommandOutcome(tr("已读取%1页，共加入%2项").arg(harvestPage_).arg(entriesAdded_ - addedBefore));
    setButtonColour(Command4, palette().color(QPalette::Window));
    Command4->setText(tr("加入全部到列表"));
    HarvestStopped = true;
    PicPanWeb->setEnabled(true);
    AutoSizeListColumns(ListView1, kFitContentsAndHeader);
    widenStatusColumn(); // the entries are not handed over yet: their status comes later
}

Task<bool> fWebSearch::下一页()
{
    // One snapshot serves the extraction; the pager is read on the live page, where it is clicked.
    showHarvestProgress(tr("正在读取第%1页").arg(harvestPage_));
    const std::shared_ptr<const Dom> page = co_await WebBrowser1->snapshot();
    co_await addEntriesOf(page, runSaveFolder_);
    updateCountLabel();
    if (!page) co_return false;

    const Timing& timing = Timing::current();
    const QString clickedOn = WebBrowser1->locationUrl();
    const int addedBefore = entriesAdded_;
    PageLoading = true;
    if (!(co_await WebBrowser1->runScript(NextPageLinkScript(NextPageAction::Click))).toBool()) {
        PageLoading = false;
        co_return false;
    }
    co_await Until([this] { return HarvestStopped; }, timing.pageSettle);
    if (HarvestStopped) co_return false;
    // A page that never finishes loading is taken as it stands after the limit.
    co_await Until([this] { return HarvestStopped || (!WebBrowser1->busy() && !PageLoading); },
                   timing.pageLoad)
        .wakeOn(WebBrowser1, &Browser::documentComplete);
    if (HarvestStopped) co_return false;
    ++harvestPage_;
    co_await 限速延时_提取信息();
    showHarvestProgress(tr("正在读取第%1页").arg(harvestPage_));
    co_await AddCurrentPage(runSaveFolder_);
    // A next link that leads nowhere (or back to its own page) would be followed for ever: when the
    // browser still shows the page it was clicked on and nothing new came in, the run ends here.
    co_return WebBrowser1->locationUrl() != clickedOn || entriesAdded_ != addedBefore;
}

void fWebSearch::showHarvestProgress(const QString& text)
{
    if (StatusPanels[1]->text() != text) StatusPanels[1]->setText(text);
}

Task<> fWebSearch::限速延时_提取信息()
{
    const double start = Clock::seconds();
    const double unit = double(Timing::current().pauseSecond.count()) / 1000.0;
    // The pause is read on every look, so a change during the wait counts at once; the seconds left
    // show in the status bar.
    const auto over = [this, start, unit] {
        const double left = Combo2->currentText().toInt() * unit - (Clock::seconds() - start);
        if (left > 0 && !HarvestStopped)
            showHarvestProgress(tr("%1秒后读取下一页").arg(qint64(std::ceil(left / unit))));
        return HarvestStopped || left <= 0;
    };
    if (over()) co_return;
    co_await Until(over).wakeOn(Combo2, &QComboBox::currentIndexChanged);
}

} // namespace Lunovex
