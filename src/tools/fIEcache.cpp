#include "tools/fIEcache.h"

#include "app/Globals.h"
#include "app/WindowPlacement.h"
#include "flow/Wait.h"
#include "platform/Captions.h"
#include "platform/Prompts.h"
#include "tools/CacheFolders.h"
#include "tools/FolderWalk.h"
#include "tools/Form_Copy_Move.h"
#include "util/Product.h"
#include "web/UrlCache.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace Lunovex {

namespace {

enum FileColumn { ColumnUrl = 0, ColumnType = 1, ColumnSize = 2, ColumnFilePath = 3 };

// A file of another user's cache is listed under this word and the user's name, in place of an
// address; what a row is, is read back from it.
QString userPrefix()
{
    return QCoreApplication::translate("Lunovex::fIEcache", "用户:");
}

// Sizes sort by value: twelve digits with leading zeros for the sort.
QString paddedSize(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(value, 12, 10, QLatin1Char('0')) : text;
}

QString lastNameOf(const QString& folder)
{
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

} // namespace

fIEcache::fIEcache(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fIEcache"));
    setWindowTitle(Product::windowCaption(tr("IE浏览器Cookie 缓存和历史列表")));
    setWindowIcon(QApplication::windowIcon());
    resize(900, 600);
    FitOnScreen(this);

    ListView1 = Named(new ReportList(this), "ListView1");
    ListView1->addColumn(QStringLiteral("URL"), 360);
    ListView1->addColumn(QStringLiteral("TYPE"), 60);
    ListView1->addColumn(QStringLiteral("SIZE(Byte)"), 90, Qt::AlignRight);
    ListView1->addColumn(QStringLiteral("FilePath"), 300);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    ListView2 = Named(new ReportList(this), "ListView2");
    ListView2->addColumn(tr("用户名"), 100);
    ListView2->addColumn(tr("文件夹"), 300);
    ListView3 = Named(new ReportList(this), "ListView3");
    ListView3->addColumn(tr("文件夹"), 400);
    for (ReportList* list : {ListView2, ListView3})
        list->setMaximumHeight(150);
    ListView1->shareWidthAmong({ColumnUrl, ColumnFilePath});
    ListView2->shareWidthAmong({1});
    ListView3->shareWidthAmong({0});
    for (ReportList* list : {ListView1, ListView2, ListView3})
        PaintListStripes(list, false, 0);

    Label1 = Named(new QLabel(QStringLiteral("000"), this), "Label1");
    Command1 = Named(new QPushButton(tr("查看我的缓存"), this), "Command1");
    Command7 = Named(new QPushButton(tr("查看所有用户缓存"), this), "Command7");
    Command2 = Named(new QPushButton(tr("删除所选文件"), this), "Command2");
    Command3 = Named(new QPushButton(tr("全部删除"), this), "Command3");
    Command6 = Named(new QPushButton(tr("复制选中..."), this), "Command6");
    Command4 = Named(new QPushButton(tr("关闭"), this), "Command4");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1, 1);
    auto* folders = new QHBoxLayout;
    folders->addWidget(ListView2, 1);
    folders->addWidget(ListView3, 1);
    layout->addLayout(folders);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    for (QPushButton* button : {Command1, Command7, Command2, Command3, Command6, Command4})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    KeepCaptionWhole(this);

    connect(Command1, &QPushButton::clicked, this, &fIEcache::Command1_Click);
    connect(Command7, &QPushButton::clicked, this, &fIEcache::Command7_Click);
    connect(Command2, &QPushButton::clicked, this, &fIEcache::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &fIEcache::Command3_Click);
    connect(Command6, &QPushButton::clicked, this, &fIEcache::Command6_Click);
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &ReportList::columnHeaderClicked, this, &fIEcache::ListView1_ColumnClick);
}

// ---- 查看我的缓存 ----

void fIEcache::Command1_Click()
{
    if (busy()) return;
    flows_.start(showMyCache());
}

Task<> fIEcache::showMyCache()
{
    co_await GetCacheURLList();
    AutoSizeListColumns(ListView1, kFitContentsAndHeader);
    view_ = View::MyCache;
}

Task<> fIEcache::GetCacheURLList()
{
    ListView1->clear();
    ListView1->beginBatch();
    UrlCache::browser().pruneCopies();
    UrlCache::Enumeration entries(UrlCache::browser());
    UrlCacheEntry entry;
    while (entries.next(entry)) {
        if (!(entry.type & UrlCacheEntry::NormalEntry)) continue;
        const int row = ListView1->addRow(QString(), entry.sourceUrl);
        ListView1->setCell(row, ColumnType, UrlExtension(entry.sourceUrl, nullptr));
    }
    ListView1->endBatch();
    writeCount(entries.failed());
    if (!entries.failed()) co_await 判断文件在缓存中文件路径();
}

