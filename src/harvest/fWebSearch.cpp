// The search window itself: its controls, loading and closing, the browser's navigation and the
// history of visited addresses, and the menus that open the other windows.

#include "harvest/fWebSearch.h"

#include "app/EmulationLevel.h"
#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/ShellHelpers.h"
#include "app/WindowPlacement.h"
#include "app/fOption.h"
#include "app/frmAbout.h"
#include "download/fFileDownload.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "store/ListKeeper.h"
#include "tools/fIEcache.h"
#include "util/HeaderText.h"
#include "util/Product.h"
#include "web/Browser.h"
#include "widgets/ControlHelpers.h"
#include "widgets/StatusPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStringConverter>
#include <QVBoxLayout>

#include <utility>

namespace Lunovex {

namespace {

// Script prompts are silenced except on https pages.
bool isHttps(const QString& address)
{
    return address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The empty page, and a page's source shown by the right-click menu: no places to come back to.
bool isNoPlace(const QString& address)
{
    return address.toLower() == QLatin1String("about:blank") ||
           address.startsWith(QLatin1String("view-source:"), Qt::CaseInsensitive);
}

} // namespace

fWebSearch::fWebSearch(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(FormName::WebSearch);
    // The search window is the one that hands articles over: it knows how the download window is made.
    RegisterFormFactory(FormName::FileDownload, [] { return new fFileDownload; });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Product::windowCaption(tr("Marlow & Vance 马洛-万斯数据检索分析")));
    setWindowIcon(QApplication::windowIcon());
    resize(1100, 800);

    WebBrowser1 = Named(new Browser(this), "WebBrowser1");
    PicBar = Named(new QSplitter(Qt::Vertical, this), "PicBar");
    PicBar->setChildrenCollapsible(false);
    PicPanWeb = Named(new QWidget(PicBar), "PicPanWeb");
    auto* webLayout = new QVBoxLayout(PicPanWeb);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    webLayout->addWidget(buildBrowserBar());
    webLayout->addWidget(WebBrowser1, 1);
    PicPanList = Named(buildHarvestList(), "PicPanList");
    PicBar->addWidget(PicPanWeb);
    PicBar->addWidget(PicPanList);
    PicBar->setStretchFactor(0, 3);
    PicBar->setStretchFactor(1, 2);
    PicBar->setSizes({480, 320});
    setCentralWidget(PicBar);
    buildStatusBar();

    // The menu bar, in its order; "加入" is only ever a pop-up.
    buildAnalysisMenu();
    buildBrowseMenu();
    buildRemovalMenu();
    buildToolsMenu();
    buildHelpMenu();
    menu加入->menuAction()->setVisible(false);
    // 9000 × 5000 twips, or what the controls need in the language in use.
    setMinimumSize(QSize(600, 333).expandedTo(minimumSizeHint()));
    connectBrowserEvents();
    RegisterForm(this);

    Globals().ExtractSavePathFlag = GetSettingInt(Setting::ExtractSavePathFlag());
    Combo1->clear();
    for (int seconds = 0; seconds <= 60; ++seconds)
        Combo2->addItem(QString::number(seconds));
    Combo2->setCurrentIndex(10);
    Combo2->setCurrentIndex(std::clamp(GetSettingInt(Setting::SearchPauseIndex()), 0, 60));
    Check2->setChecked(false);
    WebBrowser1->navigate(QStringLiteral("about:blank"));
    // After the browser has set itself up: its view, made while the window waits to be shown, makes
    // the window anew, and a maximised state given before would be lost on the screen.
    RestoreWindowPlacement(this, FirstPlacement::Centred);
    HarvestStopped = true;
    AnalysisStopped = true;

