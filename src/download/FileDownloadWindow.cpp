// The download window: its controls, loading and closing, the list-wide queries and row clicks.

#include "download/fFileDownload.h"

#include "app/CaptionWithBox.h"
#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/ShellHelpers.h"
#include "app/WindowPlacement.h"
#include "download/FailureReason.h"
#include "download/LoginPanel.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "store/ListKeeper.h"
#include "util/PathNames.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"
#include "widgets/StatusPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace Lunovex {

namespace {

// Column widths of the design, in twips; the name and the folder share whatever width the others
// leave, three parts to two, so that the window's width is never left empty nor needs scrolling
// sideways. The progress column is widened to hold its longest word whole, in the interface's
// language.
constexpr int kColumnTwips[] = {4500, 1411, 1600, 1600, 1800, 3000};

} // namespace

fFileDownload::fFileDownload(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(FormName::FileDownload);
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    buildMenus();
    RegisterForm(this);
    Form_Load();
}

fFileDownload::~fFileDownload()
{
    // A window the program's end deletes without a close (often only hidden) keeps its last rows too.
    if (listKeeper_) listKeeper_->saveNow();
    // Method two's slots go while their rows are there to hear that what they made is gone.
    for (QPointer<Downloader>& slot : Downloader1)
        delete slot.data();
    UnregisterForm(this);
}

