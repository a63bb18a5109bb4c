// The proxy an FTP connection goes through: the one the user's environment names for FTP,
// as long as it can carry a whole FTP session (the control connection and every data
// connection). Internal to the platform layer.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace platform::detail {

struct FtpProxy {
  std::string address;  // as the environment gives it; empty: connect directly
  bool tunnel = false;  // an HTTP proxy, used only through CONNECT tunnels
};

// What one proxy variable's value gives: a SOCKS proxy (socks4, socks4a, socks5, socks5h) as
// it is; an HTTP one (http, https, or no scheme) through tunnels; anything else no proxy.
FtpProxy FtpProxyOf(std::string_view value);

// The proxy named by the first of ftp_proxy, FTP_PROXY, all_proxy and ALL_PROXY that is set
// (an empty one means none), taken as FtpProxyOf takes it.
FtpProxy FtpProxyFromEnvironment();

// Sets `easy` to go through FtpProxyFromEnvironment(). A host that no_proxy (or NO_PROXY)
// names is reached directly: curl reads that variable itself.
void UseFtpProxy(CURL* easy);

}  // namespace platform::detail
