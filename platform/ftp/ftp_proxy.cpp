// Choosing the proxy for FTP. curl would read the proxy variables itself, but it would also
// take an HTTP proxy without a tunnel, which turns each FTP operation into an HTTP request
// of its own (no shared control connection, no folders), and an unknown scheme, which makes
// every connect fail. So the choice is made here, and what cannot carry FTP is ignored as
// it always was.
#include "platform/ftp/ftp_proxy.h"

#include <cctype>
#include <cstdlib>

namespace platform::detail {
namespace {

struct SchemeRule {
  std::string_view scheme;
  bool tunnel;
};

// The schemes whose proxies carry an FTP session. SOCKS relays every connection as it is;
// an HTTP proxy does so only when asked for a tunnel.
constexpr SchemeRule kFtpCarriers[] = {
    {"socks4", false},  {"socks4a", false}, {"socks5", false},
    {"socks5h", false}, {"http", true},     {"https", true},
};

// curl takes an address without a scheme as an HTTP proxy's.
constexpr std::string_view kNoScheme = "http";

// The proxy variables in the order curl reads them: FTP's own first, lower case first.
constexpr const char* kVariables[] = {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

}  // namespace

FtpProxy FtpProxyOf(std::string_view value) {
  const std::size_t separator = value.find("://");
  const std::string_view scheme =
      separator == std::string_view::npos ? kNoScheme : value.substr(0, separator);
  for (const SchemeRule& rule : kFtpCarriers) {
    if (!value.empty() && SameLetters(scheme, rule.scheme)) {
      return {std::string(value), rule.tunnel};
    }
  }
  return {};
}

FtpProxy FtpProxyFromEnvironment() {
  for (const char* variable : kVariables) {
    if (const char* value = std::getenv(variable)) return FtpProxyOf(value);
  }
  return {};
}

void UseFtpProxy(CURL* easy) {
  const FtpProxy proxy = FtpProxyFromEnvironment();
  // An empty address keeps curl from reading the variables on its own.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.address.c_str());
  // Through a tunnel, curl opens the data connections through tunnels too.
  curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, proxy.tunnel ? 1L : 0L);
}

}  // namespace platform::detail
