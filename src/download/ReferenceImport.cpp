// References the user already has (a .bib, an .ris, CSL-JSON, a text of DOIs), chosen in the list
// menu or dropped on the list, become waiting rows for the platform's articles among them: each at
// its PDF address as a harvest makes it, named after its title (else its DOI), in a folder asked
// once. What the library has ends at once as fetched before; what cannot be fetched is said, and can
// be copied. A reference without a DOI is looked up by its title on the platform's search page, one
// page at a time at the run's pace, and taken only when a full-text entry there has the same title
// (SameTitle); "停止下载" stops the lookups, and the summary then says how far they got.

#include "download/fFileDownload.h"

#include "app/CommandLine.h"
#include "app/Globals.h"
#include "app/fSeleFileSavePath.h"
#include "download/DownloadItem.h"
#include "download/InetTransfer.h"
#include "download/SaveNaming.h"
#include "flow/Wait.h"
#include "publisher/ResultExtraction.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "util/Doi.h"
#include "util/FileTypeSniff.h"
#include "util/HeaderText.h"
#include "util/PlatformAddresses.h"
#include "util/Product.h"
#include "util/ReferenceReading.h"
#include "web/Dom.h"
#include "widgets/ReportList.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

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

// No result page is larger; a larger answer is no search page.
constexpr qint64 kLargestSearchPage = 8 * 1024 * 1024;

// What a search page for a title came to: its markup, or why it did not come. slowDown: the
// publisher asked to be asked less, and when.
struct SearchPage
{
    QByteArray page;
    QString failure;
    std::optional<QString> slowDown;
};

