// TLS on the FTP client's connections: the options that ask for explicit TLS and check the
// server (its chain against the trusted certificates, its name against the address, or only
// its key once the user has trusted that key), and the facts of a server certificate that
// could not be verified, which the user is shown before trusting it. The TLS itself is the
// client library's; nothing here speaks TLS.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/ftp/ftp_trust.h"

namespace platform {

namespace detail {

// Sets `easy` to ask for TLS (AUTH TLS, then PBSZ 0 and PROT P) before logging in. Without
// a pin: plain FTP when the server refuses TLS, and a certificate that SSL_CERT_FILE /
// SSL_CERT_DIR (else the system's store) cannot verify for the address fails the connect.
// With a pin: TLS is required and only that public key is accepted.
void UseTls(CURL* easy, const std::string& keyPin);

// Sets `easy` to keep what UsedTls needs to know of its next connect.
void NoteTlsUse(CURL* easy);
// True when the last connect of `easy` (set up by NoteTlsUse) went over TLS.
bool UsedTls(CURL* easy);
// Sets `easy` (after UseTls) to refuse a server that does not take TLS.
void RequireTls(CURL* easy);

// Sets `easy` to take any certificate over TLS (required) and keep its facts, for
// ServerCertificateOf. Such a connection must carry no credentials.
void UseTlsToReadCertificate(CURL* easy);

// The server certificate of the last connect on `easy` (set up by UseTlsToReadCertificate);
// nullopt when there was none or its key cannot be read.
std::optional<ServerCertificate> ServerCertificateOf(CURL* easy);

// The fingerprint ("AB:CD:...") of a "sha256//<base64>" pin; "" when it is no such pin.
std::string FingerprintOfPin(const std::string& keyPin);

// True for the connect failures that a trusted key could overcome: the chain or the name
// could not be verified, or the key is not the pinned one.
bool IsUntrustedServer(CURLcode result);

// True for the connect failures of TLS itself: the handshake, a server without TLS where it
// is required, the trusted certificates that cannot be read, and the like.
bool IsTlsFailure(CURLcode result);

}  // namespace detail
}  // namespace platform
