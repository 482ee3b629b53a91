/*
 * A download row lives as cells of one ReportList row, and DownloadItem reaches each field through
 * that row's cells. It keeps the list and the row's id, not its index, and looks the index up
 * again on every call, so an item still reaches its row after rows above it move. Status words are
 * written twice: the translated text in a visible column and the word's number in a companion
 * column, so the word can be read back whatever language wrote it. Free helpers pick and rotate
 * "|"-separated address lists and build a row's file path.
 */
#include "download/DownloadItem.h"

#include "app/Language.h"
#include "download/FailureReason.h"
#include "widgets/ReportList.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <array>

namespace Lunovex {

namespace {

// The words in RowWord's order, in the download window's context as the window writes them.
const std::array<const char*, 29> kRowWords = {
    "",
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "未知"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "等待重新下载"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "下载失败"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "下载取消"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "大文件，跳过"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "已存在，跳过"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "无法替换"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "不存在"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "以前已下载，跳过"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "文件不完整"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "网页"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "需要登录"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "不是PDF"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "传输中断"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "超时"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "找不到主机"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "拒绝连接"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "证书有误"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "加密失败"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "代理出错"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "应答头太大"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "非HTTP应答"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "重定向出错"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "文件太大"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "无法写入"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "没有内容"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "解压出错"),
    QT_TRANSLATE_NOOP("Lunovex::fFileDownload", "出错"),
};
// Entry 0 is the empty text for None, so the table needs one entry past OtherFault; adding a
// RowWord without its text stops the build here.
static_assert(kRowWords.size() == size_t(RowWord::OtherFault) + 1, "a text for every word");

// Writes the text and the number together. The plain-text setters clear the number column instead,
// so a free text is never read back as a word.
void writeWord(ReportList* list, int row, int textColumn, int wordColumn, RowWord word)
{
    list->setCell(row, textColumn, RowWordText(word));
    list->setCell(row, wordColumn, RowWordCode(word));
}

} // namespace

// None, or a number past the table, gives an empty text. Otherwise the Chinese source is
// translated in the window's context at call time; for example, RowWord(3) gives "下载失败" or its
// translation.
QString RowWordText(RowWord word)
{
    const auto index = size_t(word);
    if (word == RowWord::None || index >= kRowWords.size()) return {};
    return QCoreApplication::translate("Lunovex::fFileDownload", kRowWords[index]);
}

// Compares the trimmed text with each Chinese source and its English translation, starting at 1 so
// the empty entry never matches. The first match wins, and a text matching neither gives None.
RowWord RowWordOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return RowWord::None;
    for (size_t i = 1; i < kRowWords.size(); ++i)
        if (t == QString::fromUtf8(kRowWords[i]) ||
            t == TranslatedInto(InterfaceLanguage::English, "Lunovex::fFileDownload", kRowWords[i]))
            return RowWord(i);
    return RowWord::None;
}

// None gives an empty code, so its number cell stays as empty as a cell that holds no word.
QString RowWordCode(RowWord word)
{
    return word == RowWord::None ? QString() : QString::number(int(word));
}

// Text that is not a number, 0, a negative number or one past the table all give None; for
// example, "3" gives RowWord(3).
RowWord RowWordFromCode(const QString& code)
{
    bool ok = false;
    const int value = code.toInt(&ok);
    return ok && value > 0 && size_t(value) < kRowWords.size() ? RowWord(value) : RowWord::None;
}

// Keeping the id rather than the row number lets the item survive sorting and removals above it.
DownloadItem::DownloadItem(ReportList* list, int row) : list_(list), id_(list->rowId(row)) {}

int DownloadItem::row() const
{
    return list_->indexOfId(id_);
}

QString DownloadItem::AddressList() const
{
    return list_->key(row());
}

QString DownloadItem::BaseName() const
{
    return list_->text(row());
}

