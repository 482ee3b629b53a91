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

} // namespace Lunovex
