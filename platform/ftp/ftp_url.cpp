// Building the FTP client's addresses.
#include "platform/ftp/ftp_url.h"

#include <arpa/inet.h>

#include <algorithm>

namespace platform::detail {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool IsIpv6Address(std::string_view text) {
  const std::string copy(text);
  in6_addr address;
  return inet_pton(AF_INET6, copy.c_str(), &address) == 1;
}

// Bytes that would make the address parser read the host as more (or less) than a host.
bool IsHostByte(unsigned char c) {
  static constexpr std::string_view kSpecial = "/?#@[]\\%:";
  return c > 0x20 && c != 0x7F && kSpecial.find(static_cast<char>(c)) == std::string_view::npos;
}

// The host as it stands between "ftp://" and ":port", or nullopt.
std::optional<std::string> HostPart(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
      IsIpv6Address(host.substr(1, host.size() - 2))) {
    return std::string(host);
  }
  if (IsIpv6Address(host)) return "[" + std::string(host) + "]";
  if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
        return IsHostByte(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  return std::string(host);
}

// "%2F" then the encoded names joined by "/": an absolute path whatever the login folder.
std::string AbsolutePath(const RemotePath& folder) {
  std::string path = "%2F";
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (i != 0) path += '/';
    path += PercentEncode(folder[i]);
  }
  return path;
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (IsUnreserved(c)) {
      encoded += b;
    } else {
      encoded += '%';
      encoded += kDigits[c >> 4];
      encoded += kDigits[c & 15];
    }
  }
  return encoded;
}

std::optional<std::string> ServerAddress(std::string_view host, int port) {
  if (port < 1 || port > 65535) return std::nullopt;
  const std::optional<std::string> hostPart = HostPart(host);
  if (!hostPart) return std::nullopt;
  return "ftp://" + *hostPart + ":" + std::to_string(port) + "/";
}

std::string FolderAddress(const std::string& server, const RemotePath& folder) {
  return server + AbsolutePath(folder) + "/";
}

std::string FileAddress(const std::string& server, const RemotePath& folder,
                        std::string_view name) {
  return FolderAddress(server, folder) + PercentEncode(name);
}

}  // namespace platform::detail
