// What the FTP client asks of its caller about servers over TLS that the trusted certificates
// cannot vouch for (self-signed ones above all): the key trusted before, if any, and the
// user's answer. The client stays free of questions and storage; the window asks and keeps
// the trusted keys.
#pragma once

#include <functional>
#include <string>

namespace platform {

// What a server's certificate says, as the client library prints it (never interpreted).
struct ServerCertificate {
  std::string subject;
  std::string issuer;
  std::string validFrom;
  std::string validUntil;
  std::string keyPin;          // "sha256//" + base64 of SHA-256 of the DER public key
  std::string keyFingerprint;  // the same hash, "AB:CD:..." (32 bytes in hex)
};

// A server whose certificate could not be verified.
struct TrustRequest {
  std::string server;             // "host:port"
  ServerCertificate certificate;  // what it presented
  std::string trustedKey;         // the key pin trusted before for it; "" the first time
  std::string trustedFingerprint; // that key's fingerprint; "" the first time
};

// How a connection decides about servers the trusted certificates cannot vouch for. Without
// these functions such a server is refused.
struct ServerTrust {
  // The key pin the user trusted for "host:port"; "" when none.
  std::function<std::string(const std::string& server)> trustedKey;
  // Asks the user; true trusts the certificate's key from now on (the function records it).
  std::function<bool(const TrustRequest& request)> approve;
};

}  // namespace platform