void fFileDownload::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    Label4 = Named(new QLabel(tr("下载列表："), central), "Label4");
    Label1 = Named(new QLabel(tr("%n条", nullptr, 0), central), "Label1");

    ListView3 = Named(new ReportList(central), "ListView3");
    ListView3->setToolTip(tr("双击鼠标：下载当前项或者打开文件"));
    const QStringList captions = {tr("名称"),     tr("类型"),   tr("文件大小"),
                                  tr("已下载数"), tr("百分比"), tr("保存路径")};
    for (int column = 0; column < captions.size(); ++column) {
        const bool right = column == ColumnSize || column == ColumnReceived || column == ColumnProgress;
        ListView3->addColumn(captions[column], kColumnTwips[column] / kTwipsPerPixel,
                             right ? Qt::AlignRight : Qt::AlignLeft);
    }
    // The harvested title, the article's address, the row's own place while it names a file fetched
    // before, whether it is to be fetched again, the words the size and progress columns say, and
    // why it failed (told in its tooltip), the earlier file a re-download replaces, the files its
    // transfer made and holds, the mark of the file put in place for it: carried by the row and not
    // shown.
    for (const QString& caption : {tr("标题"), tr("文章网址"), tr("原保存位置"), tr("重新获取"),
                                   tr("文件大小的状态"), tr("百分比的状态"), tr("失败原因"),
                                   tr("待替换的文件"), tr("下载中的临时文件"), tr("本程序保存的文件")})
        ListView3->setColumnHidden(ListView3->addColumn(caption, 0), true);
    ListView3->shareWidthAmong({ColumnName, ColumnFolder});
    ListView3->setFirstClaim(ColumnName); // the article's name is what a row is read by
    ListView3->setNoteColumn(ColumnFailureReason, FailureReasonWords);
    ListView3->setProgressColumn(ColumnProgress);
    QStringList progressTexts = {QStringLiteral("100%")};
    for (RowWord word : {RowWord::TooLarge, RowWord::CannotReplace, RowWord::FileMissing,
                         RowWord::FetchedBefore, RowWord::ExistsSkipped, RowWord::Incomplete})
        progressTexts << RowWordText(word);
    ListView3->widenColumnFor(ColumnProgress, progressTexts);
    // A row that brought a web page (a sign-in page, an error page) instead of its file keeps its
    // state and texts, but shows in the colour of a problem row, as a failed row does.
    ListView3->setAttentionRows([this](int row) { return isProblemRow(row); }, QColor(0xb0, 0x3a, 0x2e),
                                QColor(0xf0, 0xb4, 0xaa));
    ListView3->setIconList({QIcon(QStringLiteral(":/icons/state-waiting.png")),
                            QIcon(QStringLiteral(":/icons/state-downloading.png")),
                            QIcon(QStringLiteral(":/icons/state-finished.png")),
                            QIcon(QStringLiteral(":/icons/state-failed.png"))});
    ListView3->setIconSize(QSize(16, 16));

    auto* heading = new QHBoxLayout;
    heading->addWidget(Label4);
    heading->addWidget(Label1);
    heading->addStretch(1);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(6);
    layout->addLayout(heading);
    layout->addWidget(ListView3, 1);
    layout->addWidget(buildOptionPanel());

    // The login panel lies over the list when shown; it follows the list's place and size.
    PicWebBK = new LoginPanel(central);
    // The panel takes the list's place and size: the list is never smaller than the panel needs.
    ListView3->setMinimumSize(PicWebBK->minimumSizeHint());
    ListView3->installEventFilter(this);
    // Reference files dropped on the list are imported.
    ListView3->viewport()->setAcceptDrops(true);
    ListView3->viewport()->installEventFilter(this);
    connect(PicWebBK, &LoginPanel::statusText, this,
            [this](const QString& text) { StatusPanels[2]->setText(text); });

    // Status bar: a caption, the current action, the transfer's state report, the counts. The
    // counts are short and what a person watches during a run: they show whole first. The action (a
    // countdown, the file clicked) and the report (why a row failed) share what is left; the caption
    // yields first. A text cut to its panel's width is whole in its tooltip: the window keeps its size.
    auto* panel2 = new StatusPanel(this, QString(), Qt::ElideMiddle);
    panel2->onClick = [this] { StatusPanel2_Click(); };
    auto* counts = new StatusPanel(this);
    auto* caption = new StatusPanel(this, tr("Marlow & Vance 文献下载"));
    StatusPanels = {caption, panel2, new StatusPanel(this), counts};
    auto* bar = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(bar);
    auto* row = new StatusPanelRow(bar);
    const int ranks[] = {2, 1, 1, 0}, stretches[] = {1, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[size_t(i)]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        row->addPanel(static_cast<StatusPanel*>(StatusPanels[size_t(i)]), ranks[i], stretches[i]);
    }
    bar->addWidget(row, 1);
    libraryState_ = Named(new QLabel(bar), "LibraryState");
    libraryState_->hide();
    bar->addPermanentWidget(libraryState_);
    panel2->setCursor(Qt::PointingHandCursor);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(Timing::current().supervisionTick);
    Timer_Down = Named(new QTimer(this), "Timer_Down");
    Timer_Down->setInterval(Timing::current().schedulingTick);
    Inet1 = Named(new Inet(this), "Inet1");

    // Panel 4 counts the rows as they change (at most once a repaint), not only on the supervision
    // tick: a row fetched between two ticks is counted while it is being fetched.
    countsDue_ = Named(new QTimer(this), "countsDue");
    countsDue_->setSingleShot(true);
    countsDue_->setInterval(Timing::current().listRepaint);
    connect(countsDue_, &QTimer::timeout, this, &fFileDownload::UpdateStatusCounts);
    const auto countsChanged = [this] {
        if (!countsDue_->isActive()) countsDue_->start();
    };
    const QAbstractItemModel* rows = ListView3->model();
    connect(rows, &QAbstractItemModel::dataChanged, this, countsChanged);
    connect(rows, &QAbstractItemModel::rowsInserted, this, countsChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, countsChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, countsChanged);

    connect(Timer1, &QTimer::timeout, this, &fFileDownload::Timer1_Timer);
    connect(Timer_Down, &QTimer::timeout, this, &fFileDownload::Timer_Down_Timer);
    connect(Inet1, &Inet::StateChanged, this, &fFileDownload::Inet1_StateChanged);
    connect(ListView3, &ReportList::rowClicked, this, &fFileDownload::ListView3_ItemClick);
    connect(ListView3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &fFileDownload::showSelectedRowReason);
    connect(ListView3->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &fFileDownload::showSelectedRowReason);
    // A row's reason goes with its failed state (a row made to wait again): the panel follows.
    connect(ListView3->model(), &QAbstractItemModel::dataChanged, this,
            &fFileDownload::showSelectedRowReason);
    connect(ListView3, &ReportList::rowDoubleClicked, this, &fFileDownload::ListView3_DblClick);
    connect(ListView3, &ReportList::contextMenuRequestedAt, this,
            [this](int, const QPoint& pos) { ListView3_ContextMenu(pos); });
}

