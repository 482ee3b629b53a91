#pragma once

#include "flow/Flow.h"
#include "store/ListKeeper.h"
#include "util/Guard.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QTimer;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QUrl;

namespace Lunovex {

class Browser;
class Dom;
class ReportList;
struct ExtractedEntry;

// What handing one harvest entry to the download list came to: a new row, a row the list held
// already (left as it was), or nothing (an address that is no web address).
enum class HandOffResult { Added, HeldAlready, Refused };

// The search window: the embedded browser with its history, the harvest list with its commands,
// taking result pages into the list (one page, or every page by following the pager), the analysis
// that hands entries to the download list, and the menus that open the other windows. The start window
// returns when this closes and the download window is not loaded.
// Its members are spread over one file per area:
//   fWebSearch.cpp        controls, load and close, navigation and history, the menus
//   HarvestList.cpp       the harvest list: adding, sorting, removing, exporting
//   HarvestListKeeping.cpp the harvest list kept in a file, offered back after a crash or a close
//   HandOff.cpp           handing entries to the download list
//   ExtractPage.cpp       taking the articles of the result page shown
//   MultiPageHarvest.cpp  walking the result pages by their next-page links
//   Analysis.cpp          the analysis commands that hand entries over
class fWebSearch : public QMainWindow
{
    Q_OBJECT

public:
    explicit fWebSearch(QWidget* parent = nullptr);
    ~fWebSearch() override;

    ReportList* harvestList() const { return ListView1; }
    Browser* browser() const { return WebBrowser1; }

    // Adds the full-text articles of the page shown to the harvest list; how many it passed on.
    Task<int> ExtractResultPage(QString saveFolder);
    Task<> AddCurrentPage(QString saveFolder);

    // Adds one harvested entry; an address already in the list leaves the list as it is.
    void 加入LV1(const QString& title, const QString& pdfAddress, const QString& sourcePage,
                 const QString& type, const QString& saveFolder, const QString& marker,
                 const QString& articleAddress = {});

    // Hands one harvest entry to the download list (creating the download window hidden when
    // needed) and records the outcome in its status.
    HandOffResult 加入下载列表(int row);
    // The download window is there and its list holds this entry's address.
    bool downloadListHolds(int row) const;
    // Shows the download window if it is loaded and hidden.
    void 显示下载窗口();

    // Takes the page shown, follows its next-page link and waits for the new page and the pause;
    // false when there was no next page, no document, or the run was stopped. The run's final
    // extraction takes the page shown whenever this returns false.
    Task<bool> 下一页();
    Task<> 限速延时_提取信息();

    // Adds an address to the history unless it is blank, already there (in any letter case) or one
    // of the maker's own; an empty address stands for the page shown.
    void 记录url(const QString& address);
    bool 查找Combo1(const QString& address) const;

