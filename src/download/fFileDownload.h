#pragma once

#include "download/DownloadItem.h"
#include "download/SaveNaming.h"
#include "flow/Flow.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "transfer/Downloader.h"
#include "util/Guard.h"
#include "util/PlatformAddresses.h"

#include <QMainWindow>
#include <QPointer>
#include <QRandomGenerator>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Lunovex {

class TextIndexer;

class DesktopNotices;
class Inet;
class LoginPanel;
class PendingFile;
class ReportList;
struct TransferResult;
enum class FileFault;

// The download window: the download list and its options, the scheduler that starts rows, and
// download method one. Its members are spread over one file per area:
//   FileDownloadWindow.cpp  controls, load and close, list queries, row clicks
//   DownloadScheduler.cpp   start, stop, the scheduling and supervision ticks, the method switch
//   DownloadMethodOne.cpp   the Inet transfer of one row (itself an InetTransfer) and its outcome
//   DownloadMethodTwo.cpp   up to six rows at once in Downloader slots
//   DownloadListCommands.cpp the menus and the commands over the list
//   DownloadListKeeping.cpp the list kept in a file, offered back after a crash or a close
//   FetchedLibrary.cpp      the library of fetched articles: skip what was fetched before, record
//   ArticlePageReading.cpp  an article's own page read for what its PDF does not say
//   RowEnd.cpp              a row whose body came whole: its verdict, and the name it takes
//   RunNotice.cpp           the desktop told of a run: its progress on the program's icon, a notice
//                           when it ends
// The web login panel over the list is a LoginPanel of its own.
// What an import of references came to, counted by what became of each reference.
struct ReferenceImport
{
    int added = 0;          // a new waiting row
    int alreadyListed = 0;  // the list held its row already
    int alreadyFetched = 0; // the library has it: its row ended as fetched before
    int notPlatform = 0;    // a DOI of another publisher's
    int withoutDoi = 0;     // no DOI, and no address on the platform (nor found by its title)
    int unreadable = 0;     // files that could not be read (damaged, missing, too large)
    // References without a DOI are looked up by their title on the platform's search page, after the
    // import has returned; the summary comes when they are done.
    int titlesToLookUp = 0;
    int titlesLookedUp = 0;     // the search page was asked and read
    int titlesFound = 0;        // an entry of the same title: counted as added, listed or fetched too
    int searchFailures = 0;     // the search page did not come, or came as a sign-in page
    bool lookupStopped = false; // "停止下载" ended the lookups before the last
};

struct TitleImport;

class fFileDownload : public QMainWindow
{
    Q_OBJECT

public:
    explicit fFileDownload(QWidget* parent = nullptr);
    ~fFileDownload() override;

    // Adds a Waiting row; a row with the same address list is left as it is (false). title and
    // articleAddress (the harvested title and the address it linked to) ride along unseen.
    bool AddDownloadItem(const QString& addressList, const QString& baseName, const QString& extension,
                         const QString& saveFolder, const QString& refererPage, const QString& title = {},
                         const QString& articleAddress = {});

    // Reads reference files (BibTeX, RIS, CSL-JSON, a text of DOIs and addresses; an item that is
    // no file but a DOI or an address written out is read as such) and adds a waiting row for each of
    // the platform's articles they name, into folder, or one asked once (none when the question is
    // cancelled); says in a summary what became of each reference.
    // References without a DOI that have a title are looked up afterwards, one search page at a time
    // at the run's pace; the summary comes at the end of that, or at once when there is none.
    ReferenceImport importReferences(const QStringList& files, const QString& folder = {});
    // Titles of an import are being looked up.
    bool lookingUpTitles() const { return titleLookup_ && titleLookup_->running(); }

    ReportList* list() const { return ListView3; }
    DownloadItem item(int row) const { return DownloadItem(ListView3, row); }
    // A method-one transfer runs, or a method-two slot is loaded.
    bool DownloadBusy() const;

    // List-wide queries.
    int 统计未下载项数目() const;
    bool 检测是否下载列表完毕() const;
    int CountLoadedSlots() const;
    int CountProblemItems() const;
    void UpdateStatusCounts();
    // Panel 4's text: "总数:… 正在下载:… 等待:… 已完成:… 失败:…".
    static QString countsText(int total, int downloading, int waiting, int finished, int failed);

    void StartDownloads();
    void StopDownloads();

    // What the library recorded of a row's article (a record added and not yet written has no
    // SHA-256 yet); nothing without a library or a record.
    std::optional<LibraryRecord> fetchedRecord(const DownloadItem& item) const;
    // Records wait for their article's page, or one is being read.
    bool readingArticlePages() const { return pageReading_; }

    // The method label and the slot box show the method (the settings dialog reaches this by name).
    Q_INVOKABLE void applyDownloadMethod(int method) { setDownloadMethod(method); }

signals:
    // The list asked for its context menu (the list commands hang their menu here).
    void listMenuRequested(const QPoint& globalPos);
    // An import of references has ended, its summary shown: what it came to.
    void referencesImported(const Lunovex::ReferenceImport& result);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MethodOneTest; // reaches the transfer's rare outcomes directly