QWidget* fFileDownload::buildOptionPanel()
{
    auto* panel = Named(new QGroupBox(tr("下载设置"), this), "PicOptions");

    Label7 = Named(new QLabel(tr("下载方式：%1").arg(2), panel), "Label7");
    Command26 = Named(new QPushButton(tr("切换"), panel), "Command26");
    Command26->setToolTip(tr("更改下载方式"));
    Label2 = Named(new QLabel(tr("线程数："), panel), "Label2");
    Combo1 = Named(new QComboBox(panel), "Combo1");
    for (int i = 1; i <= 6; ++i)
        Combo1->addItem(QString::number(i));

    // The interval box sits inside its label, in the room its caption leaves between the words.
    auto* intervalLabel = new CaptionWithBox(tr("两个文件下载间隔：        秒"), panel);
    Label5 = Named(intervalLabel, "Label5");
    Combo2 = Named(new QComboBox(Label5), "Combo2");
    intervalLabel->setBox(Combo2, QStringLiteral("600"));

    Label8 = Named(new QLabel(tr("同名文件："), panel), "Label8");
    Option1 = Named(new QRadioButton(tr("跳过"), panel), "Option1");
    Option2 = Named(new QRadioButton(tr("覆盖"), panel), "Option2");
    Option3 = Named(new QRadioButton(tr("重命名"), panel), "Option3");

    Check3 = Named(new QCheckBox(tr("自动重新下载："), panel), "Check3");
    Combo4 = Named(new QComboBox(panel), "Combo4");
    Combo4->addItems({tr("出错项"), tr("文件类型为HTM和HTML项"), tr("出错项和文件类型为HTM和HTML项")});
    Check4 = Named(new QCheckBox(tr("当有待下载项时，自动启动下载"), panel), "Check4");
    Check5 = Named(new QCheckBox(tr("有5个以上下载出错或者网页文件，就停止下载"), panel), "Check5");
    Check6 = Named(new QCheckBox(tr("声音提示"), panel), "Check6");

    Shape1 = Named(new QLabel(panel), "Shape1");
    Shape1->setFixedSize(14, 14);
    Shape1->setStyleSheet(QStringLiteral("background: #2a9d5c; border-radius: 7px;"));
    Shape1->setToolTip(tr("正在下载"));
    Shape1->hide();
    Command1 = Named(new QPushButton(tr("网页登录"), panel), "Command1");
    Command4 = Named(new QPushButton(tr("开始下载"), panel), "Command4");
    Command31 = Named(new QPushButton(tr("停止下载"), panel), "Command31");
    Command4->setMinimumWidth(96);
    Command31->setMinimumWidth(96);

    // Four short rows, so that the window's controls show whole on a screen 800 pixels wide in
    // either language.
    auto* first = new QHBoxLayout;
    first->addWidget(Label7);
    first->addWidget(Command26);
    first->addSpacing(14);
    first->addWidget(Label2);
    first->addWidget(Combo1);
    first->addSpacing(14);
    first->addWidget(Label5);
    first->addStretch(1);

    auto* second = new QHBoxLayout;
    second->addWidget(Label8);
    second->addWidget(Option1);
    second->addWidget(Option2);
    second->addWidget(Option3);
    second->addSpacing(14);
    second->addWidget(Check6);
    second->addStretch(1);

    auto* third = new QHBoxLayout;
    third->addWidget(Check3);
    third->addWidget(Combo4);
    third->addSpacing(10);
    third->addWidget(Check4);
    third->addStretch(1);

    auto* fourth = new QHBoxLayout;
    fourth->addWidget(Check5);
    fourth->addStretch(1);
    fourth->addWidget(Command1);
    fourth->addSpacing(10);
    fourth->addWidget(Shape1);
    fourth->addWidget(Command4);
    fourth->addWidget(Command31);

    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(8, 4, 8, 6);
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addLayout(third);
    rows->addLayout(fourth);

    connect(Command26, &QPushButton::clicked, this, &fFileDownload::Command26_Click);
    connect(Command1, &QPushButton::clicked, this, &fFileDownload::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &fFileDownload::StartDownloads);
    connect(Command31, &QPushButton::clicked, this, &fFileDownload::StopDownloads);
    return panel;
}

