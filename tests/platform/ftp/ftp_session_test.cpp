// The FTP client against real servers in a private network namespace: logging in, moving
// between folders, creating folders and sending files byte for byte, refusing what must not
// be sent, failing in bounded time when the server stalls or dies, and going through the
// proxy the environment names when it can carry FTP.
#include "platform/ftp/ftp_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ftp/ftp_proxy.h"
#include "tests/support/bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/support/permissions_apply.h"
#include "tests/support/proxy_server.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::CFtpConnection;
using platform::CInternetException;
using platform::CInternetSession;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CFtpConnection> Connect(const FtpServer& server) {
  CInternetSession session;
  return session.GetFtpConnection(FtpServer::kHost, server.User(), server.Password());
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(size);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every progress call of one transfer.
struct ProgressLog {
  std::vector<std::pair<long long, long long>> calls;
  platform::TransferProgress Callback() {
    return [this](long long sent, long long total) { calls.emplace_back(sent, total); };
  }
};

// --- Logging in ---

TEST(FtpConnect, FailuresThrowQuicklyAndRefusedTextIsNeverSent) {
  FtpServer server;
  struct Case {
    const char* what;
    std::string host, user, password;
    int port;
    bool reachesServer;
  } cases[] = {
      {"wrong password", "127.0.0.1", "tester", "wrong", 21, true},
      {"nothing listening", "127.0.0.1", "tester", "secret", 2121, false},
      {"unknown host", "no-such-host.invalid", "tester", "secret", 21, false},
      {"port written into the host", "127.0.0.1:21", "tester", "secret", 21, false},
      {"user written into the host", "tester@127.0.0.1", "tester", "secret", 21, false},
      {"path written into the host", "127.0.0.1/pub", "tester", "secret", 21, false},
      {"CR LF in the user name", "127.0.0.1", "tester\r\nDELE x", "secret", 21, false},
      {"LF in the password", "127.0.0.1", "tester", "sec\nret", 21, false},
      {"NUL in the password", "127.0.0.1", "tester", std::string("secret\0x", 8), 21, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t commandsBefore = server.Commands().size();
    const Clock::time_point start = Clock::now();
    try {
      CInternetSession().GetFtpConnection(c.host, c.user, c.password, c.port);
      ADD_FAILURE() << "connected";
    } catch (const CInternetException& e) {
      EXPECT_NE(e.m_dwError, 0);
      EXPECT_FALSE(e.m_strMessage.empty());
    }
    EXPECT_LT(SecondsSince(start), 5.0);
    if (!c.reachesServer) {
      EXPECT_EQ(server.Commands().size(), commandsBefore);
    }
  }
}

// A server that does not name its login folder, or names it in no Unix form, is still used:
// its folders are then addressed from "/".
TEST(FtpConnect, ServerWithoutAUsableLoginFolderIsUsedFromTheRoot) {
  for (const char* fault : {"refuse-pwd", "drive-pwd"}) {
    SCOPED_TRACE(fault);
    FtpServer server({.fault = fault});
    TempDir local;
    std::unique_ptr<CFtpConnection> ftp;
    ASSERT_NO_THROW(ftp = Connect(server));
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/");
    ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub");
    EXPECT_EQ(ftp->PutFile(local.Write("f", "data"), "f"), 1);
    EXPECT_EQ(server.Read("pub/f"), "data");
  }
}

// --- The same operations against both servers ---

class FtpOperations : public ::testing::TestWithParam<FtpServer::Kind> {
 protected:
  FtpServer m_server{{.kind = GetParam()}};
  TempDir m_local;
};

TEST_P(FtpOperations, FoldersAreEnteredOnlyWhenTheServerAgrees) {
  auto ftp = Connect(m_server);
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/");
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub");

  EXPECT_FALSE(ftp->SetCurrentDirectory("missing"));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub");
  EXPECT_EQ(ftp->PutFile(m_local.Write("f", "stays"), "f"), 1);
  EXPECT_EQ(m_server.Read("pub/f"), "stays");

  EXPECT_TRUE(ftp->CreateDirectory("d"));
  EXPECT_FALSE(ftp->CreateDirectory("d"));  // exists
  EXPECT_TRUE(ftp->SetCurrentDirectory("d"));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub/d");
  EXPECT_TRUE(ftp->SetCurrentDirectory(".."));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub");
  EXPECT_TRUE(ftp->SetCurrentDirectory("/pub/d"));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub/d");
  EXPECT_TRUE(ftp->SetCurrentDirectory("/"));
  EXPECT_EQ(ftp->GetCurrentDirectory(), "/");
}

TEST_P(FtpOperations, FolderWalkPutsEveryFileInItsFolder) {
  auto ftp = Connect(m_server);
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  const std::string file = m_local.Write("file", "x");
  // What a folder upload does: create, enter, send, come back up, go on.
  ASSERT_TRUE(ftp->CreateDirectory("top"));
  ASSERT_TRUE(ftp->SetCurrentDirectory("top"));
  ASSERT_TRUE(ftp->CreateDirectory("sub"));
  ASSERT_TRUE(ftp->SetCurrentDirectory("sub"));
  EXPECT_EQ(ftp->PutFile(file, "in-sub"), 1);
  EXPECT_TRUE(ftp->SetCurrentDirectory(".."));
  EXPECT_EQ(ftp->PutFile(file, "in-top"), 1);
  EXPECT_TRUE(ftp->SetCurrentDirectory(".."));
  EXPECT_EQ(ftp->PutFile(file, "in-pub"), 1);
  EXPECT_TRUE(m_server.Exists("pub/top/sub/in-sub"));
  EXPECT_TRUE(m_server.Exists("pub/top/in-top"));
  EXPECT_TRUE(m_server.Exists("pub/in-pub"));
}

TEST_P(FtpOperations, FilesArriveByteForByteUnderTheirExactNames) {
  struct Case {
    const char* what;
    std::string name, bytes;
  } cases[] = {
      {"empty file", "empty.bin", ""},
      {"more than 1 MiB", "large.bin", RandomBytes(1024 * 1024 + 7)},
      {"GBK name with a blank", "\xD6\xD0\xCE\xC4 \xC3\xFB.txt", "gbk"},
      {"UTF-8 name with blanks", Utf8(u8"中文 名字 .txt"), "utf-8"},
      {"address characters in the name", "a;type=a?b#c%41+d&e.txt", "literal"},
  };
  auto ftp = Connect(m_server);
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string local = m_local.Write("source" + std::to_string(n++), c.bytes);
    ASSERT_EQ(ftp->PutFile(local, c.name), 1);
    ASSERT_TRUE(m_server.Exists("pub/" + c.name)) << Hex(c.name);
    EXPECT_TRUE(m_server.Read("pub/" + c.name) == c.bytes);
  }
}

TEST_P(FtpOperations, FolderNamesInAnyCodePageAreCreatedAndEntered) {
  auto ftp = Connect(m_server);
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  for (const std::string& name :
       {std::string("\xD6\xD0 \xCE\xC4"), Utf8(u8"文件 夹"), std::string("a;b?c#d%25")}) {
    SCOPED_TRACE(Hex(name));
    ASSERT_TRUE(ftp->CreateDirectory(name));
    ASSERT_TRUE(ftp->SetCurrentDirectory(name));
    EXPECT_EQ(ftp->PutFile(m_local.Write("f", "in"), "f"), 1);
    EXPECT_EQ(m_server.Read("pub/" + name + "/f"), "in");
    ASSERT_TRUE(ftp->SetCurrentDirectory(".."));
  }
}

TEST_P(FtpOperations, SmallFilesFollowEachOtherWithoutWaiting) {
  // With a fast server, curl's own blocking call slept a second before most uploads.
  auto ftp = Connect(m_server);
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  const std::string file = m_local.Write("small", "tiny");
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 30; ++i) ASSERT_EQ(ftp->PutFile(file, std::to_string(i)), 1);
  EXPECT_LT(SecondsSince(start), 1.0);  // a few milliseconds each
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpOperations,
                         ::testing::Values(FtpServer::Kind::kPyftpdlib, FtpServer::Kind::kVsftpd),
                         [](const auto& info) {
                           return info.param == FtpServer::Kind::kVsftpd ? "vsftpd" : "pyftpdlib";
                         });

