// Handing harvest entries to the download manager: one entry becomes one waiting row of the
// download list, named after the article title or the address, in the entry's folder.

#include "harvest/fWebSearch.h"

#include "harvest/HarvestColumns.h"

#include "app/Forms.h"
#include "app/Globals.h"
#include "download/SaveNaming.h"
#include "download/fFileDownload.h"
#include "net/Network.h"
#include "platform/Log.h"
#include "widgets/ReportList.h"

namespace Lunovex {

namespace {

fFileDownload* downloadWindow()
{
    return qobject_cast<fFileDownload*>(LoadForm(FormName::FileDownload)); // loaded, not shown
}

} // namespace

bool fWebSearch::downloadListHolds(int row) const
{
    // Only a download window that is there holds rows; none is made to ask.
    const auto* downloads = qobject_cast<fFileDownload*>(FindForm(FormName::FileDownload));
    return downloads && downloads->list()->contains(ListView1->key(row));
}

HandOffResult fWebSearch::加入下载列表(int row)
{
    const QString key = ListView1->key(row);
    const QString title = ListView1->text(row);
    const QString type = ListView1->cell(row, HarvestType);
    QString folder = ListView1->cell(row, HarvestSaveFolder);
    // Only web addresses go to the download list: an entry of another kind fails here, and a page
    // that is no web page (a local file) is not named to the server as the referring page.
    if (!Network::IsWebAddress(key)) {
        qCInfo(lcHarvest).noquote() << "an entry whose address is no web address was not handed over";
        SetHandOffState(ListView1, row, HandOffState::Failed);
        return HandOffResult::Refused;
    }
    QString sourcePage = ListView1->tag(row).toString();
    if (!Network::IsWebAddress(sourcePage)) sourcePage.clear();
    QString article = ListView1->cell(row, HarvestArticleAddress);
    if (!Network::IsWebAddress(article)) article.clear();
    if (folder.isEmpty()) folder = Globals().SaveFolder;
    const QString name = InitialBaseName(title, key, Globals().UseOriginalFileName);

    SetHandOffState(ListView1, row, HandOffState::Analysing);
    // A row the download list holds already keeps its folder and its state: the entry is handed
    // over all the same, and the caller says so.
    const bool added = downloadWindow()->AddDownloadItem(key, name, type, folder, sourcePage, title, article);
    // Making the download window may have run a question of its own (a list to restore): the row is
    // found again by its address.
    const int now = ListView1->indexOf(key);
    if (now >= 0) SetHandOffState(ListView1, now, HandOffState::Done);
    return added ? HandOffResult::Added : HandOffResult::HeldAlready;
}

void fWebSearch::显示下载窗口()
{
    QWidget* downloads = FindForm(FormName::FileDownload);
    if (!downloads) return;
    if (auto* window = qobject_cast<fFileDownload*>(downloads)) window->list()->viewport()->update();
    if (downloads->isHidden()) downloads->show();
}

} // namespace Lunovex