    // The page last shown comes back; the first time, the publisher's home page.
    const QString last = TrimSpaces(GetSetting(Setting::SearchPageUrl()));
    if (!last.isEmpty()) {
        Check2->setChecked(!isHttps(last));
        WebBrowser1->navigate(last);
    } else {
        打开首页();
    }
    StatusPanels[2]->setText(EmulationLevelDisplayName(Globals().EmulationLevelName));
    keepList();
}

QWidget* fWebSearch::buildBrowserBar()
{
    auto* bar = new QWidget(this);
    auto* label = new QLabel(tr("访问历史："), bar);
    Combo1 = Named(new QComboBox(bar), "Combo1");
    Combo1->setEditable(true);
    Combo1->setToolTip(tr("点击网址，打开历史网页"));
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo1->setMinimumContentsLength(20);
    Command3 = Named(new QPushButton(tr("打开"), bar), "Command3");
    Command1 = Named(new QPushButton(tr("清空"), bar), "Command1");
    Check2 = Named(new QCheckBox(tr("禁止浏览器弹出脚本提示"), bar), "Check2");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(label);
    layout->addWidget(Combo1, 1);
    layout->addWidget(Command3);
    layout->addWidget(Command1);
    layout->addWidget(Check2);
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) { WebBrowser1->setSilent(on); });
    connect(Command3, &QPushButton::clicked, this, &fWebSearch::Command3_Click);
    // Picking an entry of the history opens it, as the tooltip says.
    connect(Combo1, &QComboBox::activated, this, &fWebSearch::Command3_Click);
    connect(Command1, &QPushButton::clicked, Combo1, &QComboBox::clear);
    return bar;
}

void fWebSearch::buildStatusBar()
{
    auto* bar = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(bar);
    // Long texts (an address under the mouse) are cut to the panels' width: the window keeps its size.
    // The browser's text has its room first; the emulation level and then the caption yield theirs.
    auto* row = new StatusPanelRow(bar);
    StatusPanels[0] = new StatusPanel(bar, tr("Marlow & Vance 数据检索"));
    StatusPanels[1] = new StatusPanel(bar, QString(), Qt::ElideMiddle);
    StatusPanels[2] = new StatusPanel(bar);
    const int ranks[] = {2, 0, 1}, stretches[] = {1, 4, 1};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        row->addPanel(static_cast<StatusPanel*>(StatusPanels[i]), ranks[i], stretches[i]);
    }
    bar->addWidget(row, 1);
}

void fWebSearch::buildBrowseMenu()
{
    QMenu* browse = AddNamedMenu(menuBar(), "menu浏览", tr("浏览(&B)"));
    onMenu(AddMenuEntry(browse, "menu打开首页", tr("打开Marlow && Vance查询首页")), &fWebSearch::打开首页);
    onMenu(AddMenuEntry(browse, "menu打开指定网址", tr("打开指定网址...")), &fWebSearch::打开指定网址);
    onMenu(AddMenuEntry(browse, "menu打开本地网页文件", tr("打开本地网页文件")),
           &fWebSearch::打开本地网页文件);
    browse->addSeparator();
    onMenu(AddMenuEntry(browse, "menu后退", tr("后退")), [this] { WebBrowser1->goBack(); });
    onMenu(AddMenuEntry(browse, "menu前进", tr("前进")), [this] { WebBrowser1->goForward(); });
    browse->addSeparator();
    onMenu(AddMenuEntry(browse, "menu关闭本窗口", tr("关闭本窗口")), &QWidget::close);
}

void fWebSearch::buildToolsMenu()
{
    QMenu* tools = AddNamedMenu(menuBar(), "menu工具", tr("工具(&T)"));
    onMenu(AddMenuEntry(tools, "menu设置", tr("设置")), [this] { ShowSettingsDialog(this); });
    onMenu(AddMenuEntry(tools, "menu设置下载保存路径", tr("设置下载保存路径")), &fWebSearch::askSaveFolder);
    onMenu(AddMenuEntry(tools, "menu打开下载窗口", tr("打开下载窗口")),
           [] { ShowForm(FormName::FileDownload); });
    onMenu(AddMenuEntry(tools, "menu文献库", tr("已下载文献库...")), [] { ShowForm(FormName::Library); });
    tools->addSeparator();
    onMenu(AddMenuEntry(tools, "menu查看IE浏览器缓存", tr("查看IE浏览器缓存")),
           [this] { ShowCacheViewer(this); });
    onMenu(AddMenuEntry(tools, "menu清空IE浏览器缓存", tr("清空IE浏览器缓存")),
           [this] { flows_.start(ClearBrowserCache(this)); });
    onMenu(AddMenuEntry(tools, "menu网页源码另存为", tr("网页源码另存为")), &fWebSearch::网页源码另存为);
    onMenu(AddMenuEntry(tools, "menu显示当前网址", tr("显示当前网址")), &fWebSearch::显示当前网址);
}

