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
    TimedOut,                // nothing came for too long
    HeadTooLarge,            // the answer's headers are longer than is read
    BodyTooLarge,            // the body is longer than may be kept
    CutShort,                // closed or reset before the answer's end, or a broken compressed stream
    NotHttp,                 // the answer is not HTTP, or its framing is broken
    BadRedirect,             // too many redirects, or one to an address that may not be followed
    WriteFailed,             // the body could not be written into its file
    Other,
};

struct TransferFailure
{
    FailureKind kind = FailureKind::None;
    // The host the failure belongs to: the server's, or the proxy's for the proxy's failures.
    QString host;

    bool failed() const { return kind != FailureKind::None; }
};

} // namespace Lunovex