void fFileDownload::Form_Load()
{
    setWindowTitle(Product::windowCaption(tr("文件下载")));
    Combo4->setCurrentIndex(0);
    FitComboDropWidth(Combo4);
    LastFinishTime = Clock::seconds();
    InitDownloadList();

    GlobalState& g = Globals();
    g.DownloadMethod = GetSettingInt(Setting::DownloadMethod());
    setDownloadMethod(g.DownloadMethod);
    if (g.DownloadMethod != 1)
        Combo1->setCurrentIndex(
            std::clamp(GetSettingInt(Setting::ThreadCountIndex()), 0, Combo1->count() - 1));

    g.DuplicateNamePolicy = GetSetting(Setting::DuplicateNamePolicy());
    policyButton(NamePolicyFromText(g.DuplicateNamePolicy))->setChecked(true);

    g.ProxyAddress = GetSetting(Setting::ProxyAddress());
    g.ProxyPort = GetSetting(Setting::ProxyPort());
    g.ProxyEnabled = GetSettingInt(Setting::ProxyEnabled());
    g.MaxFileSizeMB = StoredSizeLimitMB();
    g.SkipFetchedBefore = GetSettingInt(Setting::SkipFetchedBefore());
    g.NotifyDesktop = GetSettingInt(Setting::NotifyDesktop());
    g.ReadArticlePages = GetSettingInt(Setting::ReadArticlePages());

    for (int seconds = 0; seconds <= 600; ++seconds)
        Combo2->addItem(QString::number(seconds));
    Combo2->setCurrentIndex(0);

    PicWebBK->prepare();
    // After the login panel's browser has set itself up: its view, made while the window waits to be
    // shown, makes the window anew, and a maximised state given before would be lost on the screen.
    resize(1000, 660);
    RestoreWindowPlacement(this);
    keepList();
    openLibrary();

    Timer1->start();
}

void fFileDownload::InitDownloadList()
{
    ListView3->clear();
    PaintListStripes(ListView3, false, 17);
}

QRadioButton* fFileDownload::policyButton(NamePolicy policy) const
{
    switch (policy) {
    case NamePolicy::Skip:
        return Option1;
    case NamePolicy::Overwrite:
        return Option2;
    case NamePolicy::Rename:
        break;
    }
    return Option3;
}

NamePolicy fFileDownload::selectedPolicy() const
{
    for (NamePolicy policy : {NamePolicy::Skip, NamePolicy::Overwrite})
        if (policyButton(policy)->isChecked()) return policy;
    return NamePolicy::Rename;
}

int fFileDownload::slotCount() const
{
    return Combo1->currentText().toInt();
}

double fFileDownload::secondsSinceLastFinish() const
{
    return std::abs(Clock::seconds() - LastFinishTime);
}

bool fFileDownload::AddDownloadItem(const QString& addressList, const QString& baseName,
                                    const QString& extension, const QString& saveFolder,
                                    const QString& refererPage, const QString& title,
                                    const QString& articleAddress)
{
    if (addressList.isEmpty()) return false;
    const int row = ListView3->addRow(addressList, baseName, Waiting - 1);
    if (row < 0) return false;
    ListView3->setCell(row, ColumnType, extension);
    ListView3->setCell(row, ColumnFolder, saveFolder.isEmpty() ? Globals().SaveFolder : saveFolder);
    ListView3->setTag(row, refererPage);
    ListView3->setCell(row, ColumnTitle, title);
    ListView3->setCell(row, ColumnArticleAddress, articleAddress);
    return true;
}

bool fFileDownload::anyRowIn(ItemState state) const
{
    for (int row = 0; row < ListView3->count(); ++row)
        if (DownloadItem::stateAt(ListView3, row) == state) return true;
    return false;
}

int fFileDownload::统计未下载项数目() const
{
    int count = 0;
    for (int row = 0; row < ListView3->count(); ++row)
        if (ListView3->cell(row, ColumnSize).isEmpty() && ListView3->cell(row, ColumnReceived).isEmpty() &&
            ListView3->cell(row, ColumnProgress).isEmpty())
            ++count;
    return count;
}

