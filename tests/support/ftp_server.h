// A real FTP server for one test, on 127.0.0.1:21 inside the test's private network namespace
// (the suite runs under tests/support/in_netns.sh): started by tests/support/ftp_server.py
// with a fresh root folder, waited for until it listens, and killed with everything it
// started when the fixture goes away.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

enum class FtpServerKind { kPyftpdlib, kVsftpd };

struct FtpServerOptions {
  FtpServerKind kind = FtpServerKind::kPyftpdlib;
  std::string fault = "none";  // none, refuse-stor, refuse-mkd, stall, die (pyftpdlib)
  long long after = 0;         // bytes before a stall, files before dying
};

class FtpServer {
 public:
  using Kind = FtpServerKind;
  using Options = FtpServerOptions;

  static constexpr const char* kHost = "127.0.0.1";
  // A folder in the login folder that the user may write to (vsftpd allows no writes in the
  // login folder of an anonymous user).
  static constexpr const char* kWritable = "pub";

  explicit FtpServer(Options options = {}) : m_kind(options.kind), m_process(Spawn(options)) {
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

 private:
  // The server's process group: killed and waited for when the fixture ends.
  class Process {
   public:
    explicit Process(pid_t pid) : m_pid(pid) {}
    ~Process() {
      ::kill(-m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool HasExited() const { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }

   private:
    pid_t m_pid;
  };

  pid_t Spawn(const Options& options) {
    std::filesystem::create_directories(m_dir.Path("root/") + kWritable);
    std::vector<std::string> args = {"/usr/bin/python3", QUILLARK_TEST_SUPPORT_DIR "/ftp_server.py",
                                     "--root",           Root(),
                                     "--ready-file",     m_dir.Path("ready")};
    if (m_kind == Kind::kVsftpd) {
      args.insert(args.end(), {"--server", "vsftpd"});
    } else {
      args.insert(args.end(), {"--command-log", m_dir.Path("commands.log"), "--fault",
                               options.fault, "--after", std::to_string(options.after)});
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // a group of its own
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::runtime_error("cannot start ftp_server.py");
    return pid;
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
  Process m_process;
};
