// A real FTP server for one test, on 127.0.0.1:21 inside the test's private network namespace
// (the suite runs under tests/support/in_netns.sh): started by tests/support/ftp_server.py
// with a fresh root folder, waited for until it listens, and killed with everything it
// started when the fixture goes away.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

enum class FtpServerKind { kPyftpdlib, kVsftpd };

struct FtpServerOptions {
  FtpServerKind kind = FtpServerKind::kPyftpdlib;
  std::string fault = "none";  // pyftpdlib only; the faults are listed in ftp_server.py
  long long after = 0;         // the fault's number (bytes, bytes/s, files or CWDs)
  // vsftpd only: offers TLS with this certificate and key (PEM files) when not empty, and
  // then also requires it for the login and every data connection when `tlsRequired`.
  std::string tlsCert = "";
  std::string tlsKey = "";
  bool tlsRequired = false;
  bool protocolLog = false;  // vsftpd only: keeps ProtocolLog()
  // vsftpd only: when not empty, the anonymous login asks for a password and refuses this one.
  std::string refusedAnonymousPassword = "";
  // pyftpdlib only: control connections allowed from one address, the others refused with
  // 421 at the greeting (0: any number).
  int maxConnectionsPerAddress = 0;
  // pyftpdlib only: every reply held back this long, in a server with a thread per connection.
  int replyDelayMilliseconds = 0;
  // pyftpdlib only: the first N STORs wait until all N are in progress (10 s at most).
  int holdStors = 0;
  // pyftpdlib only: the reply to the first file received waits until a later STOR arrives
  // (10 s at most; FirstReplyWaitedOut then says so).
  bool holdFirstReply = false;
};

class FtpServer {
 public:
  using Kind = FtpServerKind;
  using Options = FtpServerOptions;

  static constexpr const char* kHost = "127.0.0.1";
  // A folder in the login folder that the user may write to (vsftpd allows no writes in the
  // login folder of an anonymous user).
  static constexpr const char* kWritable = "pub";

  explicit FtpServer(Options options = {}) : m_kind(options.kind), m_process(Arguments(options)) {
    WaitUntilListening();
  }

  std::string User() const { return m_kind == Kind::kVsftpd ? "anonymous" : "tester"; }
  std::string Password() const { return m_kind == Kind::kVsftpd ? "" : "secret"; }

  // The login folder on disk; Read and Exists take paths relative to it.
  std::string Root() const { return m_dir.Path("root"); }
  std::string Read(const std::string& path) const { return m_dir.Read("root/" + path); }
  bool Exists(const std::string& path) const {
    return std::filesystem::exists(m_dir.Path("root/" + path));
  }

  // The command lines the server has received so far, passwords masked (pyftpdlib only).
  std::vector<std::string> Commands() const { return m_dir.Lines("commands.log"); }
  // vsftpd's own log of commands and replies, when the options asked for it.
  std::string ProtocolLog() const { return m_dir.Read("protocol.log"); }
  // True when the first reply held by `holdFirstReply` was let go for want of a later STOR.
  bool FirstReplyWaitedOut() const {
    return std::filesystem::exists(m_dir.Path("first-reply-waited-out"));
  }
  // The highest number of STORs that were in progress at once (pyftpdlib only).
  int MostStorsAtOnce() const {
    const std::string most = m_dir.Read("stors-at-once");
    return most.empty() ? 0 : std::stoi(most);
  }

 private:
  std::vector<std::string> Arguments(const Options& options) const {
    std::filesystem::create_directories(m_dir.Path("root/") + kWritable);
    std::vector<std::string> args = {"/usr/bin/python3", QUILLARK_TEST_SUPPORT_DIR "/ftp_server.py",
                                     "--root",           Root(),
                                     "--ready-file",     m_dir.Path("ready")};
    if (m_kind == Kind::kVsftpd) {
      args.insert(args.end(), {"--server", "vsftpd"});
      if (options.protocolLog) args.insert(args.end(), {"--protocol-log", m_dir.Path("protocol.log")});
      if (!options.tlsCert.empty()) {
        args.insert(args.end(), {"--tls-cert", options.tlsCert, "--tls-key", options.tlsKey});
      }
      if (options.tlsRequired) args.push_back("--tls-required");
      if (!options.refusedAnonymousPassword.empty()) {
        args.insert(args.end(), {"--refuse-anonymous-password", options.refusedAnonymousPassword});
      }
    } else {
      args.insert(args.end(), {"--command-log", m_dir.Path("commands.log"), "--fault",
                               options.fault, "--after", std::to_string(options.after),
                               "--stors-at-once", m_dir.Path("stors-at-once"),
                               "--max-cons-per-ip", std::to_string(options.maxConnectionsPerAddress),
                               "--reply-delay", std::to_string(options.replyDelayMilliseconds),
                               "--hold-stors", std::to_string(options.holdStors)});
      if (options.holdFirstReply) {
        args.insert(args.end(), {"--hold-first-reply", m_dir.Path("first-reply-waited-out")});
      }
    }
    return args;
  }

  // The script creates its ready file once the server accepts connections.
  void WaitUntilListening() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(m_dir.Path("ready"))) {
      if (m_process.HasExited() || std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error(
            "the FTP server did not start listening on 127.0.0.1:21 (is the test running "
            "under tests/support/in_netns.sh?)");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  Kind m_kind;
  TempDir m_dir;
  ChildProcess m_process;  // the server's process group
};
