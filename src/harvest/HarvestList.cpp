// The search window's harvest list: the articles taken from result pages, waiting to be handed to
// the download list. Adding, sorting, the removal commands and the export of the titles.

#include "harvest/fWebSearch.h"

#include "app/CaptionWithBox.h"
#include "harvest/HarvestColumns.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "util/HeaderText.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace Lunovex {

// Builds the lower panel: the count label, the pause box and three commands above the list, then
// the list and the analysis bar. Columns are added in the order of HarvestColumn, because every
// cell is read and written by those enum values.
QWidget* fWebSearch::buildHarvestList()
{
    auto* panel = new QWidget(this);
    auto* heading = new QLabel(tr("待下载列表："), panel);
    Label1 = Named(new QLabel(QStringLiteral("0"), panel), "Label1");
    Command7 = Named(new QPushButton(tr("导出数据..."), panel), "Command7");
    Command9 = Named(new QPushButton(tr("加入本页到列表"), panel), "Command9");
    Command4 = Named(new QPushButton(tr("加入全部到列表"), panel), "Command4");
    Command4->setAutoFillBackground(true);
    auto* pauseCaption = Named(new CaptionWithBox(tr("限速延时：        秒"), panel), "Label2");
    Combo2 = Named(new QComboBox(pauseCaption), "Combo2");
    pauseCaption->setBox(Combo2, QStringLiteral("60"));

    ListView1 = Named(new ReportList(panel), "ListView1");
    // Addresses count as the same only when they are written the same: paths on the publisher's
    // server are case-sensitive, so two spellings may be two articles.
    ListView1->setKeysCaseInsensitive(false);
    ListView1->addColumn(tr("标题"), 420);
    ListView1->addColumn(tr("类型"), 50);
    ListView1->addColumn(tr("分析状态"), 80);
    // Run as soon as the status column exists, so it already fits the longest of the three state
    // texts before any entry has a status.
    widenStatusColumn();
    ListView1->addColumn(tr("保存路径"), 200);
    ListView1->addColumn(QStringLiteral("TYPE"), 50);
    // The two hidden columns come last, so their indices are HarvestArticleAddress (5) and
    // HarvestHandOff (6); inserting a column before them would shift both.
    ListView1->setColumnHidden(ListView1->addColumn(tr("文章网址"), 0), true);
    ListView1->setColumnHidden(ListView1->addColumn(QString(), 0), true); // HarvestHandOff
    ListView1->shareWidthAmong({HarvestTitle, HarvestSaveFolder});
    PaintListStripes(ListView1, false, 13);

    auto* top = new QHBoxLayout;
    top->addWidget(heading);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(pauseCaption);
    top->addWidget(Command9);
    top->addWidget(Command4);
    top->addWidget(Command7);
    auto* layout = new QVBoxLayout(panel);
    layout->addLayout(top);
    layout->addWidget(ListView1, 1);
    layout->addWidget(buildAnalysisBar());

    connect(ListView1, &ReportList::columnHeaderClicked, this, &fWebSearch::ListView1_ColumnClick);
    // The removal menu pops up at the clicked point whichever row was under it; its entries act on
    // the selection or on the whole list, not on that row.
    connect(ListView1, &ReportList::contextMenuRequestedAt, this,
            [this](int, const QPoint& at) { menu清除->popup(at); });
    connect(Command7, &QPushButton::clicked, this, &fWebSearch::Command7_Click);
    connect(Command9, &QPushButton::clicked, this, &fWebSearch::Command9_Click);
    connect(Command4, &QPushButton::clicked, this, &fWebSearch::Command4_Click);
    return panel;
}

// The status column holds each of its texts whole, in the interface's language.
void fWebSearch::widenStatusColumn()
{
    ListView1->widenColumnFor(HarvestStatus, {HandOffStatusText(HandOffState::Analysing),
                                              HandOffStatusText(HandOffState::Done),
                                              HandOffStatusText(HandOffState::Failed)});
}

void fWebSearch::buildRemovalMenu()
{
    menu清除 = AddNamedMenu(menuBar(), "menu清除", tr("清除(&C)"));
    const auto add = [this](const char* name, const QString& caption, auto handler) {
        onMenu(AddMenuEntry(menu清除, name, caption), handler);
    };
    add("menu清除选中项", tr("清除选中项"),
        [this] { removeEntriesWhere([this](int row) { return ListView1->isSelected(row); }); });
    // The successful entries are the ones handed over ("分析完成").
    add("menu清除分析成功项", tr("清除成功项"), [this] {
        removeEntriesWhere([this](int row) { return HandOffStateAt(ListView1, row) == HandOffState::Done; });
    });
    add("menu清除标题含指定字符项", tr("清除标题含指定字符项"), [this] { removeByTitle(true); });
    add("menu清除标题不含指定字符项", tr("清除标题不含指定字符项"), [this] { removeByTitle(false); });
    add("menu清空全部", tr("清空全部"), &fWebSearch::清空全部);
}

