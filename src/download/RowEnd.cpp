// The end of a row whose transfer brought a whole body, under either method. The body lies in a
// file of its own beside the row's file (PendingFile); what it is, is its content's verdict
// (JudgeFetchedBody), the same under both methods. Only a whole PDF takes a name, by a rename: it
// replaces a file of that name only where the same-name policy ("覆盖") or a re-download of that
// very file says so, and otherwise takes a free name of its own. Anything else goes, and the row
// fails saying why; whatever stood under the row's name stays as it was. A row says finished only
// with its whole file in its place.

#include "download/fFileDownload.h"

#include "download/BodyVerdict.h"
#include "download/FailureReason.h"
#include "download/LoginPanel.h"
#include "download/SaveNaming.h"
#include "userfiles/FileGate.h"
#include "util/FileTypeSniff.h"
#include "util/PathNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace Lunovex {

namespace {

// A row whose end is cut off (a stop, the window closing, while its body is judged) ends as a stop
// leaves it; its body goes with the flow.
class EndsAsStopped
{
public:
    explicit EndsAsStopped(const DownloadItem& item) : item_(item) {}
    ~EndsAsStopped()
    {
        if (done_ || !item_.exists() || item_.state() != Downloading) return;
        item_.endAsStopped(true);
    }
    EndsAsStopped(const EndsAsStopped&) = delete;
    EndsAsStopped& operator=(const EndsAsStopped&) = delete;
    void done() { done_ = true; }

private:
    DownloadItem item_;
    bool done_ = false;
};

// The row names the file at path: its folder, name and extension.
void nameFile(const DownloadItem& item, const QString& path)
{
    const QFileInfo file(path);
    item.setTargetFolder(WithTrailingSeparator(QDir::toNativeSeparators(file.absolutePath())));
    item.setBaseName(file.completeBaseName());
    item.setExtension(file.suffix());
}

} // namespace

Task<> fFileDownload::endFetchedRow(DownloadItem item, std::unique_ptr<PendingFile> body, QString asked)
{
    if (!body || body->bodyPath().isEmpty()) {
        failFetchedRow(item, FileFault::Missing);
        co_return;
    }
    EndsAsStopped stopped(item);
    const JudgedBody judged = co_await JudgeFetchedBody(body->bodyPath());
    stopped.done();
    // Stopped meanwhile (the flow was not ended with it): the stop has had the last word.
    if (!item.exists() || item.state() != Downloading) co_return;

    switch (judged.verdict) {
    case BodyVerdict::WholePdf:
        break;
    case BodyVerdict::WebPage:
        // The session has most likely lapsed: the row says so by its extension, as the flows that
        // react to web pages read it (the sound, the automatic login, "重新下载" of web pages).
        // A sign-in page while nothing logs in by itself says that a login is needed.
        item.setExtension(QStringLiteral("htm"));
        failFetchedRow(item, !PicWebBK->autoLoginArmed() && IsSignInPage(body->bodyPath())
                                 ? FileFault::SignInPage
                                 : FileFault::WebPage);
        co_return;
    case BodyVerdict::NotPdf:
        item.setExtension(asked);
        failFetchedRow(item, FileFault::NotPdf);
        co_return;
    case BodyVerdict::BadPdf:
        item.setExtension(asked);
        failFetchedRow(item, FileFault::NotWhole);
        co_return;
    case BodyVerdict::Gone:
        item.setExtension(asked);
        failFetchedRow(item, FileFault::Missing);
        co_return;
    }

    // A whole PDF: under its name, or a free one of its own when that is another file's.
    const QString wanted = ItemFilePath(item.TargetFolder(), item.BaseName(), QStringLiteral("pdf"));
    const bool replace = selectedPolicy() == NamePolicy::Overwrite || ReplacesEarlierFile(item, wanted);
    QString path = wanted;
    Placed placed = body->putInPlace(path, replace);
    for (int tries = 0; placed == Placed::Taken && tries < 8; ++tries) {
        path = FreeFilePath(wanted);
        placed = body->putInPlace(path, false);
    }
    if (placed != Placed::Done) {
        item.setExtension(asked);
        failFetchedRow(item, FileFault::CannotReplace);
        co_return;
    }
    nameFile(item, path);
    item.setOwnFileMark(FileMark(path));
    item.setEarlierFile(QString());
    item.setFetchAgain(false);
    item.setState(Finished);
    recordFetched(item, judged.article);
}

void fFileDownload::failFetchedRow(const DownloadItem& item, FileFault fault)
{
    if (!item.exists()) return;
    item.setState(Failed);
    const QString code = FailureReasonCode(fault, ItemHost(item));
    showFailureReason(item, code);
    // Told where it is seen whichever row is selected: every row after it will fail the same way.
    if (fault == FileFault::SignInPage) StatusPanels[2]->setText(FailureReasonWords(code));
}

} // namespace Lunovex