void DownloadItem::setBaseName(const QString& name) const
{
    list_->setText(row(), name);
}

QString DownloadItem::Extension() const
{
    return list_->cell(row(), ColumnType);
}

void DownloadItem::setExtension(const QString& extension) const
{
    list_->setCell(row(), ColumnType, extension);
}

QString DownloadItem::SizeText() const
{
    return list_->cell(row(), ColumnSize);
}

// Clearing the number cell marks the size as plain text rather than a word.
void DownloadItem::setSizeText(const QString& text) const
{
    const int at = row();
    list_->setCell(at, ColumnSize, text);
    list_->setCell(at, ColumnSizeWord, QString());
}

void DownloadItem::setSizeWord(RowWord word) const
{
    writeWord(list_, row(), ColumnSize, ColumnSizeWord, word);
}

RowWord DownloadItem::sizeWord() const
{
    return RowWordFromCode(list_->cell(row(), ColumnSizeWord));
}

QString DownloadItem::ReceivedText() const
{
    return list_->cell(row(), ColumnReceived);
}

void DownloadItem::setReceivedText(const QString& text) const
{
    list_->setCell(row(), ColumnReceived, text);
}

QString DownloadItem::ProgressText() const
{
    return list_->cell(row(), ColumnProgress);
}

// As with the size, a progress text drops any word number that stood before it.
void DownloadItem::setProgressText(const QString& text) const
{
    const int at = row();
    list_->setCell(at, ColumnProgress, text);
    list_->setCell(at, ColumnProgressWord, QString());
}

void DownloadItem::setProgressWord(RowWord word) const
{
    writeWord(list_, row(), ColumnProgress, ColumnProgressWord, word);
}

RowWord DownloadItem::progressWord() const
{
    return RowWordFromCode(list_->cell(row(), ColumnProgressWord));
}

QString DownloadItem::TargetFolder() const
{
    return list_->cell(row(), ColumnFolder);
}

void DownloadItem::setTargetFolder(const QString& folder) const
{
    list_->setCell(row(), ColumnFolder, folder);
}

QString DownloadItem::RefererPage() const
{
    return list_->tag(row()).toString();
}

QString DownloadItem::Title() const
{
    return list_->cell(row(), ColumnTitle);
}

QString DownloadItem::ArticleAddress() const
{
    return list_->cell(row(), ColumnArticleAddress);
}

QString DownloadItem::OwnPlace() const
{
    return list_->cell(row(), ColumnOwnPlace);
}

void DownloadItem::setOwnPlace(const QString& place) const
{
    // These bookkeeping setters write only while exists() holds.
    if (exists()) list_->setCell(row(), ColumnOwnPlace, place);
}

bool DownloadItem::fetchAgain() const
{
    // Any non-empty cell counts as true; the setter writes "1" or clears the cell.
    return !list_->cell(row(), ColumnFetchAgain).isEmpty();
}

void DownloadItem::setFetchAgain(bool again) const
{
    if (exists()) list_->setCell(row(), ColumnFetchAgain, again ? QStringLiteral("1") : QString());
}

QString DownloadItem::EarlierFile() const
{
    return list_->cell(row(), ColumnEarlierFile);
}

void DownloadItem::setEarlierFile(const QString& path) const
{
    if (exists()) list_->setCell(row(), ColumnEarlierFile, path);
}

QStringList DownloadItem::MadeFiles() const
{
    // The paths share one cell, joined by newlines. An empty cell must give an empty list, since
    // splitting it would give one empty path.
    const QString paths = list_->cell(row(), ColumnMadeFiles);
    return paths.isEmpty() ? QStringList() : paths.split(QLatin1Char('\n'));
}

void DownloadItem::setMadeFiles(const QStringList& paths) const
{
    if (exists()) list_->setCell(row(), ColumnMadeFiles, paths.join(QLatin1Char('\n')));
}

QString DownloadItem::OwnFileMark() const
{
    return list_->cell(row(), ColumnOwnFile);
}

