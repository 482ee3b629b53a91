#pragma once

#include "download/DownloadItem.h"
#include "download/InetTransfer.h"
#include "net/TransferFailure.h"

#include <QString>

namespace Lunovex {

// Why a download row failed. The row (and the list kept on disk) holds a code — the reason's name,
// then the host it is about — and the words are made from it in the language of the window that
// shows it: the one place where a transfer's failure becomes text.
QString FailureReasonCode(const TransferFailure& failure);
// Method one's row: its outcome, with the transfer's own reason where the network failed. Empty for
// an outcome that is no failure.
QString FailureReasonCode(const TransferResult& result);
// The words for a code, in the interface's language; what is no code is shown as it stands.
QString FailureReasonWords(const QString& code);
// The short form of a code, for "百分比" of the failed row (the whole reason is its tooltip). A
// stop has none: the row says "下载取消" where it says so, and keeps the percentage it reached.
RowWord FailureReasonWord(const QString& code);

// What a whole body turned out to be when its row ended, where it was not the file asked for.
enum class FileFault {
    WebPage,       // a web page (a sign-in page, an error page)
    SignInPage,    // a sign-in page, while nothing logs in by itself: a login is needed
    NotPdf,        // a file of another kind: an image, an archive, text, XML
    NotWhole,      // a PDF cut short or one that does not open
    Missing,       // gone before the row ended (deleted or moved meanwhile)
    CannotReplace, // could not take the place of the file of its name
};
QString FailureReasonCode(FileFault fault, const QString& host);

} // namespace Lunovex
