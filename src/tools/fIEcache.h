#pragma once

#include "flow/Flow.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace Lunovex {

class ReportList;

// The cache viewer: the current user's browser cache entries, or every user's cache folders on the
// machine, listed with their files; deletes or copies them. Loaded without being shown it also does
// the one-step cache clearing of both main windows (ClearBrowserCache).
//
// Nothing outside a browser cache folder of this program is ever deleted: every delete is checked
// against the cache folders whatever the lists hold.
class fIEcache : public QDialog
{
    Q_OBJECT

public:
    explicit fIEcache(QWidget* parent = nullptr);

    // Which view the file list shows; the delete commands reload it.
    enum class View { None, MyCache, AllUsers };
    View shownView() const { return view_; }

    // The buttons: each starts its command as a flow of the viewer's, unless a command runs.
    void Command1_Click(); // 查看我的缓存
    void Command7_Click(); // 查看所有用户缓存
    void Command2_Click(); // 删除所选文件
    void Command3_Click(); // 全部删除
    void Command6_Click(); // 复制选中...
    bool busy() const { return flows_.anyRunning(); }

    // The commands themselves.
    Task<> showMyCache();
    void showAllUsers();
    Task<> deleteRows(QList<int> rows); // then the view shown is listed again
    QList<int> allRows() const;

    Task<> GetCacheURLList();
    Task<> 判断文件在缓存中文件路径();
    void 强制删除(const QString& path);
    void 删除空文件夹();

    QStringList ProfileFolderList;
    QStringList CacheFolderList;

private:
    void deleteRow(int row, const QStringList& allowed);
    void forceDelete(const QString& path, const QStringList& allowed);
    void removeEmptyFolders(const QStringList& allowed);
    Task<> reloadShownView();
    void writeCount(bool failed);
    void ListView1_ColumnClick(int column);
    QStringList deletableFolders() const;

    ReportList* ListView1 = nullptr;
    ReportList* ListView2 = nullptr;
    ReportList* ListView3 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command4 = nullptr;

    View view_ = View::None;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder; // the first click sorts descending
    // The cache sub-paths of the last all-users scan.
    QStringList cacheSubPaths_;
    Flows flows_; // last: its flows end before anything they use goes
};

// Opens the cache viewer modally over owner.
void ShowCacheViewer(QWidget* owner);

// Empties the browser's cache: the viewer, loaded unseen, lists and deletes the current user's
// entries and then every user's cache files; the running browser drops its cache too; the user is
// told "IE缓存清空完毕！". A flow of owner's.
Task<> ClearBrowserCache(QWidget* owner);

} // namespace Lunovex