    // FileDownloadWindow.cpp
    void buildControls();
    QWidget* buildOptionPanel();
    void buildMenus();
    void Form_Load();
    void InitDownloadList();
    bool confirmClose();
    void Form_Unload();
    void ListView3_ItemClick(int row);
    // Why a row failed: kept on the row (its tooltip), and said whole in status panel 3 while the row
    // is selected.
    void showFailureReason(const DownloadItem& item, const QString& code);
    void showSelectedRowReason();
    // Status panel 2 once a row's transfer has ended: whether it ended finished or failed, and its name.
    void showRowEnded(const DownloadItem& item);
    void ListView3_DblClick();
    void ListView3_ContextMenu(const QPoint& globalPos);
    void StatusPanel2_Click();
    void Command1_Click();
    void updateRowCountLabel();
    NamePolicy selectedPolicy() const;
    QRadioButton* policyButton(NamePolicy policy) const;
    int slotCount() const;
    bool anyRowIn(ItemState state) const;
    bool isProblemRow(int row) const;
    double secondsSinceLastFinish() const;

    // DownloadListCommands.cpp
    bool IsTransferActive() const;
    bool refusedWhileTransferring();
    void DeleteItemFile(const DownloadItem& item);
    void keepFileUntilReplaced(const DownloadItem& item, bool finished);
    void RequeueItem(const DownloadItem& item, bool forceXxx);
    void ListView3_ColumnClick(int column);
    void 随机排序列表();
    void redownloadWhere(const std::function<bool(const DownloadItem&)>& matches, bool forceXxx);
    void 重新下载选中项();
    void 重新下载出错项();
    void 重新下载网页类型文件项();
    void 重新下载出错项和网页项();
    void 重新下载文件大小小于指定数字的项();
    void removeRows(const std::function<bool(int row)>& drop);
    void 清空();
    void deleteFilesWhere(const std::function<bool(const DownloadItem&)>& matches);
    void 取消下载选中项();
    std::optional<DownloadItem> selectedItem() const;
    void 打开下载文件();
    void 打开文件所在文件夹();
    void 用记事本打开文件();
    void 复制名称();
    void 检查文件是否存在();
    void 检查并纠正磁盘文件类型();
    void 打开文件判断类型();
    void 导出名称(bool unfinishedOnly);
    void 批量替换网址();

    // DownloadListKeeping.cpp
    void keepList();
    KeptListOffer restoreKeptList(const QString& path);

    // ReferenceImport.cpp
    void 导入参考文献();
    // Reference files dropped on the list are imported; true when the event was one of theirs.
    bool takeDroppedReferences(QEvent* event);
    // A reference of the platform's becomes a waiting row (or ends as fetched before); counted.
    void addReferenceRow(const ReadReference& reference, const PlacedReference& placed, const QString& folder,
                         ReferenceImport& result);
    void showImportSummary(TitleImport& import);
    // The references without a DOI of import, each looked up on the search page in turn.
    Task<> lookUpTitles(std::shared_ptr<TitleImport> import);
    // Ends the lookups; with tell, their summary says how far they got.
    void stopLookingUpTitles(bool tell);

    // FetchedLibrary.cpp
    void openLibrary();
    void closeLibrary();
    // Ends a Waiting row as "以前已下载，跳过" when the library has its article and the file is still there.
    bool skipFetchedBefore(const DownloadItem& item);
    // Records a row that ended as a whole PDF, with what the PDF says of its article.
    void recordFetched(const DownloadItem& item, const ArticleMetadata& article);

    // ArticlePageReading.cpp
    // A record whose PDF does not say who wrote it or when waits for its article's page.
    void readArticlePageLater(const LibraryRecord& record);
    bool articlePageMayGo() const;
    void stopReadingArticlePages();
    Task<> readArticlePages();

    // RowEnd.cpp
    // Ends a Downloading row whose transfer brought a whole body (beside the row's file): Finished
    // only with its whole file in its place, else Failed, the row naming its file as asked.
    Task<> endFetchedRow(DownloadItem item, std::unique_ptr<PendingFile> body, QString asked);
    void failFetchedRow(const DownloadItem& item, FileFault fault);

    // RunNotice.cpp
    // How the supervision tick found the run: going on (or none), ended with every row ended, or
    // stopped after the problem rows ("出错5个停止下载").
    enum class RunEnd { None, Complete, StoppedAfterProblems };
    // While the run goes on, its progress on the program's icon; when it has ended, a notice, unless
    // this window is the active one. Neither when the settings say not to.
    void tellDesktop(RunEnd end);
    void bringForward();

    // DownloadScheduler.cpp
    static void enable(QTimer* timer);
    void Timer_Down_Timer();
    void scheduleMethodOne();
    void scheduleMethodTwo();
    void Timer1_Timer();
    void Command26_Click();
    void setDownloadMethod(int method);
    void autoRedownload();
    void scrollToStartedRow(int row);
    void pauseForPublisher(const QString& retryAfter);
    void showPublisherPause(qint64 secondsLeft);
    void showIntervalLeft(qint64 secondsLeft);
    void showCountdown(const QString& text);
    void clearCountdown();
    void stopScheduling();

