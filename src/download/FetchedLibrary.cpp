// The library of fetched articles: opened with the window, asked as the scheduler takes a row (an
// article fetched before, whose file is still there, is not fetched again), written as each row
// ends as a whole PDF, closed with the window.

#include "download/FetchedLibrary.h"

#include "app/Globals.h"
#include "download/fFileDownload.h"
#include "net/HttpGet.h"
#include "pdf/TextIndexer.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"
#include "util/Doi.h"
#include "util/FileTypeSniff.h"
#include "util/PathNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace Lunovex {

QString LibraryKeyOf(const DownloadItem& item)
{
    QStringList alternatives = item.AddressList().split(QLatin1Char('|'));
    std::sort(alternatives.begin(), alternatives.end());
    return LibraryKey(ArticleDoi(item), alternatives.value(0));
}

QString ArticleDoi(const DownloadItem& item)
{
    const QString fromArticle = DoiFromAddress(item.ArticleAddress());
    return fromArticle.isEmpty() ? DoiFromAddress(选择url(item.AddressList())) : fromArticle;
}

QString ArticleWebAddress(const DownloadItem& item)
{
    const QString article = item.ArticleAddress();
    return article.isEmpty() ? 选择url(item.AddressList()) : article;
}

void fFileDownload::openLibrary()
{
    // The program's one library, which the library window asks too.
    int opened = -1;
    library_ = ProgramLibrary(&opened);
    if (!library_) return;
    // A library that cannot be read is moved aside and a new one begun: downloading never waits on it.
    if (opened == int(LibraryStore::Opened::Replaced))
        MsgBox(this,
               tr("已下载文献的记录已损坏，未能读取，文件已移到：%1。新的记录已建立。")
                   .arg(static_cast<LibraryStore*>(library_.data())->setAsidePath()),
               PromptIcon::Exclamation);
    // A later version's library is left as it is: without it nothing is skipped, and nothing recorded.
    if (opened == int(LibraryStore::Opened::Newer))
        MsgBox(this,
               tr("文献库由更新的版本创建，本版本无法使用：以前下载过的文献不会被跳过，新下载的文献也不会被"
                  "记录。请使用更新的版本。"),
               PromptIcon::Exclamation);
    if (!library_->isOpen()) {
        // One that could not be opened (another program holds it whole, a disk that refuses it for
        // now) is asked for again as each record comes; the status bar says so meanwhile.
        if (library_->state() == LibraryState::Unavailable) {
            const QString text = QCoreApplication::translate(
                "Lunovex::fLibrary", "文献库暂时无法打开（可能正被其他程序使用，或磁盘拒绝读写）。");
            libraryState_->setText(text);
            libraryState_->setToolTip(text);
            libraryState_->show();
        }
        return;
    }
    // What state it is in (a write it cannot do now, an index being made again) is said in the
    // status bar for as long as it lasts.
    const auto showState = [this] {
        const QString text = library_ ? LibraryStateText(*library_) : QString();
        libraryState_->setText(text);
        libraryState_->setToolTip(text);
        libraryState_->setVisible(!text.isEmpty());
    };
    connect(library_, &Library::stateChanged, this, showState);
    showState();
    // The text of each PDF recorded is indexed after it, and of those recorded before; never while
    // a transfer runs.
    indexer_ = new TextIndexer(
        library_, [this] { return DownloadBusy() || HttpGet::running() > 0; }, this);
    connect(library_, &Library::written, indexer_, [indexer = indexer_](const QString&, bool ok) {
        if (ok) indexer->start();
    });
    indexer_->start();
}

void fFileDownload::closeLibrary()
{
    // Its flow ends where it waits (a text asked of the PDF helper is taken back) before the library
    // is let go.
    delete indexer_;
    indexer_ = nullptr;
    // The library stays the program's, its writes going on.
    if (library_) disconnect(library_, nullptr, this, nullptr);
    library_ = nullptr;
}

bool fFileDownload::skipFetchedBefore(const DownloadItem& item)
{
    // Asked for again (重新下载), the article is fetched whatever the library holds, also when the
    // row waits again after a 429, a login or a cut: it is asked until its new file is in place.
    if (item.fetchAgain()) return false;
    if (!library_ || Globals().SkipFetchedBefore != 1) return false;
    const std::optional<LibraryRecord> record = library_->find(LibraryKeyOf(item));
    if (!record) return false;
    // A file moved, deleted or changed since (its size, its time of writing) is fetched again, and its
    // record then renewed; so is one that is no whole PDF any more.
    const QFileInfo file(record->filePath);
    if (!file.isFile() || file.size() != record->fileSize) return false;
    if (record->fileModified.isValid() && file.lastModified() != record->fileModified) return false;
    if (!PdfLooksWhole(record->filePath)) return false;

    // The row names the file it already has, so that a click, opening it and the exports find it;
    // its own place is kept for a later 重新下载.
    const QString length = QString::number(file.size());
    item.setOwnPlace(item.TargetFolder() + QLatin1Char('\n') + item.BaseName() + QLatin1Char('\n') +
                     item.Extension());
    item.setState(Finished);
    item.setTargetFolder(WithTrailingSeparator(QDir::toNativeSeparators(file.absolutePath())));
    item.setBaseName(file.completeBaseName());
    item.setExtension(file.suffix());
    item.setSizeText(length);
    item.setReceivedText(length);
    item.setProgressWord(RowWord::FetchedBefore);
    qCInfo(lcLibrary).noquote() << "fetched before:" << LoggableAddress(选择url(item.AddressList()));
    return true;
}

std::optional<LibraryRecord> fFileDownload::fetchedRecord(const DownloadItem& item) const
{
    return library_ ? library_->find(LibraryKeyOf(item)) : std::nullopt;
}

void fFileDownload::recordFetched(const DownloadItem& item, const ArticleMetadata& article)
{
    if (!library_ || item.state() != Finished || item.ProgressText() != QLatin1String("100%") ||
        item.Extension().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return;
    // Its only caller has just judged the file whole: it is not read again here.
    const QString path = ItemFilePath(item);
    if (!IsFilePresent(path)) return;
    if (!library_->isOpen() && library_->state() == LibraryState::Unavailable) openLibrary();
    if (!library_ || !library_->isOpen()) {
        qCInfo(lcLibrary).noquote() << "not recorded, no library:"
                                    << LoggableAddress(选择url(item.AddressList()));
        return;
    }

    LibraryRecord record;
    record.doi = ArticleDoi(item);
    // As harvested, or nothing: what the PDF says fills a title the row came without.
    record.title = item.Title();
    record.pdfAddress = 选择url(item.AddressList());
    record.articleAddress = item.ArticleAddress();
    record.resultPage = item.RefererPage();
    record.key = LibraryKeyOf(item);
    record.filePath = QFileInfo(path).absoluteFilePath();
    record.fetchedAt = QDateTime::currentDateTimeUtc();
    record.article = article;
    library_->add(record);
    readArticlePageLater(record);
}

} // namespace Lunovex