bool fFileDownload::检测是否下载列表完毕() const
{
    for (int row = 0; row < ListView3->count(); ++row) {
        const ItemState state = DownloadItem::stateAt(ListView3, row);
        if (state != Finished && state != Failed) return false;
    }
    return true;
}

int fFileDownload::CountLoadedSlots() const
{
    // Instance 0 of the slot array is always there.
    int loaded = 1;
    for (size_t k = 1; k < Downloader1.size(); ++k)
        if (ControlExists(Downloader1[k])) ++loaded;
    return loaded;
}

int fFileDownload::CountProblemItems() const
{
    int problems = 0;
    for (int row = 0; row < ListView3->count(); ++row) {
        if (IsWebPageExtension(ListView3->cell(row, ColumnType), WebPageKinds::HtmHtml) ||
            DownloadItem::stateAt(ListView3, row) == Failed)
            ++problems;
    }
    return problems;
}

// A row that failed, or ended as a web page (htm, html, xml) where a PDF was expected.
bool fFileDownload::isProblemRow(int row) const
{
    const ItemState state = DownloadItem::stateAt(ListView3, row);
    return state == Failed || (state == Finished && IsWebPageExtension(ListView3->cell(row, ColumnType),
                                                                       WebPageKinds::HtmHtmlXml));
}

QString fFileDownload::countsText(int total, int downloading, int waiting, int finished, int failed)
{
    return tr("总数:%1 正在下载:%2 等待:%3 已完成:%4 失败:%5")
        .arg(total)
        .arg(downloading)
        .arg(waiting)
        .arg(finished)
        .arg(failed);
}

void fFileDownload::UpdateStatusCounts()
{
    std::array<int, 5> perState{};
    int wholeFiles = 0; // finished as the kind of file expected, not as a web page
    for (int row = 0; row < ListView3->count(); ++row) {
        const ItemState state = DownloadItem::stateAt(ListView3, row);
        if (state >= Waiting && state <= Failed) ++perState[size_t(state)];
        if (state == Finished && !isProblemRow(row)) ++wholeFiles;
    }
    StatusPanels[3]->setText(countsText(ListView3->count(), perState[Downloading], perState[Waiting],
                                        perState[Finished], perState[Failed]));
    // The run's progress at a glance, also in the task bar, for as long as it goes on.
    const QString caption = Product::windowCaption(tr("文件下载"));
    setWindowTitle(IsTransferActive() && ListView3->count() > 0
                       ? tr("已完成%1/%2 - ").arg(wholeFiles).arg(ListView3->count()) + caption
                       : caption);
}

void fFileDownload::ListView3_ItemClick(int row)
{
    const QString path = ItemFilePath(item(row));
    StatusPanels[1]->setText(IsFilePresent(path) ? path : QString());
    showSelectedRowReason();
}

void fFileDownload::showFailureReason(const DownloadItem& item, const QString& code)
{
    item.setFailureReason(code);
    // "百分比" says why in short, never a percentage that reads as a whole file.
    if (const RowWord word = FailureReasonWord(code); word != RowWord::None) item.setProgressWord(word);
    if (item.row() == ListView3->currentRow()) showSelectedRowReason();
}

// Status panel 3 also tells method one's transfer and the login page: a reason is taken away, when
// the row selected has none (another row, or this one waiting again), only while the panel shows it.
void fFileDownload::showSelectedRowReason()
{
    const int row = ListView3->currentRow();
    const QString reason = row >= 0 && ListView3->isSelected(row) ? item(row).FailureReason() : QString();
    if (!reason.isEmpty()) {
        StatusPanels[2]->setText(reason);
    } else if (!reasonShown_.isEmpty() && StatusPanels[2]->text() == reasonShown_) {
        StatusPanels[2]->clear();
    }
    reasonShown_ = reason;
}

void fFileDownload::showRowEnded(const DownloadItem& item)
{
    // A row that waits again (the publisher asked for a pause) has not ended: the pause's countdown
    // stays in sight.
    if (!item.exists() || (item.state() != Finished && item.state() != Failed)) return;
    // A row that failed, or brought a web page where its file was asked for, did not complete.
    const bool failed = isProblemRow(item.row());
    StatusPanels[1]->setText((failed ? tr("下载失败:") : tr("完成下载:")) + item.BaseName());
}