void fWebSearch::buildHelpMenu()
{
    QMenu* help = AddNamedMenu(menuBar(), "menu帮助", tr("帮助(&H)"));
    onMenu(AddMenuEntry(help, "menu关于", tr("关于(&A)")), [this] { ShowAboutBox(this); });
    help->addSeparator();
    const auto page = [this](QMenu* menu, const char* name, const QString& caption, const QString& address,
                             bool newWindow) {
        onMenu(AddMenuEntry(menu, name, caption), [address, newWindow] { OpenUrl(address, newWindow); });
    };
    page(help, "menu最新版本", tr("最新版本"), Product::productPage(), false);
    onMenu(AddMenuEntry(help, "menu使用方法", tr("使用方法")), &fWebSearch::使用方法);
    page(help, "menu售后服务", tr("售后服务"), Product::makerPage(QStringLiteral("support/")), true);
    QMenu* sites = AddNamedMenu(help, "menu作者网站", tr("作者网站"));
    page(sites, "menu辰星软件", tr("辰星软件"), Product::makerHomePage(), true);
    page(sites, "menu墨舟软件", tr("墨舟软件"), Product::sisterSitePage(), true);
    page(help, "menu软件定制", tr("软件定制"), Product::makerPage(QStringLiteral("custom/")), true);
}

void fWebSearch::showCommandOutcome(const QString& text)
{
    commandOutcome_ = text;
    StatusPanels[1]->setText(text);
}

void fWebSearch::connectBrowserEvents()
{
    // During a multi-page run the panel tells the run's progress; the browser's own texts (an address
    // under the mouse, "loading…") would overwrite it between the run's steps, so they wait for the run
    // to end.
    connect(WebBrowser1, &Browser::statusTextChanged, this, [this](const QString& text) {
        if (!(harvest_ && harvest_->running()))
            StatusPanels[1]->setText(text.isEmpty() ? commandOutcome_ : text);
    });
    // What a command came to is said of the page it was given ("本页加入12项"): another page takes
    // it away.
    connect(WebBrowser1, &QWebEngineView::urlChanged, this, [this] {
        const QString said = std::exchange(commandOutcome_, QString());
        if (!said.isEmpty() && !(harvest_ && harvest_->running()) && StatusPanels[1]->text() == said)
            StatusPanels[1]->clear();
    });
    connect(WebBrowser1, &QWebEngineView::titleChanged, this, [this] { 记录url(QString()); });
    connect(WebBrowser1, &Browser::beforeNavigate, this, &fWebSearch::WebBrowser1_BeforeNavigate);
    connect(WebBrowser1, &Browser::newWindowRequested, this, &fWebSearch::WebBrowser1_NewWindow);
    connect(WebBrowser1, &Browser::documentComplete, this, &fWebSearch::WebBrowser1_DocumentComplete);
}

void fWebSearch::WebBrowser1_BeforeNavigate(const QUrl& url)
{
    const QString address = url.toString();
    statusBar()->setVisible(!Product::isMakerSiteAddress(address));
    记录url(address);
}

// The browser opens the new window's page itself; the window records where it went.
void fWebSearch::WebBrowser1_NewWindow(const QUrl& url)
{
    记录url(url.toString());
}

void fWebSearch::WebBrowser1_DocumentComplete()
{
    PageLoading = false;
    pageShown_ = true;
    记录url(QString());
}

void fWebSearch::记录url(const QString& address)
{
    const QString url = address.isEmpty() ? TrimSpaces(WebBrowser1->locationUrl()) : address;
    if (url.isEmpty() || isNoPlace(url)) return;
    if (查找Combo1(url) || Product::isMakerSiteAddress(url)) return;
    const QString typed = Combo1->currentText();
    Combo1->addItem(url);
    FitComboDropWidth(Combo1);
    Combo1->setEditText(typed);
}

bool fWebSearch::查找Combo1(const QString& address) const
{
    const QString wanted = address.toLower();
    for (int i = 0; i < Combo1->count(); ++i)
        if (Combo1->itemText(i).toLower() == wanted) return true;
    return false;
}

void fWebSearch::Command3_Click()
{
    const QString address = TrimSpaces(Combo1->currentText());
    if (!address.isEmpty()) WebBrowser1->navigate(address);
}