void fWebSearch::加入LV1(const QString& title, const QString& pdfAddress, const QString& sourcePage,
                         const QString& type, const QString& saveFolder, const QString& marker,
                         const QString& articleAddress)
{
    // The row key is the PDF address, compared case-sensitively. A negative row means the key is
    // already held, so nothing is written and entriesAdded_ is not counted: a page of 20 entries,
    // 5 of them held already, adds 15 to the run's total.
    const int row = ListView1->addRow(pdfAddress, title);
    if (row < 0) return; // the first entry for an address wins
    ++entriesAdded_;
    ListView1->setCell(row, HarvestType, type);
    // The source page is kept in the row's tag rather than a cell; the hand-off reads it back and
    // passes it on only when it is a web address.
    ListView1->setTag(row, sourcePage);
    ListView1->setCell(row, HarvestSaveFolder, saveFolder);
    ListView1->setCell(row, HarvestMarker, marker);
    ListView1->setCell(row, HarvestArticleAddress, articleAddress);
}

void fWebSearch::updateCountLabel()
{
    // Adding rows does not refresh this label; each caller that changes the list calls it
    // afterwards.
    Label1->setText(QString::number(ListView1->count()));
}

void fWebSearch::ListView1_ColumnClick(int column)
{
    if (isBusy()) {
        MsgBox(this, tr("正在工作，停止后方可排序！"), PromptIcon::Information);
        return;
    }
    // One order is shared by all columns and flips on every click, so clicking the title and then
    // the type sorts the type the opposite way from the title.
    sortOrder_ = sortOrder_ == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    ListView1->sortOnce(column, sortOrder_);
}

bool fWebSearch::refusedWhileAnalysing()
{
    // AnalysisStopped false means an analysis is running; the message is shown and true tells the
    // caller to stop.
    if (AnalysisStopped) return false;
    MsgBox(this, tr("正在分析，不能清除！"), PromptIcon::Critical);
    return true;
}

void fWebSearch::removeEntriesWhere(const std::function<bool(int row)>& drop)
{
    // The analysis check comes first, so the refusal message appears even when the list is empty.
    if (refusedWhileAnalysing() || ListView1->count() == 0) return;
    ListView1->beginBatch();
    ListView1->removeRowsWhere(drop);
    ListView1->endBatch();
    updateCountLabel();
}

void fWebSearch::removeByTitle(bool containing)
{
    // Checked here as well as in removeEntriesWhere, so the user is not asked for text that could
    // not be used.
    if (refusedWhileAnalysing()) return;
    const std::optional<QString> text = InputBox(this, tr("请输入指定字符："));
    // A cancelled or empty answer removes nothing; an empty text would be contained in every
    // title.
    if (!text || text->isEmpty()) return;
    removeEntriesWhere(
        [&](int row) { return ListView1->text(row).contains(*text, Qt::CaseInsensitive) == containing; });
}

void fWebSearch::清空全部()
{
    if (refusedWhileAnalysing()) return;
    if (AskQuestion(this, tr("您确定要清空辛辛苦苦搜索的列表数据吗？")) != PromptAnswer::Yes) return;
    ListView1->clear();
    updateCountLabel();
}

void fWebSearch::Command7_Click()
{
    // An empty list exports nothing and shows no dialog.
    if (ListView1->count() == 0) return;
    QString path = AskSaveFileName(this, QStringLiteral("harvestExport"), tr("导出数据"), QString(),
                                   QStringLiteral("*.txt (*.txt)"));
    if (path.isEmpty()) return;
    // Only a name without a suffix gets ".txt": "notes" becomes "notes.txt", while "notes.csv"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
    QByteArray text;
    for (int row = 0; row < ListView1->count(); ++row)
        text += ListView1->text(row).toLocal8Bit() + "\r\n";
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return; // the export ends without a message
    // The size is read back from the file on disk; 3072 bytes show as 3.00. The US English locale
    // keeps the decimal point a '.' in any interface language.
    const double kilobytes = double(QFileInfo(path).size()) / 1024;
    MsgBox(this,
           tr("保存文件完毕：%1KB")
               .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(kilobytes, 'f', 2)),
           PromptIcon::Information);
}

} // namespace Lunovex