// The search page at address, with the session's cookies and the Referer a browser sends, bounded:
// its head within Timing::headerWait, its body no larger than kLargestSearchPage, and never stalled
// longer than Timing::transferStall. A sign-in page is no search page.
Task<SearchPage> fetchSearchPage(Inet* inet, QString address, QString referer)
{
    SearchPage answer;
    inet->BodyCeiling = kLargestSearchPage;
    inet->Execute(address, QStringLiteral("GET"), {},
                  QStringLiteral("Referer: ") + referer + QStringLiteral("\r\n"));
    const auto answered = [inet] { return !inet->StillExecuting(); };
    co_await Until(answered, Timing::current().headerWait).wakeOn(inet, &Inet::StateChanged);
    const QString headers = inet->GetHeader();
    if (headers.isEmpty()) {
        inet->Cancel();
        answer.failure = fFileDownload::tr("没有回应（网络不通或超时）");
        co_return answer;
    }
    const int status = StatusOfHead(headers);
    const QString retryAfter = inet->GetHeader(QStringLiteral("Retry-After"));
    if (AsksToSlowDown(status, retryAfter)) answer.slowDown = retryAfter;
    if (status != 200) {
        inet->Cancel();
        answer.failure = fFileDownload::tr("服务器回答 HTTP %1").arg(status);
        co_return answer;
    }
    double lastGrowth = Clock::seconds();
    const double stall = std::chrono::duration<double>(Timing::current().transferStall).count();
    for (;;) {
        const QByteArray chunk = co_await inet->GetChunk(64 * 1024);
        if (!chunk.isEmpty()) {
            answer.page += chunk;
            lastGrowth = Clock::seconds();
            continue;
        }
        if (inet->TransferEnded()) break;
        if (Clock::seconds() - lastGrowth > stall) {
            inet->Cancel();
            answer.failure = fFileDownload::tr("读取超时");
            co_return answer;
        }
    }
    if (inet->BodyTooLarge())
        answer.failure = fFileDownload::tr("页面太大（超过 %1 MB）").arg(kLargestSearchPage / (1024 * 1024));
    else if (inet->TransferFailed())
        answer.failure = fFileDownload::tr("读取中断");
    else if (IsSignInMarkup(answer.page))
        answer.failure = fFileDownload::tr("打开的是登录页：请先用“网页登录”登录");
    if (!answer.failure.isEmpty()) answer.page.clear();
    co_return answer;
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

// An import while its references without a DOI are looked up by their title: what it has come to.
struct TitleImport
{
    ReferenceImport result;
    QStringList unreadable;
    QStringList left;            // the references not added, one a line
    QString folder;              // where rows of found titles save their files
    QList<ReadReference> titles; // without a DOI, with a title: looked up in this order
    int next = 0;                // the next of them to look up
    QStringList failures;        // why search pages did not come, each reason once
};

ReferenceImport fFileDownload::importReferences(const QStringList& files, const QString& chosenFolder)
{
    if (lookingUpTitles()) {
        MsgBox(this, tr("还在按题名查找上次导入的文献：请等它结束，或按“停止下载”停止它，再导入参考文献。"),
               PromptIcon::Exclamation);
        return {};
    }
    auto import = std::make_shared<TitleImport>();
    ReferenceImport& result = import->result;
    QList<std::pair<ReadReference, PlacedReference>> platform;
    const QString home = Product::publisherHomePage();
    const QStringList prefixes = Product::publisherDoiPrefixes();
    for (const QString& path : files) {
        const FileReading read = readReferenceFile(path);
        if (!read.reading.error.isEmpty()) {
            import->unreadable.append(QFileInfo(path).fileName() + tr("：") + read.reading.error);
            continue;
        }
        if (read.reading.cut)
            import->unreadable.append(QFileInfo(path).fileName() + tr("：") +
                                      tr("文献超过 %1 条，只读取了前 %1 条。").arg(kMostReferences));
        for (const ReadReference& reference : read.reading.references) {
            const PlacedReference placed = PlaceReference(reference, home, prefixes);
            switch (placed.place) {
            case ReferencePlace::Platform:
                platform.append({reference, placed});
                break;
            case ReferencePlace::NotPlatform:
                ++result.notPlatform;
                import->left.append(tr("不是本平台的文献：") + referenceLine(reference));
                break;
            case ReferencePlace::WithoutDoi:
                ++result.withoutDoi;
                if (TitleMatchKey(reference.title).isEmpty())
                    import->left.append(tr("没有 DOI：") + referenceLine(reference));
                else
                    import->titles.append(reference);
                break;
            }
        }
    }
    result.unreadable = import->unreadable.size();
    result.titlesToLookUp = import->titles.size();

    // The folder is asked once, and only when a row will be added (or may be, for a title found) and
    // none was named.
    const bool anyNew = std::any_of(platform.begin(), platform.end(), [this](const auto& p) {
        return !ListView3->contains(p.second.pdfAddress);
    });
    if ((anyNew || !import->titles.isEmpty()) && chosenFolder.isEmpty() && !fSeleFileSavePath::ask(this)) {
        qCInfo(lcHarvest) << "importing references: no folder chosen";
        return {};
    }
    import->folder = chosenFolder.isEmpty() ? Globals().SaveFolder : chosenFolder;
    for (const auto& [reference, placed] : platform)
        addReferenceRow(reference, placed, import->folder, result);
    updateRowCountLabel();
    UpdateStatusCounts();

    if (import->titles.isEmpty()) {
        showImportSummary(*import);
        return result;
    }
    titleImport_ = import;
    titleLookup_ = flows_.start(lookUpTitles(import));
    return result;
}

void fFileDownload::addReferenceRow(const ReadReference& reference, const PlacedReference& placed,
                                    const QString& folder, ReferenceImport& result)
{
    QString named = reference.title;
    if (named.isEmpty()) named = QString(placed.doi).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString name = InitialBaseName(named, placed.pdfAddress, Globals().UseOriginalFileName);
    if (!AddDownloadItem(placed.pdfAddress, name, QStringLiteral("pdf"), folder, placed.articleAddress,
                         reference.title, placed.articleAddress)) {
        ++result.alreadyListed;
        return;
    }
    // An article the library holds ends now, as the scheduler would end it.
    if (skipFetchedBefore(item(ListView3->indexOf(placed.pdfAddress))))
        ++result.alreadyFetched;
    else
        ++result.added;
}

Task<> fFileDownload::lookUpTitles(std::shared_ptr<TitleImport> import)
{
    const QString home = Product::publisherHomePage();
    const QStringList prefixes = Product::publisherDoiPrefixes();
    ReferenceImport& result = import->result;
    while (import->next < import->titles.size()) {
        StatusPanels[2]->setText(tr("按题名查找没有 DOI 的文献：第 %1 条，共 %2 条（“停止下载”可停止）")
                                     .arg(import->next + 1)
                                     .arg(import->titles.size()));
        // At the run's pace: the interval after the last transfer or page, the publisher's pause, and
        // under method one never beside a transfer.
        co_await Until([this] { return articlePageMayGo(); }).wakeOn(Timer1, &QTimer::timeout);
        const ReadReference reference = import->titles[import->next];
        const QString address = SearchPageAddress(home, reference.title);
        Inet inet;
        UseProxySetting(inet);
        SearchPage answer;
        {
            const Guard::Lock fetching(pageFetch_);
            answer = co_await fetchSearchPage(&inet, address, home);
        }
        LastFinishTime = Clock::seconds();
        if (answer.slowDown) pauseForPublisher(*answer.slowDown);
        if (!answer.failure.isEmpty()) {
            qCInfo(lcHarvest).noquote()
                << "search page" << LoggableAddress(address) << "failed:" << answer.failure;
            ++result.searchFailures;
            if (!import->failures.contains(answer.failure)) import->failures.append(answer.failure);
            import->left.append(tr("没有 DOI（检索页未能打开）：") + referenceLine(reference));
            ++import->next;
            continue;
        }
        const auto extract = [html = QString::fromUtf8(answer.page), address] {
            const std::unique_ptr<Dom> page = Dom::parse(html, address);
            return ExtractResultEntries(page.get());
        };
        const QList<ExtractedEntry> entries = co_await runAside(extract);
        // Counted once its page is read: a stop before that lists the reference as not looked up.
        ++import->next;
        ++result.titlesLookedUp;
        // The first entry of the same title that links to one of the platform's articles, as a
        // reference that names its article's page: its row is made from the DOI there, as any
        // reference's. The page is the outside's: a link to another site or to another of the
        // platform's pages is no article, whatever its title says.
        ReadReference found;
        PlacedReference placed;
        for (const ExtractedEntry& entry : entries) {
            if (!SameTitle(reference.title, entry.Title)) continue;
            found = {reference.title, {}, entry.ArticleAddress};
            placed = PlaceReference(found, home, prefixes);
            if (placed.place == ReferencePlace::Platform) break;
        }
        const bool isFound = placed.place == ReferencePlace::Platform;
        qCInfo(lcHarvest).noquote() << "search page" << LoggableAddress(address) << "read:" << entries.size()
                                    << "entries," << (isFound ? "found" : "no article of the title");
        if (!isFound) {
            import->left.append(tr("没有 DOI（按题名未找到）：") + referenceLine(reference));
            continue;
        }
        ++result.titlesFound;
        --result.withoutDoi;
        addReferenceRow(found, placed, import->folder, result);
        updateRowCountLabel();
        UpdateStatusCounts();
    }
    titleImport_.reset();
    StatusPanels[2]->clear();
    QMetaObject::invokeMethod(
        this, [this, import] { showImportSummary(*import); }, Qt::QueuedConnection);
}

void fFileDownload::stopLookingUpTitles(bool tell)
{
    if (!titleImport_) return;
    const std::shared_ptr<TitleImport> import = std::move(titleImport_);
    if (titleLookup_) titleLookup_->stop();
    StatusPanels[2]->clear();
    import->result.lookupStopped = true;
    for (int k = import->next; k < import->titles.size(); ++k)
        import->left.append(tr("没有 DOI（未查找）：") + referenceLine(import->titles[k]));
    if (tell)
        QMetaObject::invokeMethod(
            this, [this, import] { showImportSummary(*import); }, Qt::QueuedConnection);
}

void fFileDownload::showImportSummary(TitleImport& import)
{
    const ReferenceImport& result = import.result;
    qCInfo(lcHarvest) << "imported references:" << result.added << "added," << result.alreadyListed
                      << "listed," << result.alreadyFetched << "fetched before," << result.notPlatform
                      << "not the platform's," << result.withoutDoi << "without a DOI," << result.unreadable
                      << "files unreadable," << result.titlesFound << "of" << result.titlesToLookUp
                      << "titles found";

    QString text = tr("导入参考文献：加入下载列表 %1 条；下载列表中已有 %2 条；以前已下载 %3 条；"
                      "不是本平台的文献 %4 条；没有 DOI 的文献 %5 条。")
                       .arg(result.added)
                       .arg(result.alreadyListed)
                       .arg(result.alreadyFetched)
                       .arg(result.notPlatform)
                       .arg(result.withoutDoi);
    if (result.titlesToLookUp > 0) {
        text += QLatin1Char('\n') + tr("没有 DOI 的文献按题名在平台的检索页查找了 %1 条，找到 %2 条。")
                                        .arg(result.titlesLookedUp)
                                        .arg(result.titlesFound);
        if (result.lookupStopped)
            text +=
                QLatin1Char('\n') +
                tr("按题名查找已停止：%1 条中查找到第 %2 条。").arg(result.titlesToLookUp).arg(import.next);
        if (result.searchFailures > 0)
            text += QLatin1Char('\n') + tr("检索页有 %1 次未能打开：%2")
                                            .arg(result.searchFailures)
                                            .arg(import.failures.join(tr("；")));
    }
    const bool trouble = !import.unreadable.isEmpty() || result.searchFailures > 0;
    if (!import.unreadable.isEmpty()) {
        // Named as the references left are: a drop of a thousand files is a box that fits the screen.
        text += QStringLiteral("\n\n") + tr("无法读取的文件：") + QLatin1Char('\n') +
                namedInSummary(import.unreadable);
        if (import.unreadable.size() > kNamedInSummary)
            text +=
                QLatin1Char('\n') + tr("……另有 %1 个文件").arg(import.unreadable.size() - kNamedInSummary);
    }
    const QStringList& left = import.left;
    if (left.isEmpty()) {
        MsgBox(this, text, trouble ? PromptIcon::Exclamation : PromptIcon::Information);
    } else {
        text += QStringLiteral("\n\n") + tr("未加入的文献：") + QLatin1Char('\n') + namedInSummary(left);
        if (left.size() > kNamedInSummary)
            text += QLatin1Char('\n') + tr("……另有 %1 条").arg(left.size() - kNamedInSummary);
        text += QStringLiteral("\n\n") + tr("要把未加入的 %1 条文献复制到剪贴板吗？").arg(left.size());
        if (AskQuestion(this, text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes)
            QGuiApplication::clipboard()->setText(left.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    emit referencesImported(result);
}

} // namespace Lunovex
