#pragma once

#include "download/InetTransfer.h"
#include "net/TransferFailure.h"

#include <QString>

namespace Lunovex {

// Why a download row failed, in the words its tooltip and the status bar say it: the one place
// where a transfer's failure becomes text.
QString FailureReasonText(const TransferFailure& failure);
// Method one's row: its outcome, with the transfer's own reason where the network failed. Empty for
// an outcome that is no failure.
QString FailureReasonText(const TransferResult& result);

// What a whole body turned out to be when its row ended, where it was not the file asked for.
enum class FileFault {
    WebPage,       // a web page (a sign-in page, an error page)
    NotWhole,      // a PDF cut short or one that does not open
    Missing,       // gone before the row ended (deleted or moved meanwhile)
    CannotReplace, // could not take the earlier file's place
};
QString FailureReasonText(FileFault fault, const QString& host);

} // namespace Lunovex
