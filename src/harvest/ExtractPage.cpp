// Taking the result page shown in the browser into the harvest list.

#include "harvest/fWebSearch.h"

#include "app/Globals.h"
#include "app/fSeleFileSavePath.h"
#include "flow/Wait.h"
#include "harvest/ResultExtraction.h"
#include "platform/Log.h"
#include "web/Browser.h"
#include "web/Dom.h"
#include "widgets/ControlHelpers.h"
#include "widgets/ReportList.h"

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
    for (const ExtractedEntry& e : entries)
        加入LV1(e.Title, e.PdfAddress, e.SourcePage, QStringLiteral("pdf"), saveFolder, QStringLiteral("ss"),
                e.ArticleAddress);
    qCInfo(lcHarvest).nospace().noquote() << "page " << LoggableAddress(page ? page->url() : QString())
                                          << ": " << entries.size() << " entries with full text";
    co_return int(entries.size());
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
    flows_.start(addThisPage(extractionSaveFolder()));
}

Task<> fWebSearch::addThisPage(QString saveFolder)
{
    co_await AddCurrentPage(saveFolder);
    AutoSizeListColumns(ListView1, kFitContentsAndHeader);
    widenStatusColumn(); // the entries are not handed over yet: their status comes later
}

} // namespace Lunovex
