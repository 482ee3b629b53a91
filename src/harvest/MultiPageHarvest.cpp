// Taking every result page into the harvest list: extract the page shown, follow its next-page link,
// wait for the new page and the chosen pause, and so on until there is no next page or the user
// stops the run. All waits serve the event loop, so the stop button and the browser keep working.

#include "harvest/fWebSearch.h"

#include "app/Globals.h"
#include "harvest/ResultExtraction.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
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
    // The button stops a run that goes on, also one that is still unwinding from a stop.
    if (harvesting_.isLocked()) {
        HarvestStopped = true; // the running loop winds down at its next look
        return;
    }
    const Guard::Lock running(harvesting_);
    // A close accepted while a stopped run unwinds waits for it.
    const DeferredClose::Scope waiting(deferredClose_);
    Command4->setText(tr("停止加入全部"));
    setButtonColour(Command4, QColor(255, 0, 0));
    PicPanWeb->setEnabled(false);
    HarvestStopped = false;
    runSaveFolder_ = extractionSaveFolder();
    const int addedBefore = entriesAdded_;
    harvestPage_ = 1;

    do {
        EventPump::serve();
        if (!下一页()) break;
        EventPump::serve();
    } while (!HarvestStopped);

    AddCurrentPage(runSaveFolder_);
    showHarvestProgress(tr("已读取%1页，共加入%2项").arg(harvestPage_).arg(entriesAdded_ - addedBefore));
    setButtonColour(Command4, palette().color(QPalette::Window));
    Command4->setText(tr("加入全部到列表"));
    HarvestStopped = true;
    PicPanWeb->setEnabled(true);
    AutoSizeListColumns(ListView1, kFitContentsAndHeader);
    widenStatusColumn(); // the entries are not handed over yet: their status comes later
}

bool fWebSearch::下一页()
{
    // One snapshot serves the extraction; the pager is read on the live page, where it is clicked.
    showHarvestProgress(tr("正在读取第%1页").arg(harvestPage_));
    const std::unique_ptr<Dom> page = WebBrowser1->snapshot();
    addEntriesOf(page.get(), runSaveFolder_);
    updateCountLabel();
    if (!page) return false;

    const Timing& timing = Timing::current();
    const QString clickedOn = WebBrowser1->locationUrl();
    const int addedBefore = entriesAdded_;
    PageLoading = true;
    if (!WebBrowser1->runScript(NextPageLinkScript(NextPageAction::Click)).toBool()) {
        PageLoading = false;
        return false;
    }
    EventPump::waitUntil([this] { return HarvestStopped; }, timing.pageSettle);
    if (HarvestStopped) return false;
    // A page that never finishes loading is taken as it stands after the limit.
    EventPump::waitUntil([this] { return HarvestStopped || (!WebBrowser1->busy() && !PageLoading); },
                         timing.pageLoad, WebBrowser1, &Browser::documentComplete);
    if (HarvestStopped) return false;
    ++harvestPage_;
    限速延时_提取信息();
    showHarvestProgress(tr("正在读取第%1页").arg(harvestPage_));
    AddCurrentPage(runSaveFolder_);
    // A next link that leads nowhere (or back to its own page) would be followed for ever: when the
    // browser still shows the page it was clicked on and nothing new came in, the run ends here.
    return WebBrowser1->locationUrl() != clickedOn || entriesAdded_ != addedBefore;
}

void fWebSearch::showHarvestProgress(const QString& text)
{
    if (StatusPanels[1]->text() != text) StatusPanels[1]->setText(text);
}

void fWebSearch::限速延时_提取信息()
{
    const double start = Clock::seconds();
    const double unit = double(Timing::current().pauseSecond.count()) / 1000.0;
    // The pause is read on every pass, so a change during the wait counts at once; the seconds left
    // show in the status bar.
    const auto over = [&] {
        const double left = Combo2->currentText().toInt() * unit - (Clock::seconds() - start);
        if (left > 0 && !HarvestStopped)
            showHarvestProgress(tr("%1秒后读取下一页").arg(qint64(std::ceil(left / unit))));
        return HarvestStopped || left <= 0;
    };
    EventPump::serve();
    if (over()) return;
    EventPump::waitUntil(over, milliseconds::max(), Combo2, &QComboBox::currentIndexChanged);
}

} // namespace Lunovex
