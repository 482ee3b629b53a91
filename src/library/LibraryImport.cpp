// The library window, bringing in PDFs the researcher already has: "导入PDF..." (a folder, with its
// subfolders) and files or folders dropped onto the window. Each PDF becomes a record that names it
// where it lies (nothing is copied), with what it says of its article and the DOI its first page
// states when it says none; its pages are indexed afterwards, in the background, by the window's
// indexer, so a folder of long manuals comes in quickly. A DOI the library has already is not added
// again; a file that cannot be read, what is not a PDF, a PDF that cannot be opened and a folder that
// cannot be read are counted and said.

#include "library/fLibrary.h"

#include "flow/Wait.h"
#include "library/ImportWalk.h"
#include "pdf/PdfReader.h"
#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "util/Doi.h"
#include "util/FileTypeSniff.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace Lunovex {

namespace {

const QString kImportPurpose = QStringLiteral("library-import");

} // namespace

void fLibrary::Command9_Click()
{
    const QString folder =
        Prompts::current().pickFolder(this, tr("选择要导入的PDF文件所在的文件夹（包括子文件夹）："),
                                      DialogStartFolder(kImportPurpose), true);
    if (folder.isEmpty()) return;
    RememberDialogFolder(kImportPurpose, folder);
    importPaths({folder});
}

void fLibrary::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void fLibrary::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    importPaths(paths);
}

void fLibrary::importPaths(const QStringList& paths)
{
    if (!library_ || !library_->isOpen()) {
        MsgBox(this,
               unavailable_.isEmpty() ? tr("文献库暂时无法打开（可能正被其他程序使用，或磁盘拒绝读写）。")
                                      : unavailable_,
               PromptIcon::Exclamation);
        return;
    }
    if (importing()) {
        MsgBox(this, tr("正在导入PDF，请等导入结束或取消以后再导入。"), PromptIcon::Information);
        return;
    }
    imported_ = {};
    import_ = flows_.start(importFiles(paths));
}

void fLibrary::Command8_Click()
{
    if (!importing()) return;
    import_->stop();
    MsgBox(this, tr("导入已取消。") + importSummary(), PromptIcon::Information);
}

QString fLibrary::importSummary() const
{
    QString summary = tr("新增%1篇；已在文献库中%2篇；无法打开的文件%3个；不是PDF文件%4个；无法读取的PDF%5个")
                          .arg(imported_.added)
                          .arg(imported_.already)
                          .arg(imported_.cannotOpen)
                          .arg(imported_.notPdf)
                          .arg(imported_.unreadable);
    // Those added without a DOI are filed by their file: said when there are any.
    if (imported_.withoutDoi > 0) summary += tr("；未能确定DOI的文件%1个").arg(imported_.withoutDoi);
    summary += tr("。");
    if (imported_.unreadableFolders > 0)
        summary += tr("无法读取的文件夹%1个，其中的文件没有导入。").arg(imported_.unreadableFolders);
    return summary;
}

Task<> fLibrary::importFiles(QStringList paths)
{
    // The progress shows while the import runs, however it ends; the list then shows what came.
    struct Showing
    {
        fLibrary* w;
        explicit Showing(fLibrary* window) : w(window)
        {
            w->ProgressBar1->setRange(0, 0);
            w->ProgressBar1->show();
            w->Command8->show();
            w->Command9->setEnabled(false);
        }
        ~Showing()
        {
            w->ProgressBar1->hide();
            w->Command8->hide();
            w->Command9->setEnabled(true);
            w->importProgress_.clear();
            w->showCount();
            if (w->library_) w->library_->list();
        }
    } showing(this);

    auto walk = [paths] { return FilesToImport(paths); };
    const FilesFound found = co_await runAside(std::move(walk));
    imported_.unreadableFolders = found.unreadableFolders;
    const QStringList& files = found.files;
    ProgressBar1->setRange(0, int(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A file that is no PDF, or cannot be read, is told without a wait: a folder of thousands of
        // them still lets the window serve its events (the progress, a cancel) as it goes.
        co_await breathe();
        ProgressBar1->setValue(int(i));
        importProgress_ = tr("正在导入PDF：%1/%2").arg(i + 1).arg(files.size());
        showCount();
        const QString file = files[i];
        // What the file is, by the program's one rule: a file that cannot be read (no permission, an
        // error of the disk, gone meanwhile) is not taken for one that is no PDF.
        const BodyLook look = LookAtFile(file);
        if (!look.read) {
            ++imported_.cannotOpen;
            continue;
        }
        if (look.kind != QLatin1String("pdf")) {
            ++imported_.notPdf;
            continue;
        }
        const PdfReport report = co_await PdfReader::shared().examine(file);
        if (report.verdict != PdfVerdict::Readable && report.verdict != PdfVerdict::Locked) {
            // One that went while it was examined was not a PDF that could not be read.
            ++(QFileInfo(file).isFile() ? imported_.unreadable : imported_.cannotOpen);
            continue;
        }
        // Of its text only the first page, for the article's own DOI where the PDF names none and
        // the page leaves no doubt which it is (a correction names the article it corrects); its
        // pages are indexed after it is added. Without one it is filed by its file.
        QString doi = report.article.doi;
        if (doi.isEmpty() && report.verdict == PdfVerdict::Readable) {
            const PdfPages first = co_await PdfReader::shared().firstPagesText(file, 1);
            if (!first.pages.isEmpty()) doi = OwnDoiOnFirstPage(first.pages.first().text);
        }
        LibraryRecord record;
        record.key = LibraryKey(doi, QUrl::fromLocalFile(file).toString());
        if (!library_ || library_->find(record.key)) {
            ++imported_.already;
            continue;
        }
        record.doi = doi;
        record.article = report.article;
        record.title =
            report.article.title.isEmpty() ? QFileInfo(file).completeBaseName() : report.article.title;
        record.pdfAddress = QUrl::fromLocalFile(file).toString();
        record.filePath = file;
        record.fetchedAt = QDateTime::currentDateTimeUtc();
        library_->add(record);
        ++imported_.added;
        if (doi.isEmpty()) ++imported_.withoutDoi;
    }
    ProgressBar1->setValue(int(files.size()));
    MsgBox(this, tr("导入完成：") + importSummary(), PromptIcon::Information);
}

} // namespace Lunovex
