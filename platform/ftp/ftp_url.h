// The addresses the FTP client hands to libcurl: the server's address built from a host
// name taken whole, and absolute folder and file addresses with every byte of a name
// percent-encoded, so that names in any code page reach the server unchanged. Internal to
// the platform layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ftp/ftp_path.h"

namespace platform::detail {

// Every byte except A-Z a-z 0-9 - . _ ~ as %XX, so that "/", "?", "#", ";" and bytes of any
// code page are taken as part of the name.
std::string PercentEncode(std::string_view bytes);

// "ftp://host:port/". Nullopt when `host` cannot stand whole in the address as one host:
// empty, holding a blank, control byte or one of / ? # @ [ ] \ %, or a ":" outside an IPv6
// address (a port written into the host is not taken apart); or the port is out of range.
std::optional<std::string> ServerAddress(std::string_view host, int port);

// The server's address followed by the folder as an absolute path and a final "/".
std::string FolderAddress(const std::string& server, const RemotePath& folder);

// The server's address followed by the absolute path of `name` inside `folder`.
std::string FileAddress(const std::string& server, const RemotePath& folder, std::string_view name);

}  // namespace platform::detail