void fWebSearch::打开首页()
{
    Check2->setChecked(true);
    WebBrowser1->navigate(Product::publisherHomePage());
}

void fWebSearch::打开指定网址()
{
    const std::optional<QString> answer = Prompts::current().input(
        this, tr("请输入需要打开的网址："), tr("请输入..."), GetSetting(Setting::SearchOtherUrl()));
    const QString address = TrimSpaces(answer.value_or(QString()));
    Check2->setChecked(!isHttps(address));
    if (address.isEmpty()) return;
    SaveSetting(Setting::SearchOtherUrl(), address);
    WebBrowser1->navigate(address);
}

void fWebSearch::打开本地网页文件()
{
    const QString path = AskOpenFileName(this, QStringLiteral("openPage"), tr("打开本地网页文件"),
                                         QStringLiteral("*.htm;*.html (*.htm *.html)"));
    if (!path.isEmpty()) WebBrowser1->load(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void fWebSearch::网页源码另存为()
{
    // A save dialog: the source goes to a new file as readily as over an old one.
    QString path = AskSaveFileName(this, QStringLiteral("pageSource"), tr("网页源码另存为"), QString(),
                                   QStringLiteral("*.htm (*.htm)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".htm");
    if (!pageShown_) return;
    flows_.start(savePageSource(path));
}

Task<> fWebSearch::savePageSource(QString path)
{
    const QString source = co_await WebBrowser1->pageSource();
    if (source.isEmpty()) co_return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) co_return;
    file.write(QStringEncoder(QStringConverter::System).encode(source));
    if (!file.commit()) co_return;
    MsgBox(this, tr("已经保存！"), PromptIcon::Information);
}

void fWebSearch::显示当前网址()
{
    MsgBox(this, pageShown_ ? WebBrowser1->locationUrl() : QString(), PromptIcon::None);
}

void fWebSearch::使用方法()
{
    static const char* const lines[] = {
        QT_TR_NOOP("1、点击菜单“浏览” => “打开Marlow && Vance查询首页”；"),
        QT_TR_NOOP("2、输入关键词检索，出现检索结果界面；"),
        QT_TR_NOOP("3、点击按钮“加入本页到列表”或者“加入全部到列表”；"),
        QT_TR_NOOP("4、点击按钮“分析下载”，弹出菜单，点击任意菜单，如“分析全部”，弹出下载窗口；"),
        QT_TR_NOOP("5、下载方式有1，2两种，自行看情况选择，点击“开始下载”按钮，就可以下载回全部pdf文件。"),
        QT_TR_NOOP("6、你也可以通过第三方网站进入Marlow && Vance查询首页，点击菜单“浏览”=>“打开指定网址...”，"
                   "然后输入第三方网站的网址。"),
        QT_TR_NOOP("7、网页里面的文章后面，必须有“Open "
                   "URL”图标，方可下载，否则就代表你的网站账号，没有下载pdf全文的权限。"),
        QT_TR_NOOP("8、测试账号网站账号， 请在IE浏览器登陆， 然后手动下载看看行不行，如果不能下载  "
                   "当然在软件里面也无法下载。"),
    };
    QString text;
    for (const char* line : lines)
        text += tr(line) + QStringLiteral("\r\n");
    Prompts::current().message(this, text, PromptIcon::Information, PromptButtons::Ok, tr("软件使用方法"));
}

fWebSearch::~fWebSearch()
{
    // A window the program's end deletes without a close keeps its last rows too.
    if (listKeeper_) listKeeper_->saveNow();
    UnregisterForm(this);
}

void fWebSearch::closeEvent(QCloseEvent* event)
{
    if (isBusy()) {
        MsgBox(this, tr("正在工作，停止以后才能关闭！"), PromptIcon::Critical);
        event->ignore();
        return;
    }
    event->accept();
    SaveSetting(Setting::SearchPauseIndex(), Combo2->currentIndex());
    SaveWindowPlacement(this);
    listKeeper_->saveNow();
    UnregisterForm(this);
    ShowStartWindowUnlessLoaded(FormName::FileDownload);
    const QString shown = WebBrowser1->locationUrl();
    if (pageShown_ && !shown.isEmpty() && !isNoPlace(shown)) SaveSetting(Setting::SearchPageUrl(), shown);
}

} // namespace Lunovex
