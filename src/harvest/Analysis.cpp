// The analysis commands: they pick harvest entries and hand them, one after another, to the
// download list, with a stop button, a progress panel and an automatic mode.

#include "harvest/fWebSearch.h"

#include "app/Globals.h"
#include "flow/Wait.h"
#include "harvest/HarvestColumns.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace Lunovex {

QWidget* fWebSearch::buildAnalysisBar()
{
    auto* bar = new QWidget(this);
    Command2 = Named(new QPushButton(tr("分析下载"), bar), "Command2");
    Command5 = Named(new QPushButton(tr("停止"), bar), "Command5");
    Check3 = Named(new QCheckBox(tr("自动分析未分析项"), bar), "Check3");
    PicPanPrograss = Named(new QWidget(bar), "PicPanPrograss");
    Label11 = Named(new QLabel(tr("正在分析，请稍候..."), PicPanPrograss), "Label11");
    Label11->setStyleSheet(QStringLiteral("color: #1d3557; font-weight: bold;"));
    auto* panel = new QHBoxLayout(PicPanPrograss);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(Label11);
    PicPanPrograss->hide();

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Check3);
    layout->addWidget(PicPanPrograss);
    layout->addStretch(1);
    layout->addWidget(Command2);
    layout->addWidget(Command5);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(Timing::current().autoAnalysisTick);

    connect(Command2, &QPushButton::clicked, this, &fWebSearch::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, [this] { AnalysisStopped = true; });
    connect(Check3, &QCheckBox::clicked, this, &fWebSearch::Check3_Click);
    connect(Timer1, &QTimer::timeout, this, &fWebSearch::Timer1_Timer);
    return bar;
}

// The menu of the four commands, popped up by "分析下载"; hidden from the menu bar.
void fWebSearch::buildAnalysisMenu()
{
    menu加入 = AddNamedMenu(menuBar(), "menu加入", tr("加入"));
    const auto add = [this](const char* name, const QString& caption, void (fWebSearch::*command)()) {
        connect(AddMenuEntry(menu加入, name, caption), &QAction::triggered, this, command);
    };
    add("menu分析未分析项", tr("分析未分析项"), &fWebSearch::分析未分析项);
    add("menu加入分析失败项", tr("分析失败项"), &fWebSearch::分析失败项);
    add("menu选中加入", tr("分析选中项"), &fWebSearch::分析选中项);
    add("menu全部加入", tr("分析全部"), &fWebSearch::分析全部);
}

void fWebSearch::Command2_Click()
{
    if (ListView1->count() == 0)
        MsgBox(this, tr("列表没有数据哦！"), PromptIcon::Information);
    else if (ListView1->selectedRows().isEmpty())
        分析全部();
    else
        menu加入->popup(QCursor::pos()); // the command chosen there runs the analysis
}

bool fWebSearch::confirmSaveFolder()
{
    return Globals().ExtractSavePathFlag == 1 || askSaveFolder();
}

void fWebSearch::analyse(const std::function<bool(int row)>& chosen, bool automatic)
{
    // One run at a time: "分析下载" is off while one runs, and the automatic tick skips.
    if (analysis_ && analysis_->running()) return;
    AnalysisStopped = false;
    Command2->setEnabled(false);
    Label11->setText(tr("正在分析,请稍候..."));
    PicPanPrograss->show();
    PicPanPrograss->raise();
    // The folder is asked for only when an entry will be added: a row the download list holds already
    // keeps its own, and a folder chosen for it would go nowhere.
    bool anyNew = false;
    for (int row = 0; row < ListView1->count() && !anyNew; ++row)
        anyNew = chosen(row) && !downloadListHolds(row);
    const bool tick = automatic && Timer1->isActive();
    const bool go = ListView1->count() > 0 && (!anyNew || tick || confirmSaveFolder());
    analysis_ = flows_.start(handOver(go ? chosen : std::function<bool(int)>(), tick));
}

// Hands the chosen entries over one after another, letting the window serve its events between
// them: "停止" ends the run before its next entry. What the run came to is said in the status bar; a
// run that added nothing because the download list held every entry says which, unless the
// automatic mode ran it.
Task<> fWebSearch::handOver(std::function<bool(int row)> chosen, bool automaticTick)
{
    int added = 0, refused = 0;
    QStringList held; // the titles of the entries the download list held already
    bool stopped = false;
    if (chosen) {
        const int rows = ListView1->count();
        for (int row = 0; row < rows; ++row) {
            co_await breathe();
            if (AnalysisStopped) {
                stopped = true;
                break;
            }
            if (row >= ListView1->count() || !chosen(row)) continue;
            const QString title = ListView1->text(row);
            switch (加入下载列表(row)) {
            case HandOffResult::Added:
                ++added;
                break;
            case HandOffResult::HeldAlready:
                held << title;
                break;
            case HandOffResult::Refused:
                ++refused;
                break;
            }
        }
    }
    PicPanPrograss->hide();
    AnalysisStopped = true;
    Command2->setEnabled(true);
    if (chosen) {
        const QString ended = stopped ? tr("分析已停止") : tr("分析完成");
        showCommandOutcome(
            refused > 0
                ? tr("%1：加入下载列表%2项，下载列表中已有%3项，%4项无法加入（不是网址）")
                      .arg(ended)
                      .arg(added)
                      .arg(held.size())
                      .arg(refused)
                : tr("%1：加入下载列表%2项，下载列表中已有%3项").arg(ended).arg(added).arg(held.size()));
        if (added == 0 && !held.isEmpty() && !automaticTick)
            MsgBox(this, heldAlreadyText(held), PromptIcon::Information);
    }
    显示下载窗口();
}

// Which entries the download list held already, the first few by title.
QString fWebSearch::heldAlreadyText(const QStringList& titles) const
{
    constexpr int kTitlesShown = 10;
    QStringList lines = titles.mid(0, kTitlesShown);
    if (titles.size() > kTitlesShown) lines << tr("……等%n项", nullptr, int(titles.size()));
    return tr("下载列表中已有所选的%n项，没有加入新的项（它们保留原来的保存路径）：", nullptr,
              int(titles.size())) +
           QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void fWebSearch::分析未分析项()
{
    analyse([this](int row) { return HandOffStateAt(ListView1, row) == HandOffState::None; }, true);
}

void fWebSearch::分析失败项()
{
    analyse([this](int row) { return HandOffStateAt(ListView1, row) == HandOffState::Failed; }, false);
}

void fWebSearch::分析选中项()
{
    analyse([this](int row) { return ListView1->isSelected(row); }, false);
}

void fWebSearch::分析全部()
{
    analyse([](int) { return true; }, false);
}

void fWebSearch::Check3_Click()
{
    if (!Check3->isChecked()) {
        Timer1->stop();
        return;
    }
    if (confirmSaveFolder()) {
        Timer1->start();
    } else {
        Timer1->stop();
        Check3->setChecked(false);
    }
}

void fWebSearch::Timer1_Timer()
{
    // One run at a time: a tick during a run (its own or a command's) is skipped, also while a
    // stopped run is still winding down.
    if (!AnalysisStopped || (analysis_ && analysis_->running())) return;
    分析未分析项();
}

} // namespace Lunovex
