#pragma once

#include <QString>

namespace Lunovex {

// Why a transfer failed, as data: the window turns it into words in one place.
enum class FailureKind {
    None,
    HostNotFound,            // the server's name resolves to nothing
    ConnectionRefused,       // nothing listens there, or a firewall says no
    CertificateUntrusted,    // signed by no authority the system trusts (self-signed, unknown issuer)
    CertificateNameMismatch, // the certificate is another server's
    CertificateExpired,      // expired, or not valid yet
    SecureChannelFailed,     // the TLS handshake failed otherwise
    ProxyRefused,            // the proxy could not be reached, or would not carry the request
    ProxyNeedsPassword,      // the proxy asks for a user name and password (407)
    ProxyCannotReach,        // the proxy answered in its own name that it could not reach the server
    ProxyDeclined,           // the proxy answered with a page of its own: it would not fetch the address
    TimedOut,                // nothing came for too long
    HeadTooLarge,            // the answer's headers are longer than is read
    HeaderLineTooLong,       // one line of the answer's headers is longer than is read
    BodyTooLarge,            // the body is longer than may be kept
    CutShort,                // closed or reset before the answer's end
    BadCompression,          // the body does not decode as its Content-Encoding says: damaged or mislabelled
    NotHttp,                 // the answer is not HTTP, or its framing is broken
    BadRedirect,             // too many redirects, or one to an address that may not be followed
    WriteFailed,             // the body could not be written into its file
    Other,
};

struct TransferFailure
{
    TransferFailure() = default;
    TransferFailure(FailureKind kind, QString host, QString behind = {})
        : kind(kind), host(std::move(host)), behind(std::move(behind))
    {}

    FailureKind kind = FailureKind::None;
    // The host the failure belongs to: the server's, or the proxy's for the proxy's failures.
    QString host;
    // For a proxy's answer about the server behind it: that server.
    QString behind;

    bool failed() const { return kind != FailureKind::None; }
};

// Whether asking once more for the same address may bring what the first request did not: only when
// the answer broke off or nothing came. A refusal, a certificate, a head or body too large, a redirect
// loop, an answer that is not HTTP or a body that does not decode comes again just the same, and a
// server silent for the whole stall limit is not waited for twice.
bool RetryMayMend(FailureKind kind);

} // namespace Lunovex
