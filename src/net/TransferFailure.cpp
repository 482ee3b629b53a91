#include "net/TransferFailure.h"

namespace Lunovex {

bool RetryMayMend(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None:     // a whole answer without a body: nothing came
    case FailureKind::CutShort: // closed or reset before the end
        return true;
    // A server that kept silent for the whole stall limit is asked once, as method one asks it:
    // asking again would double the wait for what most likely comes no sooner.
    case FailureKind::TimedOut:
    case FailureKind::HostNotFound:
    case FailureKind::ConnectionRefused:
    case FailureKind::CertificateUntrusted:
    case FailureKind::CertificateNameMismatch:
    case FailureKind::CertificateExpired:
    case FailureKind::SecureChannelFailed:
    case FailureKind::ProxyRefused:
    case FailureKind::ProxyNeedsPassword:
    case FailureKind::ProxyCannotReach:
    case FailureKind::ProxyDeclined:
    case FailureKind::HeadTooLarge:
    case FailureKind::HeaderLineTooLong:
    case FailureKind::BodyTooLarge:
    case FailureKind::BadCompression:
    case FailureKind::NotHttp:
    case FailureKind::BadRedirect:
    case FailureKind::WriteFailed:
    case FailureKind::Other:
        return false;
    }
    return false;
}

} // namespace Lunovex
