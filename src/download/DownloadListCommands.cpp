// The download window's list commands: the menu tree, selecting, sorting and shuffling rows,
// re-queuing, removing, deleting files, the file commands, checks, export and address replacement.

#include "download/fFileDownload.h"

#include "app/Forms.h"
#include "app/ShellHelpers.h"
#include "app/fOption.h"
#include "app/frmAbout.h"
#include "download/ReferenceExport.h"
#include "download/SaveNaming.h"
#include "download/UrlReplace.h"
#include "net/Inet.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "tools/fIEcache.h"
#include "userfiles/FileGate.h"
#include "util/FileTypeSniff.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"
#include "util/Product.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>

#include <numeric>

namespace Lunovex {

namespace {

// Finished and Failed rows are done; Waiting and Downloading rows are not, so the re-download,
// file-deletion and export tests that use this leave rows still in play alone.
bool isDone(ItemState state)
{
    return state == Finished || state == Failed;
}

// A number's text as the sort sees it: twelve digits with leading zeros; other text as it is.
QString padded(const QString& text)
{
    // Example: "1234.6" rounds to 1235 and becomes "000000001235", so a text comparison orders
    // numbers by value while they fit in twelve digits; text that does not parse, such as a row
    // word, is compared as it is.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QStringLiteral("%1").arg(qint64(std::llround(value)), 12, 10, QLatin1Char('0')) : text;
}

} // namespace

void fFileDownload::buildMenus()
{
    QMenu* list = menu下载 = AddNamedMenu(menuBar(), "menu下载", tr("列表操作(&D)"));
    // Member-function handlers are connected with this window as receiver; lambdas get the window
    // as context, so Qt drops their connections when the window is destroyed.
    const auto on = [this](QAction* action, auto handler) {
        if constexpr (std::is_member_function_pointer_v<decltype(handler)>)
            connect(action, &QAction::triggered, this, handler);
        else
            connect(action, &QAction::triggered, this, std::move(handler));
    };

    on(AddMenuEntry(list, "menu全选专利列表", tr("全选")), [this] { ListView3->selectAll(); });
    on(AddMenuEntry(list, "menu全不选", tr("全不选")), [this] { ListView3->clearSelection(); });
    on(AddMenuEntry(list, "menu随机排序列表", tr("随机排序列表(打乱)")), &fFileDownload::随机排序列表);
    // The stripes are painted again after the columns are resized.
    on(AddMenuEntry(list, "menu自动列宽", tr("自动调整列宽")), [this] {
        AutoSizeListColumns(ListView3, kFitContentsAndHeader);
        PaintListStripes(ListView3, false, 17);
    });
    list->addSeparator();
    // Each entry passes its own test to redownloadWhere, which requeues the matching rows through
    // RequeueItem.
    QMenu* again = AddNamedMenu(list, "menu重新下载", tr("重新下载"));
    on(AddMenuEntry(again, "menu重新下载选中项", tr("选中项")), &fFileDownload::重新下载选中项);
    on(AddMenuEntry(again, "menu重新下载出错项", tr("出错项")), &fFileDownload::重新下载出错项);
    on(AddMenuEntry(again, "menu重新下载文件类型为HTM和HTML项", tr("网页类型文件(HTM/HTML/xml)项")),
       &fFileDownload::重新下载网页类型文件项);
    on(AddMenuEntry(again, "menu重新下载出错项和网页项", tr("重新下载出错项和网页类型文件项")),
       &fFileDownload::重新下载出错项和网页项);
    on(AddMenuEntry(again, "menu重新下载文件大小小于指定数字的项", tr("文件大小小于指定数字的项")),
       &fFileDownload::重新下载文件大小小于指定数字的项);
    list->addSeparator();
    QMenu* remove = AddNamedMenu(list, "menu清除", tr("清除"));
    // removeRows refuses while a transfer is active; each predicate is given a row position, not
    // an item.
    on(AddMenuEntry(remove, "menu清除选中项", tr("选中项")),
       [this] { removeRows([this](int row) { return ListView3->isSelected(row); }); });
    on(AddMenuEntry(remove, "menu清除全部出错项", tr("全部出错项")),
       [this] { removeRows([this](int row) { return item(row).state() == Failed; }); });
    on(AddMenuEntry(remove, "menu清除完成项", tr("完成项")),
       [this] { removeRows([this](int row) { return item(row).state() == Finished; }); });
    on(AddMenuEntry(list, "menu清空", tr("清空")), &fFileDownload::清空);
    // Both entries empty the progress columns of matching rows, but DeleteItemFile removes a file
    // only while it still carries the row's own mark.
    QMenu* files = AddNamedMenu(list, "menu删除", tr("删除文件"));
    on(AddMenuEntry(files, "menu删除网页类型文件项", tr("网页类型文件(HTM/HTML/xml)项")), [this] {
        deleteFilesWhere([](const DownloadItem& it) {
            // Only done rows qualify, so a row that is waiting or downloading never loses its file
            // here.
            return IsWebPageExtension(it.Extension(), WebPageKinds::HtmHtmlXml) && isDone(it.state());
        });
    });
    on(AddMenuEntry(files, "menu删除出错项", tr("出错项")),
       [this] { deleteFilesWhere([](const DownloadItem& it) { return it.state() == Failed; }); });
    list->addSeparator();
    // These three actions are also kept in members, besides being connected here.
    menu下载全部 = AddMenuEntry(list, "menu下载全部", tr("开始下载"));
    menu停止下载 = AddMenuEntry(list, "menu停止下载", tr("停止下载"));
    on(menu下载全部, &fFileDownload::StartDownloads);
    on(menu停止下载, &fFileDownload::StopDownloads);
    on(AddMenuEntry(list, "menu取消下载选中项", tr("取消下载选中项")), &fFileDownload::取消下载选中项);
    list->addSeparator();
    on(AddMenuEntry(list, "menu打开下载文件", tr("打开下载文件")), &fFileDownload::打开下载文件);
    on(AddMenuEntry(list, "menu打开文件所在文件夹", tr("打开所在文件夹")),
       &fFileDownload::打开文件所在文件夹);
    on(AddMenuEntry(list, "menu用记事本打开文件", tr("用记事本打开文件")), &fFileDownload::用记事本打开文件);
    list->addSeparator();
    on(AddMenuEntry(list, "menu复制名称", tr("复制名称")), &fFileDownload::复制名称);
    on(AddMenuEntry(list, "menu批量替换网址", tr("批量替换网址")), &fFileDownload::批量替换网址);
    QMenu* names = AddNamedMenu(list, "menu导出名称", tr("导出名称"));
    on(AddMenuEntry(names, "menu导出全部名称", tr("全部")), [this] { 导出名称(false); });
    on(AddMenuEntry(names, "menu导出未完成项名称", tr("未完成项")), [this] { 导出名称(true); });
    on(AddMenuEntry(names, "menu导出RIS", tr("RIS格式(文献管理软件)...")),
       [this] { flows_.start(ExportReferences(this, ReferenceFormat::Ris)); });
    on(AddMenuEntry(names, "menu导出BibTeX", tr("BibTeX格式...")),
       [this] { flows_.start(ExportReferences(this, ReferenceFormat::BibTeX)); });
    on(AddMenuEntry(names, "menu导出CSLJSON", tr("CSL-JSON格式(Zotero、pandoc)...")),
       [this] { flows_.start(ExportReferences(this, ReferenceFormat::CslJson)); });
    on(AddMenuEntry(list, "menu导入参考文献", tr("导入参考文献...")), &fFileDownload::导入参考文献);
    list->addSeparator();
    menu退出本下载窗口 = AddMenuEntry(list, "menu退出本下载窗口", tr("关闭本下载窗口"));
    on(menu退出本下载窗口, &QWidget::close);

    QMenu* window = AddNamedMenu(menuBar(), "menu窗口", tr("窗口(&W)"));
    on(AddMenuEntry(window, "menu资料检索分析窗口", tr("资料检索分析窗口")),
       [] { ShowForm(FormName::WebSearch); });

    QMenu* tools = AddNamedMenu(menuBar(), "menu工具", tr("工具(&T)"));
    on(AddMenuEntry(tools, "设置", tr("设置")), [this] { ShowSettingsDialog(this); });
    // This action is only made checkable here; no handler is connected to it.
    menu自动定位到下载项 = AddMenuEntry(tools, "menu自动定位到下载项", tr("自动定位到下载项"));
    menu自动定位到下载项->setCheckable(true);
    tools->addSeparator();
    on(AddMenuEntry(tools, "menu检查文件是否存在", tr("检查文件是否存在")), &fFileDownload::检查文件是否存在);
    on(AddMenuEntry(tools, "menu检查并纠正磁盘文件类型", tr("检查并纠正磁盘文件类型")),
       &fFileDownload::检查并纠正磁盘文件类型);
    on(AddMenuEntry(tools, "menu文献库", tr("已下载文献库...")), [] { ShowForm(FormName::Library); });
    tools->addSeparator();
    on(AddMenuEntry(tools, "menu清空IE浏览器缓存", tr("清空IE浏览器缓存")),
       [this] { flows_.start(ClearBrowserCache(this)); });
    on(AddMenuEntry(tools, "menu打开文件判断类型", tr("打开文件判断类型")), &fFileDownload::打开文件判断类型);

    QMenu* help = AddNamedMenu(menuBar(), "menu帮助", tr("帮助(&H)"));
    on(AddMenuEntry(help, "关于", tr("关于")), [this] { ShowAboutBox(this); });
    on(AddMenuEntry(help, "menu给软件作者建议", tr("给软件作者建议")), [this] { SendSuggestionMail(this); });
    on(AddMenuEntry(help, "menu最新版本", tr("最新版本")), [] { OpenUrl(Product::productPage()); });
    on(AddMenuEntry(help, "menu辰星软件淘宝店", tr("辰星软件淘宝店")),
       [] { OpenUrl(Product::makerPage(QStringLiteral("shop/"))); });
    QMenu* sites = AddNamedMenu(help, "menu作者网站", tr("作者网站"));
    // Opening this submenu opens the sister site's page at once, before either entry is chosen.
    connect(sites, &QMenu::aboutToShow, this, [] { OpenUrl(Product::sisterSitePage(), true); });
    on(AddMenuEntry(sites, "menu辰星软件", tr("辰星软件")), [] { OpenUrl(Product::makerHomePage(), true); });
    on(AddMenuEntry(sites, "menu墨舟软件", tr("墨舟软件")), [] { OpenUrl(Product::sisterSitePage(), true); });
    on(AddMenuEntry(help, "menu软件教程和问答", tr("软件教程和问答")),
       [] { OpenUrl(Product::makerPage(QStringLiteral("help/")), true); });
    on(AddMenuEntry(help, "menu软件定制", tr("软件定制")),
       [] { OpenUrl(Product::makerPage(QStringLiteral("custom/")), true); });

    connect(ListView3, &ReportList::columnHeaderClicked, this, &fFileDownload::ListView3_ColumnClick);
}

bool fFileDownload::IsTransferActive() const
{
    // Any one of the timer, the Inet1 transfer or DownloadBusy() counts as an active transfer.
    return Timer_Down->isActive() || Inet1->StillExecuting() || DownloadBusy();
}

bool fFileDownload::refusedWhileTransferring()
{
    // Returns true only after telling the user, so callers simply return on true.
    if (!IsTransferActive()) return false;
    MsgBox(this, tr("停止下载以后，才能执行此操作！"), PromptIcon::Information);
    return true;
}

// Only the file the program put in place for the row, while it is still that very file: a file of
// the row's name that stood there before, or that was changed since, is the user's and stays.
void fFileDownload::DeleteItemFile(const DownloadItem& it)
{
    // The mark is cleared only when DeleteMarkedFile reports success; a file that stays where it
    // is keeps its mark.
    if (DeleteMarkedFile(ItemFilePath(it), it.OwnFileMark())) it.setOwnFileMark(QString());
}

// A re-download keeps the row's file until a whole new PDF replaces it (by a rename, where the row
// ends); a web page of the program's own that came instead of the file goes at once. The row's file
// is the one the program put in place for it, or the file of a row that finished without a mark (in
// a run that kept none); a file changed since it was put in place, or a failed row's name that
// happens to name a file, is the user's, and no more the row's to replace than the same-name policy
// says.
void fFileDownload::keepFileUntilReplaced(const DownloadItem& it, bool finished)
{
    const QString path = ItemFilePath(it);
    // With no file at the row's path, nothing is deleted and no earlier file is recorded.
    if (IsFilePresent(path)) {
        // A web page is deleted before anything else is checked, which is why RequeueItem calls
        // this method before it renames the extension to "xxx".
        if (IsWebPageExtension(it.Extension(), WebPageKinds::HtmHtmlXml))
            DeleteItemFile(it);
        else if (IsMarkedFile(path, it.OwnFileMark()) || (finished && it.OwnFileMark().isEmpty()))
            it.setEarlierFile(QFileInfo(path).absoluteFilePath());
    }
    // The library would find the earlier file there and skip the row.
    if (!it.EarlierFile().isEmpty() && IsFilePresent(it.EarlierFile())) it.setFetchAgain(true);
}

void fFileDownload::RequeueItem(const DownloadItem& it, bool forceXxx)
{
    // A row that names a file fetched before in another run gets its own place back; that file is
    // the other run's and stays, and the library is not asked this time. Only when its own place
    // names that very file is the file the row's to replace.
    const bool finished = it.state() == Finished;
    // OwnPlace holds the folder, name and extension on three lines; an empty OwnPlace splits into
    // a single element and takes the ordinary path below.
    if (const QStringList own = it.OwnPlace().split(QLatin1Char('\n')); own.size() == 3) {
        // The path is taken before the row's place is overwritten, so the comparison after the
        // three setters tells whether the row's own place names the same file.
        const QString named = ItemFilePath(it);
        it.setTargetFolder(own[0]);
        it.setBaseName(own[1]);
        it.setExtension(own[2]);
        it.setOwnPlace(QString());
        it.setFetchAgain(true);
        it.setState(Waiting);
        it.clearProgress();
        if (ItemFilePath(it) == named) keepFileUntilReplaced(it, finished);
        ListView3->setKey(it.row(), 对调url(it.AddressList()));
        return;
    }
    keepFileUntilReplaced(it, finished);
    it.setState(Waiting);
    // A forced row, or an htm or html row, gets the extension "xxx"; its old page has already been
    // dealt with under its real name by keepFileUntilReplaced.
    if (forceXxx || IsWebPageExtension(it.Extension(), WebPageKinds::HtmHtml))
        it.setExtension(QStringLiteral("xxx"));
    it.clearProgress();
    // The file is checked under the row's current extension, which may just have changed; it is
    // deleted only when it is not the earlier file being replaced.
    if (!ReplacesEarlierFile(it, ItemFilePath(it))) DeleteItemFile(it);
    // The next alternative address goes first; a rotation that meets another row's key is skipped.
    ListView3->setKey(it.row(), 对调url(it.AddressList()));
}

void fFileDownload::ListView3_ColumnClick(int column)
{
    // Sorting is refused while the timer runs or DownloadBusy() is true.
    if (Timer_Down->isActive() || DownloadBusy()) {
        MsgBox(this, tr("停止下载后方可排序！"), PromptIcon::Information);
        return;
    }
    // The order flips on every click, whichever column is clicked, so a click on a new column
    // sorts opposite to the last sort.
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView3->beginBatch();
    if (column == ColumnSize || column == ColumnReceived) {
        // Numbers sort as numbers: padded for the sort, then written plainly.
        ListView3->sortOnceBy([this, column](int row) { return padded(ListView3->cell(row, column)); },
                              sortOrder_);
        // Each cell that parses is rewritten as a rounded whole number, for example "1234.6" as
        // "1235"; a word stays as it is.
        for (int row = 0; row < ListView3->count(); ++row) {
            bool ok = false;
            const double value = ListView3->cell(row, column).toDouble(&ok);
            if (ok) ListView3->setCell(row, column, QString::number(qint64(std::llround(value))));
        }
    } else if (column == ColumnProgress) {
        // Example: "42.5%" sorts as padded("42.5"), that is "000000000043", and is rewritten as
        // "43%".
        const auto withoutPercent = [this](int row) {
            return QString(ListView3->cell(row, ColumnProgress)).remove(QLatin1Char('%'));
        };
        ListView3->sortOnceBy([&](int row) { return padded(withoutPercent(row)); }, sortOrder_);
        for (int row = 0; row < ListView3->count(); ++row) {
            bool ok = false;
            const double value = withoutPercent(row).toDouble(&ok);
            if (ok)
                ListView3->setCell(row, ColumnProgress,
                                   QString::number(qint64(std::llround(value))) + QLatin1Char('%'));
        }
    } else {
        ListView3->sortOnce(column, sortOrder_);
    }
    ListView3->endBatch();
}

void fFileDownload::随机排序列表()
{
    if (refusedWhileTransferring()) return;
    // Each pass moves a row chosen evenly among the first n to the end, so every row moves once.
    const int rows = ListView3->count();
    // order starts as 0..rows-1; with no rows the loop does not run. Example with three rows:
    // picks r=1, 0, 0 give [0,2,1], then [2,1,0], then [1,0,2].
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    for (int n = rows; n >= 1; --n) {
        // bounded(n) returns a value in [0, n), so r always indexes one of the rows not yet moved.
        const int r = int(random_.bounded(quint32(n)));
        const int taken = order[size_t(r)];
        order.erase(order.begin() + r);
        order.push_back(taken);
    }
    ListView3->beginBatch();
    ListView3->clearSelection();
    ListView3->reorderRows(order);
    ListView3->endBatch();
    MsgBox(this, tr("随机排序完成！"), PromptIcon::Information);
}

void fFileDownload::redownloadWhere(const std::function<bool(const DownloadItem&)>& matches, bool forceXxx)
{
    ListView3->beginBatch();
    for (int row = 0; row < ListView3->count(); ++row) {
        const DownloadItem it = item(row);
        // Each row is tested and requeued by its current position.
        if (matches(it)) RequeueItem(it, forceXxx);
    }
    ListView3->endBatch();
}

void fFileDownload::重新下载选中项()
{
    // Selected rows still waiting or downloading are skipped.
    redownloadWhere(
        [this](const DownloadItem& it) { return ListView3->isSelected(it.row()) && isDone(it.state()); },
        false);
}

void fFileDownload::重新下载出错项()
{
    redownloadWhere([](const DownloadItem& it) { return it.state() == Failed; }, false);
}

void fFileDownload::重新下载网页类型文件项()
{
    redownloadWhere(
        [](const DownloadItem& it) {
            // This pass also matches xml and forces "xxx" on every match, while the combined
            // command below matches only finished htm or html rows.
            return isDone(it.state()) && IsWebPageExtension(it.Extension(), WebPageKinds::HtmHtmlXml);
        },
        true);
}

void fFileDownload::重新下载出错项和网页项()
{
    redownloadWhere(
        [](const DownloadItem& it) {
            return it.state() == Failed ||
                   (it.state() == Finished && IsWebPageExtension(it.Extension(), WebPageKinds::HtmHtml));
        },
        false);
}

void fFileDownload::重新下载文件大小小于指定数字的项()
{
    // A cancelled box passes an empty string, which ends the command when ParseNumber yields no
    // number.
    const std::optional<QString> answer = InputBox(this, tr("请输入数字："));
    // Read by the routine that accepted it: "5,000" is five thousand, not nothing.
    const std::optional<double> number = ParseNumber(answer ? TrimSpaces(*answer) : QString());
    if (!number) return;
    const float limit = float(*number);
    redownloadWhere(
        [limit](const DownloadItem& it) {
            if (!isDone(it.state())) return false;
            bool sizeOk = false, receivedOk = false;
            // Commas are removed first, so "1,024" reads as 1024; a row word fails to parse, and
            // that row is not matched.
            const float size = QString(it.SizeText()).remove(QLatin1Char(',')).toFloat(&sizeOk);
            const float received = QString(it.ReceivedText()).remove(QLatin1Char(',')).toFloat(&receivedOk);
            // Only whole files count: with a limit of 50, a row showing size 30 and received 30 is
            // requeued, while one showing size 30 and received 20 is not.
            return sizeOk && receivedOk && received == size && limit > size;
        },
        false);
}

void fFileDownload::removeRows(const std::function<bool(int row)>& drop)
{
    if (refusedWhileTransferring()) return;
    ListView3->beginBatch();
    ListView3->removeRowsWhere(drop);
    ListView3->endBatch();
    // The count label is refreshed after the rows go.
    updateRowCountLabel();
}

void fFileDownload::清空()
{
    if (refusedWhileTransferring()) return;
    // The list is emptied only on Yes; the count label is refreshed either way.
    if (AskQuestion(this, tr("您确定要清空列表的所有信息吗？"), PromptButtons::YesNo, PromptIcon::None) ==
        PromptAnswer::Yes)
        ListView3->clear();
    updateRowCountLabel();
}

void fFileDownload::deleteFilesWhere(const std::function<bool(const DownloadItem&)>& matches)
{
    ListView3->beginBatch();
    for (int row = 0; row < ListView3->count(); ++row) {
        const DownloadItem it = item(row);
        if (!matches(it)) continue;
        // Progress is emptied even when DeleteItemFile leaves an unmarked file in place.
        it.clearProgress();
        DeleteItemFile(it);
    }
    ListView3->endBatch();
}

void fFileDownload::取消下载选中项()
{
    // Only DownloadBusy() stops this command.
    if (DownloadBusy()) {
        MsgBox(this, tr("停止下载后方可设置！"), PromptIcon::Critical);
        return;
    }
    ListView3->beginBatch();
    for (int row : ListView3->selectedRows())
        if (item(row).state() == Waiting) item(row).setState(Failed);
    ListView3->endBatch();
}

std::optional<DownloadItem> fFileDownload::selectedItem() const
{
    const QList<int> selected = ListView3->selectedRows();
    if (selected.isEmpty()) return std::nullopt;
    const int current = ListView3->currentRow();
    // The current row is preferred while it is selected; otherwise the first row selectedRows()
    // lists is used, so with rows 2 and 5 selected and row 7 current, the first listed one is
    // used.
    return item(selected.contains(current) ? current : selected.first());
}

void fFileDownload::打开下载文件()
{
    const std::optional<DownloadItem> it = selectedItem();
    if (!it) return;
    const QString path = ItemFilePath(*it);
    if (IsFilePresent(path))
        OpenFileWithShell(path, this);
    else
        MsgBox(this, tr("该文件不存在！"), PromptIcon::Critical);
}

void fFileDownload::打开文件所在文件夹()
{
    const std::optional<DownloadItem> it = selectedItem();
    if (!it) return;
    ShowFileInItsFolder(this, it->TargetFolder(), ItemFilePath(*it));
}

void fFileDownload::用记事本打开文件()
{
    const std::optional<DownloadItem> it = selectedItem();
    if (!it) return;
    const QString path = ItemFilePath(*it);
    if (!IsFilePresent(path)) {
        MsgBox(this, tr("该文件不存在！"), PromptIcon::Critical);
        return;
    }
    // The size is in KiB: a file of 2,097,152 bytes (2048 KiB) still opens, and one byte more is
    // refused.
    if (QFileInfo(path).size() / 1024.0 > 2048) {
        MsgBox(this, tr("该文件太大，超过了2M，不便于用记事本打开！"), PromptIcon::Critical);
        return;
    }
    OpenAsPlainText(path, this);
}

void fFileDownload::复制名称()
{
    const std::optional<DownloadItem> it = selectedItem();
    if (!it) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied before the name is set, so only plain text remains on it.
    clipboard->clear();
    clipboard->setText(it->BaseName());
}

void fFileDownload::检查文件是否存在()
{
    // An empty list returns at once and leaves the status panel as it was.
    if (ListView3->count() == 0) return;
    // A failed row never had its file: it keeps saying why it failed.
    int missing = 0;
    ListView3->beginBatch();
    for (int row = 0; row < ListView3->count(); ++row) {
        const DownloadItem it = item(row);
        if (it.state() == Failed || IsFilePresent(ItemFilePath(it))) continue;
        // Rows whose file is present keep whatever "百分比" already says; only missing files get the
        // word.
        it.setProgressWord(RowWord::FileMissing);
        ++missing;
    }
    ListView3->endBatch();
    // %n chooses the plural form for the count of missing files.
    StatusPanels[1]->setText(tr("检查完毕：%n个文件不存在", nullptr, missing));
}

void fFileDownload::检查并纠正磁盘文件类型()
{
    if (refusedWhileTransferring()) return;
    int corrected = 0;
    ListView3->beginBatch();
    for (int row = 0; row < ListView3->count(); ++row)
        if (CorrectItemFileType(item(row))) ++corrected;
    ListView3->endBatch();
    MsgBox(this, tr("纠正文件类型：%n个.", nullptr, corrected), PromptIcon::Information);
}

void fFileDownload::打开文件判断类型()
{
    const QString path =
        AskOpenFileName(this, QStringLiteral("fileType"), tr("打开文件判断类型"), QStringLiteral("*.* (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    const QString type = 打开文件判断文件类型(path);
    MsgBox(this, type.isEmpty() ? tr("目前还无法判断。") : tr("文件类型为：%1").arg(type),
           PromptIcon::Information);
}

void fFileDownload::导出名称(bool unfinishedOnly)
{
    // An empty list returns before any dialog is shown.
    if (ListView3->count() == 0) return;
    const QString path = AskSaveFileName(this, QStringLiteral("nameExport"), tr("导出名称"), QString(),
                                         QStringLiteral("*.txt (*.txt)"));
    if (path.isEmpty()) return;
    QByteArray text;
    // With unfinishedOnly set, Waiting, Downloading and Failed rows are all written; names are
    // written in the local 8-bit encoding, one per CRLF-ended line.
    for (int row = 0; row < ListView3->count(); ++row)
        if (!unfinishedOnly || item(row).state() != Finished)
            text += item(row).BaseName().toLocal8Bit() + "\r\n";
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any existing file untouched and shows the error.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        MsgBox(this, file.errorString(), PromptIcon::Critical);
}

void fFileDownload::批量替换网址()
{
    UrlReplace dialog(ListView3, this);
    // The dialog runs modally and works on ListView3 directly.
    dialog.exec();
}

void fFileDownload::autoRedownload()
{
    // Index 0 requeues failed rows, 1 web-page rows, and 2 both. With 2, the failed rows are
    // already Waiting when the web-page pass runs, so that pass, which needs done rows, only meets
    // finished pages.
    const int choice = Combo4->currentIndex();
    if (choice == 0 || choice == 2) 重新下载出错项();
    if (choice == 1 || choice == 2) 重新下载网页类型文件项();
    // The timer is enabled again whatever the choice, including one that requeues nothing.
    enable(Timer_Down);
}

} // namespace Lunovex