void fFileDownload::ListView3_DblClick()
{
    const int row = ListView3->currentRow();
    if (row < 0 || !ListView3->isSelected(row)) return;
    const DownloadItem it = item(row);
    const QString path = ItemFilePath(it);
    switch (it.state()) {
    case Finished:
        if (IsFilePresent(path))
            OpenFileWithShell(path, this);
        else
            MsgBox(this, tr("文件不存在！"), PromptIcon::Critical);
        break;
    case Failed:
        keepFileUntilReplaced(it, false);
        it.setState(Waiting);
        it.clearProgress();
        break;
    default:
        break;
    }
}

void fFileDownload::ListView3_ContextMenu(const QPoint& globalPos)
{
    // While a run is active the list may not be emptied; stopping is what is on offer.
    const bool running = DownloadBusy() || Timer_Down->isActive();
    for (QAction* action : menu下载->actions()) {
        const QString name = action->objectName();
        if (name == QStringLiteral("menu清除") || name == QStringLiteral("menu清空") ||
            name == QStringLiteral("menu全选专利列表"))
            action->setEnabled(!running);
    }
    menu停止下载->setEnabled(running || lookingUpTitles());
    emit listMenuRequested(globalPos);
    menu下载->popup(globalPos);
}

void fFileDownload::StatusPanel2_Click()
{
    const QString text = StatusPanels[1]->text();
    if (!text.isEmpty()) OpenUrl(text);
}

void fFileDownload::updateRowCountLabel()
{
    Label1->setText(tr("%n条", nullptr, ListView3->count()));
}

void fFileDownload::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) updateRowCountLabel();
    QMainWindow::changeEvent(event);
}

void fFileDownload::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PaintListStripes(ListView3, false, 17);
    if (PicWebBK->isVisible()) PicWebBK->showOver(ListView3);
}

// The list's own moves and resizes come after the window's, when its layout has placed it.
bool fFileDownload::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView3->viewport() && takeDroppedReferences(event)) return true;
    if (watched == ListView3 && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        PicWebBK->isVisible())
        PicWebBK->showOver(ListView3);
    return QMainWindow::eventFilter(watched, event);
}

void fFileDownload::Command1_Click()
{
    PicWebBK->showOver(ListView3);
    if (PicWebBK->autoLoginArmed() || PicWebBK->refreshing()) return;
    if (const std::optional<DownloadItem> selected = selectedItem())
        PicWebBK->browser()->navigate(选择url(selected->AddressList()));
}

bool fFileDownload::confirmClose()
{
    SaveSetting(Setting::DuplicateNamePolicy(), NamePolicyText(selectedPolicy()));
    SaveSetting(Setting::DownloadMethod(), Globals().DownloadMethod);

    // Titles still looked up are work the close would end, as a transfer is.
    const bool busy = IsTransferActive() || !检测是否下载列表完毕() || lookingUpTitles();
    return !busy ||
           AskQuestion(this, tr("正在下载文件或者下载没有完成，要强制关闭窗口吗？")) == PromptAnswer::Yes;
}

void fFileDownload::closeEvent(QCloseEvent* event)
{
    if (unloaded_) {
        event->accept();
        return;
    }
    // The question may be up when another close comes: that one waits for its answer.
    if (closeAsked_.isLocked()) {
        event->ignore();
        return;
    }
    bool confirmed = false;
    {
        const Guard::Lock asking(closeAsked_);
        confirmed = confirmClose();
    }
    if (!confirmed) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void fFileDownload::Form_Unload()
{
    unloaded_ = true;
    Timer1->stop();
    StopDownloads();
    // What runs ends here, before the list is kept: a transfer's row ends as a stop leaves it.
    flows_.stopAll();
    Inet1->Cancel();
    SaveWindowPlacement(this);
    SaveSetting(Setting::ThreadCountIndex(), Combo1->currentIndex());
    listKeeper_->saveNow();
    closeLibrary();
    UnregisterForm(this);
    ShowStartWindowUnlessLoaded(FormName::WebSearch);
}

} // namespace Lunovex