Task<> fIEcache::判断文件在缓存中文件路径()
{
    // Each entry's resource is copied out of the cache aside; a click on a header may sort the rows
    // meanwhile, so each row is followed by its id, not by its place.
    QList<quint64> ids;
    QStringList addresses;
    for (int row = 0; row < ListView1->count(); ++row) {
        ids.append(ListView1->rowId(row));
        addresses.append(ListView1->text(row));
    }
    struct Found
    {
        QString path;
        qint64 size = -1;
    };
    const QString cacheFolder = UrlCache::browserCacheFolder();
    auto lookUp = [cacheFolder, addresses] {
        UrlCache cache(cacheFolder);
        QList<Found> files;
        for (const QString& address : addresses) {
            UrlCacheEntry entry;
            Found file;
            if (cache.lookup(address, &entry) && !entry.localFile.isEmpty()) {
                const QFileInfo info(entry.localFile);
                if (info.isFile()) file = {entry.localFile, info.size()};
            }
            files.append(file);
        }
        return files;
    };
    const QList<Found> found = co_await runAside(std::move(lookUp));
    for (qsizetype i = 0; i < ids.size() && i < found.size(); ++i) {
        const int row = ListView1->indexOfId(ids[i]);
        if (row < 0 || found[i].size < 0) continue;
        ListView1->setCell(row, ColumnFilePath, found[i].path);
        ListView1->setCell(row, ColumnSize, QString::number(found[i].size));
        // An address without an extension (a page such as ".../search") takes its file's, which names
        // the kind the server said it sent, as the all-users view reads it.
        if (ListView1->cell(row, ColumnType).isEmpty())
            ListView1->setCell(row, ColumnType, UrlExtension(found[i].path, nullptr));
    }
}

void fIEcache::writeCount(bool failed)
{
    const int count = ListView1->count();
    Label1->setText(failed ? tr("出错!!!共有%n 个文件", nullptr, count)
                           : tr("共有%n 个文件", nullptr, count));
}

// ---- 查看所有用户缓存 ----

void fIEcache::Command7_Click()
{
    if (busy()) return;
    showAllUsers();
}

void fIEcache::showAllUsers()
{
    ListView1->clear();

    const QString mine = GetInternetCacheFolder();
    const UserCacheLayout layout = LocateUserCaches(mine, QDir::homePath(), Globals().OsDescription);
    cacheSubPaths_ = layout.cacheSubPaths;
    ProfileFolderList = {QString()};
    CacheFolderList = {QString()};
    ListView2->clear();
    ListView3->clear();

    const auto addUser = [this](const QString& name, const QString& folder) {
        const int row = ListView2->addRow(QString(), name);
        ListView2->setCell(row, 1, folder);
        ListSubfolders(folder, CacheFolderList, true);
    };
    if (layout.profilesFolder.isEmpty()) {
        // The cache lies outside the home folder: only the current user's can be found.
        if (QFileInfo(mine).isDir()) addUser(lastNameOf(QDir::homePath()), mine);
    } else {
        ListSubfolders(layout.profilesFolder, ProfileFolderList, false);
        for (const QString& profile : std::as_const(ProfileFolderList)) {
            if (profile.isEmpty()) continue;
            for (const QString& subPath : layout.cacheSubPaths) {
                const QString folder = QDir::cleanPath(profile) + subPath;
                if (QFileInfo(folder).isDir()) addUser(lastNameOf(profile), folder);
            }
        }
    }
    for (const QString& folder : std::as_const(CacheFolderList))
        if (!folder.isEmpty()) ListView3->addRow(QString(), folder);

    ListView1->beginBatch();
    for (int user = 0; user < ListView2->count(); ++user) {
        QStringList files{QString()};
        ListFiles(ListView2->cell(user, 1), files, true);
        for (const QString& path : std::as_const(files)) {
            if (path.isEmpty()) continue;
            const int row = ListView1->addRow(QString(), userPrefix() + ListView2->text(user));
            ListView1->setCell(row, ColumnType, UrlExtension(path, nullptr));
            ListView1->setCell(row, ColumnSize, QString::number(QFileInfo(path).size()));
            ListView1->setCell(row, ColumnFilePath, path);
        }
    }
    ListView1->endBatch();

    writeCount(false);
    for (ReportList* list : {ListView1, ListView2, ListView3})
        AutoSizeListColumns(list, kFitContentsAndHeader);
    view_ = View::AllUsers;
}

// ---- 删除所选文件, 全部删除 ----

void fIEcache::Command2_Click()
{
    if (busy()) return;
    QList<int> rows = ListView1->selectedRows();
    std::sort(rows.begin(), rows.end());
    flows_.start(deleteRows(rows));
}

void fIEcache::Command3_Click()
{
    if (busy()) return;
    flows_.start(deleteRows(allRows()));
}

