// References the user already has (a .bib, an .ris, CSL-JSON, a text of DOIs), chosen in the list
// menu or dropped on the list, become waiting rows for the platform's articles among them: each at
// its PDF address as a harvest makes it, named after its title (else its DOI), in a folder asked
// once. What the library has ends at once as fetched before; what cannot be fetched is said, and can
// be copied.

#include "download/fFileDownload.h"

#include "app/CommandLine.h"
#include "app/Globals.h"
#include "app/fSeleFileSavePath.h"
#include "download/DownloadItem.h"
#include "download/SaveNaming.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "util/PlatformAddresses.h"
#include "util/Product.h"
#include "util/ReferenceReading.h"
#include "widgets/ReportList.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace Lunovex {

namespace {

// The references (and unreadable files) the summary names one by one; the rest are counted (and
// copied whole). With each line cut to kLongestLine, the box, its question and its buttons fit a
// screen of 800x600.
constexpr int kNamedInSummary = 8;
constexpr qsizetype kLongestLine = 60;

struct FileReading
{
    QString path;
    ReferenceReading reading;
};

FileReading readReferenceFile(const QString& path)
{
    if (!QFileInfo::exists(path) && IsWrittenReference(path)) return {path, ReadReferenceText(path)};
    return {path, ReadReferenceFileAt(path)};
}

// The first lines of a list as the summary shows them, each cut to what a box shows on a line or two
// (a title of 2,000 letters, or a path as long, would make the box taller than the screen); what is
// copied stays whole.
QString namedInSummary(const QStringList& lines)
{
    QStringList named;
    for (const QString& line : lines.mid(0, kNamedInSummary))
        named.append(line.size() > kLongestLine ? line.left(kLongestLine - 1) + QChar(u'…') : line);
    return named.join(QLatin1Char('\n'));
}

// How a reference the list did not take is named in the summary: its DOI and title, else what it has.
QString referenceLine(const ReadReference& reference)
{
    QStringList parts;
    if (!reference.doi.isEmpty()) parts.append(reference.doi);
    if (!reference.title.isEmpty()) parts.append(reference.title);
    if (parts.isEmpty()) parts.append(reference.address);
    return parts.join(QLatin1String("  "));
}

} // namespace

void fFileDownload::导入参考文献()
{
    const QString path =
        Prompts::current().openFileName(this, tr("导入参考文献"), Globals().SaveFolder,
                                        tr("参考文献 (*.bib *.bibtex *.ris *.json *.txt);;所有文件 (*)"));
    if (!path.isEmpty()) importReferences({path});
}

bool fFileDownload::takeDroppedReferences(QEvent* event)
{
    const auto localFiles = [](const QMimeData* data) {
        QStringList files;
        if (data)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile()) files.append(url.toLocalFile());
        return files;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        // The drag's source waits for the drop to end: the questions come after it has.
        QMetaObject::invokeMethod(
            this, [this, files] { importReferences(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

ReferenceImport fFileDownload::importReferences(const QStringList& files, const QString& chosenFolder)
{
    ReferenceImport result;
    QStringList unreadable;
    QStringList left; // the references not added, one a line, for the summary and the clipboard
    QList<std::pair<ReadReference, PlacedReference>> platform;
    const QString home = Product::publisherHomePage();
    const QStringList prefixes = Product::publisherDoiPrefixes();
    for (const QString& path : files) {
        const FileReading read = readReferenceFile(path);
        if (!read.reading.error.isEmpty()) {
            unreadable.append(QFileInfo(path).fileName() + tr("：") + read.reading.error);
            continue;
        }
        if (read.reading.cut)
            unreadable.append(QFileInfo(path).fileName() + tr("：") +
                              tr("文献超过 %1 条，只读取了前 %1 条。").arg(kMostReferences));
        for (const ReadReference& reference : read.reading.references) {
            const PlacedReference placed = PlaceReference(reference, home, prefixes);
            switch (placed.place) {
            case ReferencePlace::Platform:
                platform.append({reference, placed});
                break;
            case ReferencePlace::NotPlatform:
                ++result.notPlatform;
                left.append(tr("不是本平台的文献：") + referenceLine(reference));
                break;
            case ReferencePlace::WithoutDoi:
                ++result.withoutDoi;
                left.append(tr("没有 DOI：") + referenceLine(reference));
                break;
            }
        }
    }
    result.unreadable = unreadable.size();

    // The folder is asked once, and only when a row will be added and none was named.
    const bool anyNew = std::any_of(platform.begin(), platform.end(), [this](const auto& p) {
        return !ListView3->contains(p.second.pdfAddress);
    });
    if (anyNew && chosenFolder.isEmpty() && !fSeleFileSavePath::ask(this)) {
        qCInfo(lcHarvest) << "importing references: no folder chosen";
        return result;
    }
    const QString folder = chosenFolder.isEmpty() ? Globals().SaveFolder : chosenFolder;
    for (const auto& [reference, placed] : platform) {
        QString named = reference.title;
        if (named.isEmpty()) named = QString(placed.doi).replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString name = InitialBaseName(named, placed.pdfAddress, Globals().UseOriginalFileName);
        if (!AddDownloadItem(placed.pdfAddress, name, QStringLiteral("pdf"), folder, placed.articleAddress,
                             reference.title, placed.articleAddress)) {
            ++result.alreadyListed;
            continue;
        }
        // An article the library holds ends now, as the scheduler would end it.
        if (skipFetchedBefore(item(ListView3->indexOf(placed.pdfAddress))))
            ++result.alreadyFetched;
        else
            ++result.added;
    }
    updateRowCountLabel();
    UpdateStatusCounts();
    qCInfo(lcHarvest) << "imported references:" << result.added << "added," << result.alreadyListed
                      << "listed," << result.alreadyFetched << "fetched before," << result.notPlatform
                      << "not the platform's," << result.withoutDoi << "without a DOI," << result.unreadable
                      << "files unreadable";

    QString text = tr("导入参考文献：加入下载列表 %1 条；下载列表中已有 %2 条；以前已下载 %3 条；"
                      "不是本平台的文献 %4 条；没有 DOI 的文献 %5 条。")
                       .arg(result.added)
                       .arg(result.alreadyListed)
                       .arg(result.alreadyFetched)
                       .arg(result.notPlatform)
                       .arg(result.withoutDoi);
    if (!unreadable.isEmpty()) {
        // Named as the references left are: a drop of a thousand files is a box that fits the screen.
        text +=
            QStringLiteral("\n\n") + tr("无法读取的文件：") + QLatin1Char('\n') + namedInSummary(unreadable);
        if (unreadable.size() > kNamedInSummary)
            text += QLatin1Char('\n') + tr("……另有 %1 个文件").arg(unreadable.size() - kNamedInSummary);
    }
    if (left.isEmpty()) {
        MsgBox(this, text, unreadable.isEmpty() ? PromptIcon::Information : PromptIcon::Exclamation);
        return result;
    }
    text += QStringLiteral("\n\n") + tr("未加入的文献：") + QLatin1Char('\n') + namedInSummary(left);
    if (left.size() > kNamedInSummary)
        text += QLatin1Char('\n') + tr("……另有 %1 条").arg(left.size() - kNamedInSummary);
    text += QStringLiteral("\n\n") + tr("要把未加入的 %1 条文献复制到剪贴板吗？").arg(left.size());
    if (AskQuestion(this, text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes)
        QGuiApplication::clipboard()->setText(left.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return result;
}

} // namespace Lunovex
