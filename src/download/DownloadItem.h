#pragma once

#include <QString>
#include <QStringList>

namespace Lunovex {

class ReportList;

// The states of a download row, shown by its icon.
enum ItemState { Waiting = 1, Downloading = 2, Finished = 3, Failed = 4 };

// Columns of the download list: the row text and its five sub-items, then columns that are not
// shown: the article's title as it was harvested and the address its title linked to (for the
// library and the reference exports), and, while a row names a file fetched before in another run,
// the row's own folder, name and extension, and whether the user asked to fetch it again; then the
// words "文件大小" and "百分比" say, as numbers (RowWord), and why a failed row failed (its
// tooltip); then, while a re-download runs, the earlier file it is to replace; then the files its
// transfer made beside its name and holds (PendingFile::made), and the mark of the file the program
// put in place for it (FileMark). The row carries them, and the kept list keeps them.
enum DownloadColumn {
    ColumnName = 0,
    ColumnType,
    ColumnSize,
    ColumnReceived,
    ColumnProgress,
    ColumnFolder,
    ColumnTitle,
    ColumnArticleAddress,
    ColumnOwnPlace,
    ColumnFetchAgain,
    ColumnSizeWord,
    ColumnProgressWord,
    ColumnFailureReason,
    ColumnEarlierFile,
    ColumnMadeFiles,
    ColumnOwnFile
};

// The words a row shows in "文件大小" or "百分比" instead of a number. A row keeps the word beside
// its text, so that a kept list shows in the language of the window that reads it, whichever
// language wrote it.
enum class RowWord {
    None = 0,
    UnknownSize,       // 未知
    WaitingAgain,      // 等待重新下载
    DownloadFailed,    // 下载失败
    DownloadCancelled, // 下载取消
    TooLarge,          // 大文件，跳过
    ExistsSkipped,     // 已存在，跳过
    CannotReplace,     // 无法替换
    FileMissing,       // 不存在
    FetchedBefore,     // 以前已下载，跳过
    Incomplete,        // 文件不完整
    // The short forms of why a row failed, in "百分比" (the tooltip has the whole reason).
    WebPage,        // 网页
    SignInNeeded,   // 需要登录
    NotPdf,         // 不是PDF
    CutOff,         // 传输中断
    TimedOut,       // 超时
    HostNotFound,   // 找不到主机
    Refused,        // 拒绝连接
    BadCertificate, // 证书有误
    SecureChannel,  // 加密失败
    ProxyFault,     // 代理出错
    HeadTooLarge,   // 应答头太大
    NotHttp,        // 非HTTP应答
    BadRedirect,    // 重定向出错
    BodyTooLarge,   // 文件太大
    CannotWrite,    // 无法写入
    EmptyAnswer,    // 没有内容
    BadEncoding,    // 解压出错
    OtherFault,     // 出错
};
// The word in the interface's language; empty for None.
QString RowWordText(RowWord word);
// The word a text says, in Chinese or in English (a list kept before rows kept their words has only
// the text); None when it says none.
RowWord RowWordOf(const QString& text);
// A word as its column keeps it, and back (None for anything that is no word).
QString RowWordCode(RowWord word);
RowWord RowWordFromCode(const QString& code);

// One row of the download list, read and written through its fields. The address list is the
// row's key, the referring page its tag, the state its icon. The item follows its row by id, so it
// stays on the same row while rows are sorted, removed around it or given a new key; once its row
// is gone, reads are empty and writes do nothing.
class DownloadItem
{
public:
    DownloadItem(ReportList* list, int row);

    // The row's current position, -1 when it is gone.
    int row() const;
    bool exists() const { return row() >= 0; }

    QString AddressList() const;
    QString BaseName() const;
    void setBaseName(const QString& name) const;
    QString Extension() const;
    void setExtension(const QString& extension) const;
    QString SizeText() const;
    // A number (or nothing); the row then says no word there.
    void setSizeText(const QString& text) const;
    // A word, written in the interface's language and kept as a number beside it.
    void setSizeWord(RowWord word) const;
    RowWord sizeWord() const;
    QString ReceivedText() const;
    void setReceivedText(const QString& text) const;
    QString ProgressText() const;
    void setProgressText(const QString& text) const;
    void setProgressWord(RowWord word) const;
    RowWord progressWord() const;
    QString TargetFolder() const;
    void setTargetFolder(const QString& folder) const;
    QString RefererPage() const;
    // The title as harvested and the article's address; empty for a row that came without them.
    QString Title() const;
    QString ArticleAddress() const;
    // The row's own folder, name and extension while it names a file fetched before; empty else.
    QString OwnPlace() const;
    void setOwnPlace(const QString& place) const;
    // The user asked for the article again: the library is not asked until its new file is in place.
    bool fetchAgain() const;
    void setFetchAgain(bool again) const;
    // The file a re-download is to replace once a whole new one has come (its full path); empty
    // when the row has none. It stays where it is until then.
    QString EarlierFile() const;
    void setEarlierFile(const QString& path) const;
    // The files the row's transfer made in its folder and still holds (its body beside its name), so
    // that the list keeps them: after a crash they are what a restore removes.
    QStringList MadeFiles() const;
    void setMadeFiles(const QStringList& paths) const;
    // The mark of the file the program put in place for the row (FileMark), empty when none: the
    // row's file is the program's own, which its commands may delete, only while it matches.
    QString OwnFileMark() const;
    void setOwnFileMark(const QString& mark) const;
    // Why the row failed, in words; it keeps the reason's code (FailureReasonCode).
    QString FailureReason() const;
    void setFailureReason(const QString& code) const;
    ItemState state() const;
    void setState(ItemState state) const;
    // The state of the row at a position, for passes over the whole list that need no item.
    static ItemState stateAt(const ReportList* list, int row);
    static void setStateAt(ReportList* list, int row, ItemState state);

    // Empties "文件大小", "已下载数" and "百分比".
    void clearProgress() const;
    // The row ends as a stop leaves it: failed, "下载取消" in "文件大小" where sayCancelled asks,
    // and the percentage it reached, but never one that reads as a whole file: no file was placed.
    void endAsStopped(bool sayCancelled) const;

private:
    ReportList* list_;
    quint64 id_;
};

// The two sets of web-page extensions the download window knows, named once. Method one's end steps
// (its sound and its automatic login) and the list commands that name "HTM/HTML/xml" take xml too;
// method two's end, the problem count and the automatic re-download of web pages take htm and html.
enum class WebPageKinds { HtmHtml, HtmHtmlXml };
bool IsWebPageExtension(const QString& extension, WebPageKinds kinds);

// The first of the alternative addresses "a|b|c".
QString 选择url(const QString& addressList);
// The host of a row's first address: whom a failure of the row is about.
QString ItemHost(const DownloadItem& item);
// Rotates the alternatives: a|b gives b|a, a|b|c gives c|a|b; any other count is left as it is.
QString 对调url(const QString& addressList);

// folder & base, then "." & extension when there is one; folder is used as it is.
QString ItemFilePath(const QString& targetFolder, const QString& baseName, const QString& extension);
QString ItemFilePath(const DownloadItem& item);

} // namespace Lunovex
