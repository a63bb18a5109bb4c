// The server keys the user chose to trust over TLS: the file kTrustedKeysFileName beside the
// configuration file (same folder rules), one "host:port sha256//<base64>" line per server,
// mode 0600, written whole and atomically. A missing or unreadable file trusts nothing.
#pragma once

#include <string>

inline constexpr char kTrustedKeysFileName[] = "TrustedKeys.txt";

// ConfigFolder() followed by "/" and kTrustedKeysFileName.
std::string TrustedKeysPath();

// The key pin trusted for `server` ("host:port") in the file at `path`; "" when none.
std::string TrustedKey(const std::string& path, const std::string& server);

// Records `keyPin` as the one key trusted for `server`, replacing any earlier one. False when
// the file could not be written (the key is then trusted for this connection only).
bool TrustKey(const std::string& path, const std::string& server, const std::string& keyPin);