void DownloadItem::setOwnFileMark(const QString& mark) const
{
    if (exists()) list_->setCell(row(), ColumnOwnFile, mark);
}

QString DownloadItem::FailureReason() const
{
    // The cell holds a code, and FailureReasonWords turns it into words for display.
    return FailureReasonWords(list_->cell(row(), ColumnFailureReason));
}

void DownloadItem::setFailureReason(const QString& code) const
{
    if (exists()) list_->setCell(row(), ColumnFailureReason, code);
}

// The icon list holds the four states in order, so a state's icon is its number less one.
ItemState DownloadItem::stateAt(const ReportList* list, int row)
{
    return ItemState(list->icon(row) + 1);
}

void DownloadItem::setStateAt(ReportList* list, int row, ItemState state)
{
    // The icon index is the state less one, the inverse of stateAt.
    list->setIcon(row, int(state) - 1);
    // Why it failed belongs to that failure only: a row that goes on says nothing of it any more.
    if (state != Failed && !list->cell(row, ColumnFailureReason).isEmpty())
        list->setCell(row, ColumnFailureReason, QString());
}

ItemState DownloadItem::state() const
{
    return stateAt(list_, row());
}

void DownloadItem::setState(ItemState state) const
{
    setStateAt(list_, row(), state);
}

// Marks the row as failed. It writes the cancelled word on the size only when asked, and replaces
// a progress of "100%" with that word so a stopped row never looks complete.
void DownloadItem::endAsStopped(bool sayCancelled) const
{
    setState(Failed);
    if (sayCancelled) setSizeWord(RowWord::DownloadCancelled);
    if (ProgressText() == QLatin1String("100%")) setProgressWord(RowWord::DownloadCancelled);
}

// Goes through the setters so the size and progress word numbers are cleared as well.
void DownloadItem::clearProgress() const
{
    setSizeText({});
    setReceivedText({});
    setProgressText({});
}

bool IsWebPageExtension(const QString& extension, WebPageKinds kinds)
{
    // The comparison ignores case; "xml" counts as a web page only under HtmHtmlXml.
    const QString e = extension.toLower();
    return e == QLatin1String("htm") || e == QLatin1String("html") ||
           (kinds == WebPageKinds::HtmHtmlXml && e == QLatin1String("xml"));
}

QString ItemHost(const DownloadItem& item)
{
    // Uses the host of the first address in the list.
    return QUrl(选择url(item.AddressList())).host();
}

QString 选择url(const QString& addressList)
{
    // Takes the text before the first "|", or the whole list when there is none; for example,
    // "a|b" gives "a".
    const qsizetype bar = addressList.indexOf(QLatin1Char('|'));
    return bar >= 0 ? addressList.left(bar) : addressList;
}

QString 对调url(const QString& addressList)
{
    // Moves the last address to the front: "a|b" gives "b|a" and "a|b|c" gives "c|a|b". Any other
    // count comes back unchanged.
    const QStringList parts = addressList.split(QLatin1Char('|'));
    if (parts.size() == 2) return parts[1] + QLatin1Char('|') + parts[0];
    if (parts.size() == 3) return parts[2] + QLatin1Char('|') + parts[0] + QLatin1Char('|') + parts[1];
    return addressList;
}

QString ItemFilePath(const QString& targetFolder, const QString& baseName, const QString& extension)
{
    // No separator is added between the folder and the name, so the folder must end with one. An
    // empty extension adds no dot; for example, "D:/a/", "x" and "pdf" give "D:/a/x.pdf".
    return extension.isEmpty() ? targetFolder + baseName
                               : targetFolder + baseName + QLatin1Char('.') + extension;
}

QString ItemFilePath(const DownloadItem& item)
{
    return ItemFilePath(item.TargetFolder(), item.BaseName(), item.Extension());
}

} // namespace Lunovex
