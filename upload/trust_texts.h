// The questions about a server over TLS that the trusted certificates cannot vouch for, in
// the active code page. The certificate's fields are inserted as data: anything but
// printable ASCII becomes "?" (the fields arrive escaped, so a Chinese name shows as its
// escapes) and each field is cut at kCertificateFieldLimit bytes, so that no certificate can
// break the box's lines or fill the screen.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ftp/ftp_trust.h"

inline constexpr std::size_t kCertificateFieldLimit = 160;

// The first question about a server: trust its key?
std::string TrustServerQuestion(const platform::TrustRequest& request);
// The key is not the one trusted before: trust the new one? (No is the default.)
std::string ChangedKeyQuestion(const platform::TrustRequest& request);
// A certificate field as it is shown.
std::string ShownField(const std::string& field);
