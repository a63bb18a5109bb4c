// A real proxy for one test, on 127.0.0.1 inside the test's private network namespace (the
// suite runs under tests/support/in_netns.sh): microsocks for SOCKS5, tinyproxy for HTTP
// (CONNECT to any port). Each logs the connections it opens for its clients, which is how a
// test knows what went through it: on loopback the FTP server cannot tell a proxied client
// from a direct one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

enum class ProxyKind { kSocks5, kHttp };

class ProxyServer {
 public:
  explicit ProxyServer(ProxyKind kind)
      : m_kind(kind), m_process(Arguments(), m_dir.Path("proxy.log")) {
    WaitUntilListening();
  }

  int Port() const { return m_kind == ProxyKind::kSocks5 ? 1080 : 3128; }
  // The proxy's address as a proxy variable names it.
  std::string Address() const {
    return (m_kind == ProxyKind::kSocks5 ? "socks5://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(Port());
  }

  // "host:port" of each connection the proxy has opened for its clients, in order.
  std::vector<std::string> Targets() const {
    // microsocks: "client[4] 127.0.0.1: connected to 127.0.0.1:21"
    // tinyproxy:  "CONNECT ... Request (file descriptor 5): CONNECT 127.0.0.1:21 HTTP/1.1"
    const std::string marker = m_kind == ProxyKind::kSocks5 ? "connected to " : ": CONNECT ";
    std::vector<std::string> targets;
    for (const std::string& line : m_dir.Lines("proxy.log")) {
      const std::size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      const std::string rest = line.substr(at + marker.size());
      targets.push_back(rest.substr(0, rest.find(' ')));
    }
    return targets;
  }

 private:
  std::vector<std::string> Arguments() const {
    if (m_kind == ProxyKind::kSocks5) {
      return {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(Port())};
    }
    // No ConnectPort line: tunnels to every port, the data connections' too.
    const std::string config = m_dir.Write("tinyproxy.conf", "Port " + std::to_string(Port()) +
                                                                 "\nListen 127.0.0.1\nTimeout 30\n"
                                                                 "LogLevel Connect\n");
    return {"/usr/bin/tinyproxy", "-d", "-c", config};
  }

  void WaitUntilListening() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Accepts()) {
      if (m_process.HasExited() || std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("the proxy did not start listening on 127.0.0.1:" +
                                 std::to_string(Port()) + ": " + m_dir.Read("proxy.log"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  bool Accepts() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
  }

  ProxyKind m_kind;
  TempDir m_dir;
  ChildProcess m_process;
};
