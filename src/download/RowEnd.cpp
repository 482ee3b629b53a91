// The end of a row whose transfer brought a whole body, under either method: the file's kind by its
// content, whether a PDF is whole (asked of the PDF helper process, which also reads what it says of
// its article), and the earlier file a re-download replaces. A row says
// finished only with its whole file in its place; what it had before stays until then.

#include "download/fFileDownload.h"

#include "download/FailureReason.h"
#include "download/SaveNaming.h"
#include "flow/Wait.h"
#include "pdf/PdfReader.h"
#include "util/FileTypeSniff.h"
#include "util/PathNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace Lunovex {

Task<PdfChecked> CheckPdf(QString path)
{
    // Looked at now: a QFileInfo asks the file system only when first asked, so one first asked after
    // the answer would describe the file as it is then, not as it was read.
    const QFileInfo before(path);
    const qint64 sizeBefore = before.size();
    const QDateTime modifiedBefore = before.lastModified();
    PdfChecked result;
    if (!IsWholePdf(path)) co_return result;
    const PdfReport report = co_await PdfReader::shared().examine(path);
    const QFileInfo after(path);
    if (!after.isFile()) {
        result.checked = Checked::Gone;
        co_return result;
    }
    const bool whole = report.verdict != PdfVerdict::Unreadable;
    if (!whole || after.size() != sizeBefore || after.lastModified() != modifiedBefore)
        co_return result;
    result.checked = Checked::Whole;
    result.article = report.article;
    co_return result;
}

namespace {

// The file a transfer brought, until it is kept: a flow ended meanwhile (a stop, the window
// closing) leaves none of it, and its row ends as a stop leaves it.
class FetchedFile
{
public:
    FetchedFile(const DownloadItem& item, const QString& path) : item_(item), path_(path) {}
    ~FetchedFile()
    {
        if (kept_) return;
        QFile::remove(path_);
        if (item_.exists() && item_.state() == Downloading) {
            item_.setState(Failed);
            item_.setSizeWord(RowWord::DownloadCancelled);
        }
    }
    FetchedFile(const FetchedFile&) = delete;
    FetchedFile& operator=(const FetchedFile&) = delete;

    const QString& path() const { return path_; }
    void movedTo(const QString& path) { path_ = path; }
    void keep() { kept_ = true; }

private:
    DownloadItem item_;
    QString path_;
    bool kept_ = false;
};

// The row names the file at path: its folder, name and extension.
void nameFile(const DownloadItem& item, const QString& path)
{
    const QFileInfo file(path);
    item.setTargetFolder(WithTrailingSeparator(QDir::toNativeSeparators(file.absolutePath())));
    item.setBaseName(file.completeBaseName());
    item.setExtension(file.suffix());
}

// In one step, so that the earlier file is replaced whole or not at all; it keeps its permissions.
bool putInPlaceOf(const QString& fresh, const QString& earlier)
{
    QFile::setPermissions(fresh, QFileInfo(earlier).permissions());
    std::error_code failed;
    std::filesystem::rename(QFileInfo(fresh).filesystemAbsoluteFilePath(),
                            QFileInfo(earlier).filesystemAbsoluteFilePath(), failed);
    return !failed;
}

} // namespace

Task<> fFileDownload::endFetchedRow(DownloadItem item, QString fetched)
{
    FetchedFile file(item, fetched);
    if (!IsFilePresent(fetched)) {
        failFetchedRow(item, FileFault::Missing);
        co_return;
    }
    QString earlier = item.EarlierFile();
    if (!earlier.isEmpty() && (!IsFilePresent(earlier) || IsSamePath(earlier, fetched))) earlier.clear();
    const QString real = 打开文件判断文件类型(fetched);
    const QString kind = real.isEmpty() ? item.Extension() : real;
    // A new file of the earlier one's kind takes its place; anything else never does.
    const bool replacing =
        !earlier.isEmpty() && kind.compare(QFileInfo(earlier).suffix(), Qt::CaseInsensitive) == 0;

    if (!replacing) {
        if (!IsSamePath(fetched, ItemFilePath(item))) {
            // Written beside an earlier file it turned out not to replace (a web page where the PDF
            // was asked for): it takes a name of its own, never another file's.
            const QString own = UniqueFilePath(ItemFilePath(item.TargetFolder(), item.BaseName(), kind));
            if (!QFile::rename(fetched, own)) {
                failFetchedRow(item, FileFault::CannotReplace);
                co_return;
            }
            file.movedTo(own);
            nameFile(item, own);
        } else {
            CorrectItemFileType(item);
            file.movedTo(ItemFilePath(item));
        }
        // A web page where a file was asked for: kept for a look, but no article.
        if (IsWebPageExtension(item.Extension(), WebPageKinds::HtmHtmlXml)) {
            file.keep();
            failFetchedRow(item, FileFault::WebPage);
            co_return;
        }
    }

    ArticleMetadata article;
    if (kind.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        const PdfChecked pdf = co_await CheckPdf(file.path());
        const Checked checked = pdf.checked;
        article = pdf.article;
        // Stopped meanwhile (the flow was not ended with it): the stop has had the last word.
        if (!item.exists() || item.state() != Downloading) co_return;
        if (checked != Checked::Whole) {
            // The earlier file, untouched, is the row's file still.
            if (replacing) nameFile(item, earlier);
            failFetchedRow(item, checked == Checked::Gone ? FileFault::Missing : FileFault::NotWhole);
            co_return;
        }
    }
    if (replacing) {
        if (!putInPlaceOf(file.path(), earlier)) {
            nameFile(item, earlier);
            failFetchedRow(item, FileFault::CannotReplace);
            co_return;
        }
        nameFile(item, earlier);
    }
    file.keep();
    item.setEarlierFile(QString());
    item.setState(Finished);
    recordFetched(item, article);
}

void fFileDownload::failFetchedRow(const DownloadItem& item, FileFault fault)
{
    if (!item.exists()) return;
    item.setState(Failed);
    if (fault == FileFault::Missing) item.setProgressWord(RowWord::FileMissing);
    if (fault == FileFault::NotWhole) item.setProgressWord(RowWord::Incomplete);
    if (fault == FileFault::CannotReplace) item.setProgressWord(RowWord::CannotReplace);
    showFailureReason(item, FailureReasonCode(fault, ItemHost(item)));
}

} // namespace Lunovex