    // Run-state flags: true when nothing runs (or a stop was asked for).
    bool HarvestStopped = true;
    bool AnalysisStopped = true;
    bool PageLoading = false;
    bool isBusy() const { return !HarvestStopped || !AnalysisStopped; }
    // Some work of the window's runs (a page being taken, a harvest, an analysis, a source saved).
    bool flowsRunning() const { return flows_.anyRunning(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename Command> void onMenu(QAction* action, Command command)
    {
        connect(action, &QAction::triggered, this, command);
    }

    QWidget* buildBrowserBar();
    void buildStatusBar();
    void buildBrowseMenu();
    void buildToolsMenu();
    void buildHelpMenu();
    void connectBrowserEvents();
    void Command3_Click();
    void 打开首页();
    void 打开指定网址();
    void 打开本地网页文件();
    void 网页源码另存为();
    Task<> savePageSource(QString path);
    void 显示当前网址();
    void 使用方法();
    void WebBrowser1_BeforeNavigate(const QUrl& url);
    void WebBrowser1_NewWindow(const QUrl& url);
    void WebBrowser1_DocumentComplete();

    // MultiPageHarvest.cpp
    void Command4_Click();
    Task<> addAllPages(QString saveFolder);
    QPointer<Flow> harvest_; // a multi-page run, until it has ended (also while a stop winds it down)
    void showHarvestProgress(const QString& text); // which page, the pause's seconds left
    int harvestPage_ = 0;                          // the result page the running harvest is on, from 1
    // Entries 加入LV1 has put into the list in the window's life: what a run brought in is the
    // difference, whatever the user removed meanwhile.
    int entriesAdded_ = 0;

    // What the last command (an add, a harvest, an analysis) came to, in status panel 2; the
    // browser's own texts (an address under the mouse) show over it while they last, and another
    // page takes it away.
    void showCommandOutcome(const QString& text);
    QString commandOutcome_;

    // ExtractPage.cpp
    Task<int> addEntriesOf(std::shared_ptr<const Dom> page, QString saveFolder); // none: nothing added
    // Adds the entries of a page; how many the list did not have.
    int addEntries(const QList<ExtractedEntry>& entries, const QString& saveFolder);
    // The save-folder dialog; false when it was cancelled.
    bool askSaveFolder();
    // The folder extractions record: with ExtractSavePathFlag at 1 the dialog asks first, else none.
    QString extractionSaveFolder();
    void Command9_Click();
    Task<> addThisPage();

    // Analysis.cpp
    QWidget* buildAnalysisBar();
    void buildAnalysisMenu();
    void Command2_Click();
    void analyse(const std::function<bool(int row)>& chosen, bool automatic);
    Task<> handOver(std::function<bool(int row)> chosen, bool automaticTick);
    QString heldAlreadyText(const QStringList& titles) const;
    QPointer<Flow> analysis_; // an analysis run, until it has ended (also after "停止")
    bool confirmSaveFolder();
    void 分析未分析项();
    void 分析失败项();
    void 分析选中项();
    void 分析全部();
    void Check3_Click();
    void Timer1_Timer();

    // HarvestListKeeping.cpp
    void keepList();
    KeptListOffer restoreKeptList(const QString& path);

    // HarvestList.cpp
    QWidget* buildHarvestList();
    void buildRemovalMenu();
    void widenStatusColumn();
    void updateCountLabel();
    void ListView1_ColumnClick(int column);
    bool refusedWhileAnalysing();
    void removeEntriesWhere(const std::function<bool(int row)>& drop);
    void removeByTitle(bool containing);
    void 清空全部();
    void Command7_Click();

    QSplitter* PicBar = nullptr;   // between the browser panel and the list panel
    QWidget* PicPanWeb = nullptr;  // the browser and its address bar; disabled while harvesting
    QWidget* PicPanList = nullptr; // the harvest list and its buttons
    Browser* WebBrowser1 = nullptr;
    QComboBox* Combo1 = nullptr;     // visited addresses
    QPushButton* Command3 = nullptr; // "打开"
    QPushButton* Command1 = nullptr; // "清空" the history
    QLabel* StatusPanels[3] = {};    // StatusBar1: caption, the browser's status text, emulation level
    QPushButton* Command9 = nullptr; // "加入本页到列表"
    QPushButton* Command4 = nullptr; // "加入全部到列表" / "停止加入全部"
    QString runSaveFolder_;          // the save folder of the running multi-page harvest
    QComboBox* Combo2 = nullptr;     // pause between result pages, in seconds
    QCheckBox* Check2 = nullptr;     // "禁止浏览器弹出脚本提示"
    bool pageShown_ = false;         // a document has been loaded (its address is remembered at close)
    QPushButton* Command2 = nullptr; // "分析下载"
    QPushButton* Command5 = nullptr; // "停止"
    QWidget* PicPanPrograss = nullptr;
    QLabel* Label11 = nullptr;
    QCheckBox* Check3 = nullptr; // "自动分析未分析项"
    QTimer* Timer1 = nullptr;    // automatic analysis
    QMenu* menu加入 = nullptr;
    ReportList* ListView1 = nullptr;
    ListKeeper* listKeeper_ = nullptr;
    QLabel* Label1 = nullptr; // entry count
    QMenu* menu清除 = nullptr;
    QPushButton* Command7 = nullptr;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder; // the first click sorts descending
    Flows flows_;                                  // last: its flows end before anything they use goes
};

} // namespace Lunovex