// --- What is refused before anything is sent ---

TEST(FtpRefusals, NamesThatWouldSplitACommandOrAddressAnotherFolderAreNeverSent) {
  struct Case {
    const char* what;
    std::string name;
    bool validPath;  // "." and ".." are fine as a folder to change to
  } cases[] = {
      {"CR LF and a command", "a\r\nDELE x", false},
      {"LF", "a\nb", false},
      {"CR", "a\rb", false},
      {"NUL", std::string("a\0b", 3), false},
      {"another control byte", "a\tb", false},
      {"empty", "", true},
      {"dot", ".", true},
      {"dot dot", "..", true},
  };
  FtpServer server;
  TempDir local;
  const std::string file = local.Write("f", "data");
  auto ftp = Connect(server);
  ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  const std::size_t commandsBefore = server.Commands().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ftp->CreateDirectory(c.name));
    EXPECT_EQ(ftp->PutFile(file, c.name), 0);
    if (!c.validPath) {
      EXPECT_FALSE(ftp->SetCurrentDirectory(c.name));
    }
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/pub");
  }
  EXPECT_EQ(server.Commands().size(), commandsBefore);
  EXPECT_EQ(std::filesystem::directory_iterator(server.Root() + "/pub"),
            std::filesystem::directory_iterator());
}

