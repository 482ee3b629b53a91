// Taking the result page shown in the browser into the harvest list.

#include "harvest/fWebSearch.h"

#include "app/Globals.h"
#include "app/fSeleFileSavePath.h"
#include "flow/Wait.h"
#include "publisher/ResultExtraction.h"
#include "platform/Log.h"
#include "web/Browser.h"
#include "web/Dom.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

#include <QSet>

namespace Lunovex {

Task<int> fWebSearch::ExtractResultPage(QString saveFolder)
{
    std::shared_ptr<const Dom> page = co_await WebBrowser1->snapshot();
    co_return co_await addEntriesOf(std::move(page), saveFolder);
}

Task<int> fWebSearch::addEntriesOf(std::shared_ptr<const Dom> page, QString saveFolder)
{
    // The walk over a large page's items is read aside; the page is the snapshot's own copy.
    auto walk = [page] { return ExtractResultEntries(page.get()); };
    const QList<ExtractedEntry> entries = co_await runAside(std::move(walk));
    addEntries(entries, saveFolder);
    qCInfo(lcHarvest).nospace().noquote() << "page " << LoggableAddress(page ? page->url() : QString())
                                          << ": " << entries.size() << " entries with full text";
    co_return int(entries.size());
}

int fWebSearch::addEntries(const QList<ExtractedEntry>& entries, const QString& saveFolder)
{
    const int before = entriesAdded_;
    for (const ExtractedEntry& e : entries)
        加入LV1(e.Title, e.PdfAddress, e.SourcePage, QStringLiteral("pdf"), saveFolder, QStringLiteral("ss"),
                e.ArticleAddress);
    return entriesAdded_ - before;
}

Task<> fWebSearch::AddCurrentPage(QString saveFolder)
{
    co_await ExtractResultPage(saveFolder);
    updateCountLabel();
}

bool fWebSearch::askSaveFolder()
{
    return fSeleFileSavePath::ask(this);
}

QString fWebSearch::extractionSaveFolder()
{
    if (Globals().ExtractSavePathFlag != 1) return {};
    // The dialog's outcome is not asked: after Cancel the save folder as it stood is used.
    askSaveFolder();
    return Globals().SaveFolder;
}

void fWebSearch::Command9_Click()
{
    flows_.start(addThisPage());
}

// The page is read first: the folder is asked for only when the page has an article the list lacks,
// and what the add came to is said in the status bar.
Task<> fWebSearch::addThisPage()
{
    std::shared_ptr<const Dom> page = co_await WebBrowser1->snapshot();
    auto walk = [page] { return ExtractResultEntries(page.get()); };
    const QList<ExtractedEntry> entries = co_await runAside(std::move(walk));
    qCInfo(lcHarvest).nospace().noquote() << "page " << LoggableAddress(page ? page->url() : QString())
                                          << ": " << entries.size() << " entries with full text";
    QSet<QString> newAddresses;
    for (const ExtractedEntry& e : entries)
        if (!ListView1->contains(e.PdfAddress)) newAddresses.insert(e.PdfAddress);
    if (newAddresses.isEmpty()) {
        showCommandOutcome(entries.isEmpty()
                               ? tr("本页没有可下载全文的文章")
                               : tr("本页的%n篇全文文章都已在列表中", nullptr, int(entries.size())));
        co_return;
    }
    const int added = addEntries(entries, extractionSaveFolder());
    updateCountLabel();
    const int listed = int(entries.size()) - added;
    showCommandOutcome(listed > 0 ? tr("本页加入%1项，另有%2项已在列表中").arg(added).arg(listed)
                                  : tr("本页加入%n项", nullptr, added));
    AutoSizeListColumns(ListView1, kFitContentsAndHeader);
    widenStatusColumn(); // the entries are not handed over yet: their status comes later
}

} // namespace Lunovex