    // DownloadMethodTwo.cpp
    void 多线程下载(int slot, int row, const QString& address, const QString& path);
    void Downloader1_DownloadProgress(int slot, qint64 received, qint64 total);
    void Downloader1_DownloadComplete(int slot, qint64 received, qint64 total, const QString& saveFile);
    Task<> endSlotRow(DownloadItem item, std::unique_ptr<PendingFile> body, bool whole);
    void Downloader1_DownloadError(int slot);
    void Downloader1_DownloadThrottled(int slot, const QString& retryAfter);
    void writeSlotProgress(const DownloadItem& item, qint64 received, qint64 total);
    void unloadSlot(int slot);

    // DownloadMethodOne.cpp
    void Inet下载当前文件(const DownloadItem& item);
    Task<> Inet下载文件(DownloadItem item);
    void configureConnection(const QString& address);
    void showOutcome(const DownloadItem& item, const TransferResult& result);
    Task<> finishTransfer(DownloadItem item);
    void Inet1_StateChanged(int state);

    // Controls
    ReportList* ListView3 = nullptr;
    QLabel* Label1 = nullptr; // row count
    QLabel* Label4 = nullptr; // "下载列表："
    QLabel* Label7 = nullptr; // download method
    QPushButton* Command26 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo1 = nullptr; // slots of method two
    QLabel* Label5 = nullptr;
    QComboBox* Combo2 = nullptr; // interval between transfers
    QLabel* Label8 = nullptr;
    QRadioButton* Option1 = nullptr; // 跳过
    QRadioButton* Option2 = nullptr; // 覆盖
    QRadioButton* Option3 = nullptr; // 重命名
    QCheckBox* Check3 = nullptr;     // automatic re-download
    QComboBox* Combo4 = nullptr;
    QCheckBox* Check4 = nullptr;     // automatic start
    QCheckBox* Check5 = nullptr;     // stop after problem rows
    QCheckBox* Check6 = nullptr;     // sounds
    QPushButton* Command1 = nullptr; // 网页登录
    LoginPanel* PicWebBK = nullptr;
    ListKeeper* listKeeper_ = nullptr;
    QPointer<Library> library_;         // the program's; none when it keeps no library
    QLabel* libraryState_ = nullptr;    // in the status bar: what state the library is in, when not ready
    TextIndexer* indexer_ = nullptr;    // indexes the text of what is recorded, with the library
    DesktopNotices* desktop_ = nullptr; // made with the first run told of
    QPushButton* Command4 = nullptr;
    QPushButton* Command31 = nullptr;
    QLabel* Shape1 = nullptr; // running indicator
    std::array<QLabel*, 4> StatusPanels{};
    QMenu* menu下载 = nullptr;
    QAction* menu下载全部 = nullptr;
    QAction* menu停止下载 = nullptr;
    QAction* menu自动定位到下载项 = nullptr;
    QAction* menu退出本下载窗口 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer_Down = nullptr;
    QTimer* countsDue_ = nullptr; // panel 4's counts, once the rows have changed
    Inet* Inet1 = nullptr;
    // Method two's slots 1 to 6; a slot is free exactly when its instance does not exist.
    std::array<QPointer<Downloader>, 7> Downloader1{};
    // The row each slot works on, followed by id (positions move when rows are sorted or removed).
    std::array<std::optional<DownloadItem>, 7> slotItem_{};

    // Shared state of the scheduler and the methods
    double LastFinishTime = 0;
    QPointer<Flow> methodOne_;                 // the method-one transfer (one at most)
    QPointer<Flow> methodOneEnding_;           // the same, while it checks the file it brought
    std::vector<QPointer<Flow>> endingRows_;   // method two's rows checking the files they brought
    std::deque<LibraryRecord> pagesToRead_;    // records waiting for their article's page
    QPointer<Flow> pageReading_;               // reads them, one at a time
    std::shared_ptr<TitleImport> titleImport_; // an import whose titles are being looked up
    QPointer<Flow> titleLookup_;               // looks them up, one at a time
    Guard pageFetch_;                          // an article's page is being fetched
    Guard closeAsked_;                         // the close question is up
    QString countdownShown_;     // the countdown status panel 2 shows (interval, publisher's pause)
    QString reasonShown_;        // the failed row's reason status panel 3 shows
    double pausedUntil_ = 0;     // the publisher asked for a pause until then (Clock seconds)
    int throttledInARow_ = 0;    // such answers one after another, each doubling the pause
    bool stopRequested_ = false; // "停止下载" asks the method-one transfer to end
    bool unloaded_ = false;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder; // the last column sort; the first click sorts descending
    QRandomGenerator random_ = QRandomGenerator::securelySeeded(); // the shuffle's, seeded once
    Flows flows_; // last: its flows end before anything they use goes
};

} // namespace Lunovex