// What cannot be sent on this side starts no upload and is told from a server's refusal by
// the system's reason.
TEST(FtpRefusals, LocalFilesThatCannotBeSentStartNoUploadAndSayWhy) {
  FtpServer server;
  TempDir local;
  std::filesystem::create_directory(local.Path("folder"));
  ASSERT_EQ(mkfifo(local.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(chmod(local.Write("locked", "secret").c_str(), 0), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"missing", ENOENT},
      {"folder", EISDIR},
      {"fifo", ENOTSUP},
      {"locked", EACCES},
  };
  auto ftp = Connect(server);
  const std::size_t commandsBefore = server.Commands().size();
  const PermissionsApply permissions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ftp->PutFile(local.Path(c.name), "remote"), 0);
    EXPECT_EQ(ftp->LastLocalError(), c.error);
    EXPECT_LT(SecondsSince(start), 2.0);  // a FIFO without a writer must not block
  }
  EXPECT_EQ(server.Commands().size(), commandsBefore);
  EXPECT_FALSE(server.Exists("remote"));
}

// A file cut short while it is sent did not arrive whole: a local failure, after which the
// same connection goes on.
TEST(FtpRefusals, FileThatShrinksWhileSentFailsOnThisSide) {
  constexpr long long kSize = 16 << 20;
  FtpServer server;
  TempDir local;
  const std::string path = local.Write("shrinks", RandomBytes(kSize));
  auto ftp = Connect(server);
  long long sentWhenCut = -1;
  const auto cutOnce = [&](long long sent, long long) {
    if (sentWhenCut >= 0) return;
    sentWhenCut = sent;
    std::filesystem::resize_file(path, 0);
  };
  EXPECT_EQ(ftp->PutFile(path, "shrinks", cutOnce), 0);
  ASSERT_GE(sentWhenCut, 0);
  ASSERT_LT(sentWhenCut, kSize) << "the file was sent before it could be cut";
  EXPECT_EQ(ftp->LastLocalError(), ENODATA);
  EXPECT_EQ(ftp->PutFile(local.Write("next", "whole"), "next"), 1);
  EXPECT_EQ(ftp->LastLocalError(), 0);
  EXPECT_EQ(server.Read("next"), "whole");
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER tester"), 1) << "logged in again";
}

// --- The server says no ---

TEST(FtpServerRefuses, RefusedUploadIsZero) {
  FtpServer server({.fault = "refuse-stor"});
  TempDir local;
  auto ftp = Connect(server);
  EXPECT_EQ(ftp->PutFile(local.Write("f", "data"), "f"), 0);
  EXPECT_EQ(ftp->LastLocalError(), 0);  // the server's failure, not this side's
  EXPECT_FALSE(server.Exists("f"));
  EXPECT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));  // the connection goes on
}

TEST(FtpServerRefuses, RefusedFolderIsFalseAndTheConnectionGoesOn) {
  FtpServer server({.fault = "refuse-mkd"});
  TempDir local;
  auto ftp = Connect(server);
  EXPECT_FALSE(ftp->CreateDirectory("d"));
  EXPECT_FALSE(server.Exists("d"));
  EXPECT_EQ(ftp->PutFile(local.Write("f", "data"), "f"), 1);
  EXPECT_EQ(server.Read("f"), "data");
}

// --- Progress, stalls and dead servers ---