QList<int> fIEcache::allRows() const
{
    QList<int> rows;
    for (int row = 0; row < ListView1->count(); ++row)
        rows.append(row);
    return rows;
}

Task<> fIEcache::deleteRows(QList<int> rows)
{
    // The cache folders are found once for the whole command.
    const QStringList allowed = deletableFolders();
    for (int row : std::as_const(rows))
        deleteRow(row, allowed);
    removeEmptyFolders(allowed);
    co_await reloadShownView();
}

void fIEcache::deleteRow(int row, const QStringList& allowed)
{
    const QString text = ListView1->text(row);
    const QString path = ListView1->cell(row, ColumnFilePath);
    if (text.startsWith(userPrefix())) {
        // A file of a user's cache folder; text files stay.
        if (ListView1->cell(row, ColumnType).toLower() != QLatin1String("txt") && !path.isEmpty())
            forceDelete(path, allowed);
        return;
    }
    if (text.isEmpty() || text.contains(QLatin1String("cookie"), Qt::CaseInsensitive)) return;
    UrlCache::browser().remove(text);
    if (!path.isEmpty()) forceDelete(path, allowed);
}

Task<> fIEcache::reloadShownView()
{
    switch (view_) {
    case View::MyCache:
        co_await showMyCache();
        break;
    case View::AllUsers:
        showAllUsers();
        break;
    case View::None:
        break;
    }
}

QStringList fIEcache::deletableFolders() const
{
    QStringList folders;
    const QString mine = GetInternetCacheFolder();
    if (!IsHomeOrAbove(mine, QDir::homePath())) folders.append(mine);
    for (int row = 0; row < ListView2->count(); ++row) {
        const QString folder = ListView2->cell(row, 1);
        for (const QString& subPath : cacheSubPaths_)
            if (IsUsableCacheFolder(folder, subPath) && !IsHomeOrAbove(folder, QDir::homePath()))
                folders.append(folder);
    }
    return folders;
}

void fIEcache::强制删除(const QString& path)
{
    forceDelete(path, deletableFolders());
}

void fIEcache::forceDelete(const QString& path, const QStringList& allowed)
{
    // Whatever a row says, only what lies inside a browser cache of this program goes.
    if (!LiesInsideFolders(path, allowed)) return;
    const QFileInfo file(path);
    if (file.isDir() || (!file.exists() && !file.isSymLink())) return;
    // A link's own permissions are not the target's: a link is removed as it is.
    if (!file.isSymLink())
        QFile::setPermissions(path, file.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (!QFile::remove(path) && QFileInfo::exists(path)) QFile::remove(path);
}

void fIEcache::删除空文件夹()
{
    removeEmptyFolders(deletableFolders());
}

void fIEcache::removeEmptyFolders(const QStringList& allowed)
{
    // Deeper folders were found later and go before their parents.
    for (qsizetype i = CacheFolderList.size() - 1; i >= 0; --i) {
        const QString& folder = CacheFolderList[i];
        if (folder.isEmpty()) continue;
        const QFileInfo info(folder);
        if (!info.isDir() || info.isSymLink() || !LiesInsideFolders(folder, allowed)) continue;
        QDir().rmdir(folder); // fails, as it should, while the folder holds anything
    }
}

// ---- 复制选中..., sorting ----

void fIEcache::Command6_Click()
{
    if (busy()) return;
    QList<int> rows = ListView1->selectedRows();
    std::sort(rows.begin(), rows.end());
    Form_Copy_Move dialog(this);
    for (int row : std::as_const(rows)) {
        const QString path = ListView1->cell(row, ColumnFilePath);
        if (!path.isEmpty()) dialog.FileList.append(path);
    }
    dialog.MoveMode = false;
    dialog.setWindowTitle(tr("复制文件：%n 个文件...", nullptr, int(dialog.FileList.size())));
    dialog.exec();
}

void fIEcache::ListView1_ColumnClick(int column)
{
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (column == ColumnSize)
        ListView1->sortOnceBy([this](int row) { return paddedSize(ListView1->cell(row, ColumnSize)); },
                              sortOrder_);
    else
        ListView1->sortOnce(column, sortOrder_);
}

// ---- the windows' entries ----

void ShowCacheViewer(QWidget* owner)
{
    fIEcache viewer(owner);
    viewer.exec();
}

Task<> ClearBrowserCache(QWidget* owner)
{
    {
        // Loaded, never shown; a dialog of owner's, so that it goes with owner and never on its own.
        const std::unique_ptr<fIEcache> viewer = std::make_unique<fIEcache>(owner);
        co_await viewer->showMyCache();
        co_await viewer->deleteRows(viewer->allRows());
        viewer->showAllUsers();
        co_await viewer->deleteRows(viewer->allRows());
    }
    UrlCache::clearBrowserCache();
    MsgBox(owner, fIEcache::tr("IE缓存清空完毕！"), PromptIcon::Information);
}

} // namespace Lunovex