TEST(FtpProgress, CallsArriveAndEndAtTheFileSize) {
  FtpServer server;
  TempDir local;
  auto ftp = Connect(server);
  for (const std::size_t size : {std::size_t{0}, std::size_t{3 * 1024 * 1024 + 1}}) {
    SCOPED_TRACE(size);
    ProgressLog progress;
    ASSERT_EQ(ftp->PutFile(local.Write("f", RandomBytes(size)), "f", progress.Callback()), 1);
    ASSERT_FALSE(progress.calls.empty());
    long long previous = 0;
    for (const auto& [sent, total] : progress.calls) {
      EXPECT_EQ(total, static_cast<long long>(size));
      EXPECT_GE(sent, previous);
      previous = sent;
    }
    EXPECT_EQ(progress.calls.back().first, static_cast<long long>(size));
  }
}

TEST(FtpStall, StalledTransferFailsWithinTheStallLimitAndReportsWhileWaiting) {
  constexpr long kStall = 2;
  platform::SetFtpTimeLimitsForTesting(5, 5, kStall);
  FtpServer server({.fault = "stall", .after = 1024 * 1024});
  TempDir local;
  // A sparse file beyond 4 GiB: sizes must not be cut to 32 bits anywhere.
  const long long size = (4LL << 30) + 7;
  std::filesystem::resize_file(local.Write("huge", ""), size);
  auto ftp = Connect(server);
  ProgressLog progress;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(ftp->PutFile(local.Path("huge"), "huge", progress.Callback()), 0);
  // curl measures its speed over the last few seconds, so the limit is reached a few
  // seconds after the last byte moved.
  EXPECT_LT(SecondsSince(start), kStall + 8.0);
  ASSERT_FALSE(progress.calls.empty());
  for (const auto& call : progress.calls) EXPECT_EQ(call.second, size);
  const long long stalledAt = progress.calls.back().first;
  EXPECT_LT(stalledAt, size);
  int whileWaiting = 0;
  for (const auto& call : progress.calls) whileWaiting += call.first == stalledAt;
  EXPECT_GE(whileWaiting, 2);
}

// A stop asked for during a transfer ends it. A server that reads takes the file cut short
// and keeps the connection, so that the partial file can be deleted; one that stalls is left
// after a short grace (the connection goes with it). No upload starts after a stop. The
// progress calls after the stop are counted only to end a transfer that would not stop.
TEST(FtpStop, AStoppedUploadEndsAndWhatItLeftCanBeDeleted) {
  constexpr int kCallsOfAHang = 40;  // the calls come at least once a second while waiting
  platform::SetFtpTimeLimitsForTesting(5, 60, 60);
  // A server that reads at 4 MiB/s takes what the sockets hold well within the grace, yet
  // would need half a minute for the whole file.
  const struct {
    const char* fault;
    long long after;  // bytes per second, or bytes before the stall
    bool keepsConnection;
  } kCases[] = {{"slow", 4 << 20, true}, {"stall", 256 * 1024, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    FtpServer server({.fault = c.fault, .after = c.after});
    TempDir local;
    auto ftp = Connect(server);
    ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
    bool stopped = false;
    int callsAfterStop = 0;
    const auto stopOnceBytesMove = [&](long long sent, long long) {
      if (stopped && ++callsAfterStop > kCallsOfAHang) throw std::runtime_error("not stopped");
      if (!stopped && sent > 0) {
        ftp->Stop();
        stopped = true;
      }
    };
    int result = -1;
    const std::string big = local.Write("big", "");
    std::filesystem::resize_file(big, 128 << 20);
    ASSERT_NO_THROW(result = ftp->PutFile(big, "big", stopOnceBytesMove));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ftp->LastLocalError(), 0) << "a stop is no failure of the local file";
    EXPECT_EQ(ftp->IsOpen(), c.keepsConnection);
    if (c.keepsConnection) {
      EXPECT_TRUE(server.Exists(std::string(FtpServer::kWritable) + "/big"));
      EXPECT_TRUE(ftp->DeleteFile("big"));
      EXPECT_FALSE(server.Exists(std::string(FtpServer::kWritable) + "/big"));
    }
    EXPECT_EQ(ftp->PutFile(local.Write("small", "x"), "small"), 0);
    EXPECT_FALSE(server.Exists(std::string(FtpServer::kWritable) + "/small"));
  }
  platform::SetFtpTimeLimitsForTesting(platform::kConnectTimeoutSeconds,
                                       platform::kReplyTimeoutSeconds, platform::kStallSeconds);
}

TEST(FtpDeadServer, OperationsAfterTheServerDiedFailWithoutHanging) {
  FtpServer server({.fault = "die", .after = 2});
  TempDir local;
  auto ftp = Connect(server);
  ASSERT_TRUE(ftp->CreateDirectory("d"));
  EXPECT_EQ(ftp->PutFile(local.Write("1", "one"), "1"), 1);
  EXPECT_EQ(ftp->PutFile(local.Write("2", "two"), "2"), 1);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(ftp->PutFile(local.Write("3", "three"), "3"), 0);  // the server dies here
  EXPECT_FALSE(ftp->SetCurrentDirectory("d"));
  EXPECT_FALSE(ftp->CreateDirectory("e"));
  EXPECT_EQ(ftp->PutFile(local.Path("1"), "4"), 0);
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(server.Read("1"), "one");
  EXPECT_EQ(server.Read("2"), "two");
}

// curl logs in again on its own when it finds its connection dead. A second login would go
// on wherever the new connection starts, unseen by the caller: a lost connection stays lost,
// and nothing more is sent.
TEST(FtpLostConnection, IsNeverOpenedAgain) {
  using Operation = std::function<bool(CFtpConnection&, const std::string& file)>;
  const Operation put = [](CFtpConnection& ftp, const std::string& file) {
    return ftp.PutFile(file, "2") == 1;
  };
  const Operation changeToRoot = [](CFtpConnection& ftp, const std::string&) {
    return ftp.SetCurrentDirectory("/");
  };
  const struct {
    const char* what;
    const char* fault;  // after one file or one CWD
    Operation lost;     // the operation that meets the loss
  } cases[] = {
      {"reset at a STOR", "reset-stor", put},
      {"closed after a reply, between two operations", "close-after-stor", put},
      {"reset at a CWD", "reset-cwd", changeToRoot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FtpServer server({.fault = c.fault, .after = 1});
    TempDir local;
    const std::string file = local.Write("f", "data");
    auto ftp = Connect(server);
    ASSERT_TRUE(ftp->SetCurrentDirectory(FtpServer::kWritable));
    ASSERT_EQ(ftp->PutFile(file, "1"), 1);
    EXPECT_TRUE(ftp->IsOpen());
    EXPECT_FALSE(c.lost(*ftp, file));
    EXPECT_FALSE(ftp->IsOpen());
    const std::size_t commandsAtLoss = server.Commands().size();
    EXPECT_FALSE(ftp->SetCurrentDirectory("/"));
    EXPECT_FALSE(ftp->CreateDirectory("d"));
    EXPECT_EQ(ftp->PutFile(file, "3"), 0);
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(commands.size(), commandsAtLoss);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER tester"), 1);
    EXPECT_TRUE(server.Exists("pub/1"));
    EXPECT_FALSE(server.Exists("pub/2") || server.Exists("pub/3") || server.Exists("d"));
  }
}

TEST(FtpClose, LaterOperationsFail) {
  FtpServer server;
  TempDir local;
  auto ftp = Connect(server);
  ftp->Close();
  EXPECT_EQ(server.Commands().back(), "QUIT");
  EXPECT_FALSE(ftp->IsOpen());
  EXPECT_FALSE(ftp->SetCurrentDirectory(FtpServer::kWritable));
  EXPECT_FALSE(ftp->CreateDirectory("d"));
  EXPECT_EQ(ftp->PutFile(local.Write("f", "data"), "f"), 0);
  EXPECT_EQ(server.Commands().back(), "QUIT");
}

// --- Commands per file: what a folder of many small files costs ---

TEST(FtpCommands, SmallFilesInOneFolderCostOnePassiveRequestAndOneStoreEach) {
  FtpServer server;
  TempDir local;
  const std::string file = local.Write("small", "tiny");
  auto ftp = Connect(server);
  const std::size_t loginCommands = server.Commands().size();
  ASSERT_TRUE(ftp->CreateDirectory("d"));
  ASSERT_TRUE(ftp->SetCurrentDirectory("d"));
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(ftp->PutFile(file, name), 1);
  ASSERT_TRUE(ftp->SetCurrentDirectory(".."));
  const std::vector<std::string> all = server.Commands();
  const std::vector<std::string> walk(all.begin() + loginCommands, all.end());
  EXPECT_EQ(walk, (std::vector<std::string>{"CWD /", "MKD d", "CWD /d", "EPSV", "TYPE I", "STOR a",
                                            "EPSV", "STOR b", "EPSV", "STOR c", "CWD /"}));
}

// --- Proxies ---

TEST(FtpProxyChoice, OnlyProxiesThatCarryFtpAreTaken) {
  const struct {
    const char* value;
    bool taken;
    bool tunnel;
  } kCases[] = {
      {"socks4://p:1080", true, false}, {"socks4a://p:1080", true, false},
      {"socks5://p:1080", true, false}, {"SOCKS5H://u:pw@p:1080", true, false},
      {"http://p:3128", true, true},    {"https://p:3128", true, true},
      {"p:3128", true, true},  // no scheme: an HTTP proxy
      {"ftp://p:21", false, false},     {"socks://p:1080", false, false},
      {"gopher://p:70", false, false},  {"", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const platform::detail::FtpProxy proxy = platform::detail::FtpProxyOf(c.value);
    EXPECT_EQ(proxy.address, c.taken ? c.value : "");
    EXPECT_EQ(proxy.tunnel, c.tunnel);
  }
}

using EnvironmentValues = std::vector<std::pair<const char*, std::string>>;

// Sets proxy variables for one test; every proxy variable is unset before and after.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const EnvironmentValues& values) {
    UnsetAll();
    for (const auto& [name, value] : values) setenv(name, value.c_str(), 1);
  }
  ~ProxyEnvironment() { UnsetAll(); }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static void UnsetAll() {
    for (const char* name :
         {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      unsetenv(name);
    }
  }
};

// Logs in, creates a folder and sends two files into it; true when all of it worked.
bool UploadTwoFiles(const FtpServer& server, const TempDir& local) {
  auto ftp = Connect(server);
  return ftp->SetCurrentDirectory(FtpServer::kWritable) && ftp->CreateDirectory("d") &&
         ftp->SetCurrentDirectory("d") && ftp->PutFile(local.Write("f", "one"), "1") == 1 &&
         ftp->PutFile(local.Path("f"), "2") == 1 && server.Read("pub/d/2") == "one";
}

// One control connection for the whole session and the data connections too go through the
// proxy (which names the FTP port only for the control connection).
TEST(FtpProxy, WholeSessionGoesThroughTheProxyTheEnvironmentNames) {
  const struct {
    const char* what;
    ProxyKind kind;
    EnvironmentValues environment;
  } kCases[] = {
      {"SOCKS5 for everything", ProxyKind::kSocks5, {{"all_proxy", "socks5://127.0.0.1:1080"}}},
      {"SOCKS5 resolving names, for FTP before everything",
       ProxyKind::kSocks5,
       {{"ftp_proxy", "socks5h://127.0.0.1:1080"}, {"all_proxy", "socks5://127.0.0.1:9"}}},
      {"HTTP through tunnels", ProxyKind::kHttp, {{"FTP_PROXY", "http://127.0.0.1:3128"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FtpServer server;
    ProxyServer proxy(c.kind);
    TempDir local;
    ProxyEnvironment environment(c.environment);
    EXPECT_TRUE(UploadTwoFiles(server, local));
    const std::vector<std::string> targets = proxy.Targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "127.0.0.1:21"), 1);
    EXPECT_GE(targets.size(), 3u) << "the data connections went around the proxy";
  }
}

// A proxy that cannot carry FTP, or that no_proxy excludes, is not used: the session goes
// straight to the server, as it always did.
TEST(FtpProxy, ProxiesThatCannotCarryFtpOrAreExcludedAreBypassed) {
  const struct {
    const char* what;
    EnvironmentValues environment;
  } kCases[] = {
      {"no_proxy names the server",
       {{"all_proxy", "socks5://127.0.0.1:1080"}, {"no_proxy", "localhost,127.0.0.1"}}},
      {"NO_PROXY is everything", {{"ftp_proxy", "socks5://127.0.0.1:1080"}, {"NO_PROXY", "*"}}},
      {"a scheme that cannot carry FTP", {{"ftp_proxy", "ftp://127.0.0.1:1080"}}},
      {"an empty ftp_proxy before all_proxy",
       {{"ftp_proxy", ""}, {"all_proxy", "socks5://127.0.0.1:1080"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FtpServer server;
    ProxyServer proxy(ProxyKind::kSocks5);
    TempDir local;
    ProxyEnvironment environment(c.environment);
    EXPECT_TRUE(UploadTwoFiles(server, local));
    EXPECT_TRUE(proxy.Targets().empty());
  }
}

}  // namespace
