// Several FTP transfers at once against real servers: extra connections logged in beside the
// first, files begun on each and run together by one FtpTransfers, as an upload of many files
// uses them. Files arrive whole in the folders they were sent to; the server sees the STORs
// in progress together; a server that refuses more connections, a connection killed in the
// middle of a file and a stop each end what they should and nothing else; over TLS the extra
// connections ask nothing and take only the key the user trusted.
#include "platform/ftp/ftp_transfers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ftp/ftp_session.h"
#include "tests/support/bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificates.h"

namespace {

using platform::CFtpConnection;
using platform::CInternetSession;
using platform::FtpTransfers;
using platform::ServerTrust;
using platform::TrustRequest;

constexpr int kExtraConnections = 3;

// `size` bytes that differ from file to file and along each file.
std::string Contents(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return bytes;
}

// One file to send and what became of it.
struct Job {
  std::string local;
  std::string folder;  // absolute remote folder
  std::string name;
  std::string bytes;    // what the local file holds
  int result = -1;      // -1 until it has ended
  int localError = -1;
  long long lastSent = -1;  // the last progress report
  CFtpConnection* sentBy = nullptr;
};

// What an upload of many files does with the client: asks for extra connections, hands the
// next waiting file to each connection that is idle and open, and runs the transfers until
// nothing is in flight, calling `betweenRuns` after each Run.
class Uploads {
 public:
  explicit Uploads(std::unique_ptr<CFtpConnection> first) {
    connections.push_back(std::move(first));
  }

  // Begins logging in the extra connections; each takes a waiting file once it is in.
  void OpenExtras() {
    m_extrasBegun = true;
    for (int i = 0; i < kExtraConnections; ++i) {
      CInternetSession().BeginExtraConnection(
          *connections.front(), transfers, [this](std::unique_ptr<CFtpConnection> extra) {
            if (extra) connections.push_back(std::move(extra));
            else ++refused;
            HandOut();
          });
    }
  }

  void Send(std::vector<Job>& jobs, const std::function<void()>& betweenRuns = [] {}) {
    m_jobs = &jobs;
    if (!m_extrasBegun) OpenExtras();
    HandOut();
    RunAll(betweenRuns);
  }

  void RunAll(const std::function<void()>& betweenRuns = [] {}) {
    while (transfers.InFlight() > 0) {
      transfers.Run(1000);
      betweenRuns();
    }
  }

  FtpTransfers transfers;
  std::vector<std::unique_ptr<CFtpConnection>> connections;
  int refused = 0;  // extra connections that did not log in

 private:
  void HandOut() {
    for (const auto& connection : connections) {
      if (m_jobs == nullptr || m_next == m_jobs->size()) return;
      if (connection->IsBusy() || !connection->IsOpen()) continue;
      Job& job = (*m_jobs)[m_next++];
      CFtpConnection* sender = connection.get();
      ASSERT_TRUE(sender->BeginPutFile(
          transfers, job.local, job.folder, job.name,
          [&job](long long sent, long long) { job.lastSent = sent; },
          [this, &job, sender](int result, int localError) {
            job.result = result;
            job.localError = localError;
            job.sentBy = sender;
            HandOut();
          }));
    }
  }

  std::vector<Job>* m_jobs = nullptr;
  std::size_t m_next = 0;
  bool m_extrasBegun = false;
};

std::unique_ptr<CFtpConnection> Connect(const FtpServer& server, const ServerTrust& trust = {}) {
  return CInternetSession().GetFtpConnection(FtpServer::kHost, server.User(), server.Password(),
                                              21, true, trust);
}

// Files of the sizes given, written into `local` and bound for `folder` on the server.
std::vector<Job> Files(const TempDir& local, const std::string& folder,
                       const std::vector<std::size_t>& sizes) {
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string bytes = Contents(sizes[i], static_cast<int>(i));
    jobs.push_back({local.Write(name, bytes), folder, name, bytes});
  }
  return jobs;
}

void ExpectArrivedWhole(const FtpServer& server, const Job& job) {
  SCOPED_TRACE(job.folder + "/" + job.name);
  EXPECT_EQ(job.result, 1);
  EXPECT_EQ(job.localError, 0);
  const std::string remote = job.folder.substr(1) + "/" + job.name;
  ASSERT_TRUE(server.Exists(remote));
  EXPECT_TRUE(server.Read(remote) == job.bytes);
  EXPECT_EQ(job.lastSent, static_cast<long long>(job.bytes.size()));
}

long Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// --- Many files on several connections ---

// Every file reaches exactly the folder it was sent to, whole, whichever connection sent it
// and however many connections the server allows. The server sees the files sent together,
// and the other connections go on while one waits for the server's reply to its file.
TEST(FtpTransfers, FilesArriveWholeInTheirFoldersOverTheConnectionsTheServerAllows) {
  const struct {
    const char* what;
    FtpServer::Options server;
    int connections;
    int storsAtOnce;  // as the server saw them; 0: not told apart from timing
  } kCases[] = {
      {"four connections, sent together", {.holdStors = 4, .holdFirstReply = true}, 4, 4},
      {"one connection per address", {.maxConnectionsPerAddress = 1}, 1, 1},
      {"every reply 20 ms late", {.replyDelayMilliseconds = 20}, 4, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FtpServer server(c.server);
    TempDir local;
    Uploads uploads(Connect(server));
    ASSERT_TRUE(uploads.connections[0]->SetCurrentDirectory(FtpServer::kWritable));
    ASSERT_TRUE(uploads.connections[0]->CreateDirectory("a"));
    ASSERT_TRUE(uploads.connections[0]->SetCurrentDirectory("a"));
    ASSERT_TRUE(uploads.connections[0]->CreateDirectory("b"));
    std::vector<Job> jobs;
    TempDir inA, inB;
    for (auto part : {Files(local, "/pub", {0, 3 * 1024 * 1024 + 1, 5}),
                      Files(inA, "/pub/a", {4096, 0, 2 * 1024 * 1024}),
                      Files(inB, "/pub/a/b", {1, 4096})}) {
      jobs.insert(jobs.end(), part.begin(), part.end());
    }
    uploads.Send(jobs);
    EXPECT_EQ(static_cast<int>(uploads.connections.size()), c.connections);
    EXPECT_EQ(uploads.refused, kExtraConnections + 1 - c.connections);
    for (const Job& job : jobs) ExpectArrivedWhole(server, job);
    if (c.storsAtOnce > 0) {
      EXPECT_EQ(server.MostStorsAtOnce(), c.storsAtOnce);
    }
    EXPECT_FALSE(server.FirstReplyWaitedOut()) << "the wait for one reply held up the others";
    EXPECT_EQ(Count(server.Commands(), "USER tester"), c.connections);
    // The synchronous calls go on where the first connection was.
    EXPECT_EQ(uploads.connections[0]->GetCurrentDirectory(), "/pub/a");
    EXPECT_EQ(uploads.connections[0]->PutFile(local.Write("last", "x"), "last"), 1);
    EXPECT_EQ(server.Read("pub/a/last"), "x");
  }
}

// A connection killed in the middle of a file fails that file alone and stays lost; the other
// connections send the rest.
TEST(FtpTransfers, ConnectionKilledMidFileFailsOnlyThatFile) {
  FtpServer server({.fault = "reset-one-stor", .after = 1, .holdStors = 4});
  TempDir local;
  Uploads uploads(Connect(server));
  std::vector<Job> jobs = Files(local, "/pub", {1 << 20, 1 << 20, 1 << 20, 1 << 20, 7, 8, 9});
  uploads.Send(jobs);
  ASSERT_EQ(uploads.connections.size(), 4u);
  const auto failed = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.result != 1; });
  ASSERT_NE(failed, jobs.end());
  EXPECT_EQ(failed->result, 0);
  EXPECT_EQ(failed->localError, 0);
  EXPECT_FALSE(failed->sentBy->IsOpen());
  for (const Job& job : jobs) {
    if (&job == &*failed) continue;
    ExpectArrivedWhole(server, job);
    EXPECT_NE(job.sentBy, failed->sentBy);
    EXPECT_TRUE(job.sentBy->IsOpen());
  }
  EXPECT_EQ(Count(server.Commands(), "USER tester"), 4) << "logged in again";
}

// The reply to a file is awaited within the reply limit, the server's silence failing the file
// and giving up the connection (curl's own wait would take a minute whatever the limit).
TEST(FtpTransfers, FileTheServerNeverAnswersFailsWithinTheReplyLimit) {
  platform::SetFtpTimeLimitsForTesting(5, 1, 60);
  FtpServer server({.holdFirstReply = true});  // longer than the limit
  TempDir local;
  auto ftp = Connect(server);
  EXPECT_EQ(ftp->PutFile(local.Write("f", "data"), "f"), 0);
  EXPECT_EQ(ftp->LastLocalError(), 0);
  EXPECT_FALSE(ftp->IsOpen());
  platform::SetFtpTimeLimitsForTesting(platform::kConnectTimeoutSeconds,
                                       platform::kReplyTimeoutSeconds, platform::kStallSeconds);
}

// A stop ends every file in flight early; each connection stays usable for deleting what it
// left, and sends nothing more. An extra connection still logging in then ends with none.
TEST(FtpTransfers, StopEndsEveryTransferInFlight) {
  constexpr int kCallsOfAHang = 40;  // the calls come at least once a second while waiting
  FtpServer server({.fault = "slow", .after = 4 << 20});
  TempDir local;
  std::vector<Job> jobs;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "big" + std::to_string(i);
    std::filesystem::resize_file(local.Write(name, ""), 128 << 20);
    jobs.push_back({local.Path(name), "/pub", name, ""});
  }
  Uploads uploads(Connect(server));
  bool stopped = false;
  int runsAfterStop = 0;
  uploads.Send(jobs, [&] {
    if (stopped && ++runsAfterStop > kCallsOfAHang) throw std::runtime_error("not stopped");
    const bool allMoving =
        std::all_of(jobs.begin(), jobs.end(), [](const Job& j) { return j.lastSent > 0; });
    if (!stopped && allMoving) {
      uploads.transfers.Stop();
      stopped = true;
    }
  });
  ASSERT_TRUE(stopped);
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    EXPECT_EQ(job.result, 0);
    EXPECT_EQ(job.localError, 0) << "a stop is no failure of the local file";
    ASSERT_TRUE(job.sentBy->IsOpen());
    ASSERT_TRUE(job.sentBy->SetCurrentDirectory("/pub"));
    EXPECT_TRUE(job.sentBy->DeleteFile(job.name));
    EXPECT_FALSE(server.Exists("pub/" + job.name));
  }
  const std::size_t commandsAfterStop = server.Commands().size();
  int result = -1;
  ASSERT_TRUE(uploads.connections[1]->BeginPutFile(uploads.transfers, jobs[0].local, "/pub",
                                                   "after", {}, [&](int r, int) { result = r; }));
  bool extraEnded = false;
  CInternetSession().BeginExtraConnection(*uploads.connections[0], uploads.transfers,
                                          [&](std::unique_ptr<CFtpConnection> extra) {
                                            extraEnded = true;
                                            EXPECT_EQ(extra, nullptr);
                                          });
  uploads.transfers.Stop();
  while (uploads.transfers.InFlight() > 0) uploads.transfers.Run(1000);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(extraEnded);
  EXPECT_FALSE(server.Exists("pub/after"));
  EXPECT_EQ(server.Commands().size(), commandsAfterStop);
}

// The operations a caller may begin and what it may not do meanwhile.
TEST(FtpTransfers, OneUploadAtATimePerConnectionAndRefusalsEndThroughTheRun) {
  FtpServer server;
  TempDir local;
  auto ftp = Connect(server);
  FtpTransfers transfers;
  std::vector<int> results;
  const auto keep = [&](int result, int) { results.push_back(result); };
  const std::string file = local.Write("f", "data");
  ASSERT_TRUE(ftp->BeginPutFile(transfers, file, "/pub", "first", {}, keep));
  EXPECT_TRUE(ftp->IsBusy());
  EXPECT_FALSE(ftp->BeginPutFile(transfers, file, "/pub", "second", {}, keep));
  EXPECT_FALSE(ftp->SetCurrentDirectory("pub"));
  EXPECT_EQ(ftp->PutFile(file, "third"), 0);
  EXPECT_TRUE(results.empty()) << "a completion came before the Run";
  while (transfers.InFlight() > 0) transfers.Run(1000);
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_FALSE(ftp->IsBusy());
  EXPECT_EQ(server.Read("pub/first"), "data");
  // Refused before a byte is sent: ended by the next Run, with the local reason.
  const struct {
    const char* what;
    std::string local, folder, name;
    int localError;
  } kRefused[] = {
      {"missing local file", local.Path("missing"), "/pub", "x", ENOENT},
      {"relative folder", file, "pub", "x", 0},
      {"folder with a line break", file, "/pub\r\nDELE first", "x", 0},
      {"name that is no entry", file, "/pub", "..", 0},
  };
  const std::size_t commandsBefore = server.Commands().size();
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.what);
    int result = -1, localError = -1;
    ASSERT_TRUE(ftp->BeginPutFile(transfers, c.local, c.folder, c.name, {}, [&](int r, int e) {
      result = r;
      localError = e;
    }));
    EXPECT_EQ(transfers.Run(0), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(localError, c.localError);
    EXPECT_EQ(ftp->LastLocalError(), c.localError);
  }
  EXPECT_EQ(server.Commands().size(), commandsBefore);
  EXPECT_EQ(server.Read("pub/first"), "data");
}

// Destroying a connection or the transfers with an upload in flight drops it without a
// completion; a connection whose upload was dropped half-way has lost its control connection.
TEST(FtpTransfers, UploadsInFlightAreDroppedWithTheirConnectionOrTransfers) {
  FtpServer server({.fault = "slow", .after = 1 << 20});
  TempDir local;
  const std::string big = local.Write("big", "");
  std::filesystem::resize_file(big, 64 << 20);
  bool called = false;
  const auto mustNotBeCalled = [&](int, int) { called = true; };
  auto kept = Connect(server);
  {
    FtpTransfers transfers;
    auto dropped = Connect(server);
    ASSERT_TRUE(dropped->BeginPutFile(transfers, big, "/pub", "dropped", {}, mustNotBeCalled));
    ASSERT_TRUE(kept->BeginPutFile(transfers, big, "/pub", "kept", {}, mustNotBeCalled));
    transfers.Run(50);
    dropped.reset();
    EXPECT_EQ(transfers.InFlight(), 1);
    transfers.Run(50);
  }
  EXPECT_FALSE(called);
  EXPECT_FALSE(kept->IsBusy());
  EXPECT_FALSE(kept->IsOpen());
  EXPECT_EQ(kept->PutFile(local.Write("small", "x"), "small"), 0);
  EXPECT_EQ(Count(server.Commands(), "USER tester"), 2);
}

// --- Over TLS ---

// SSL_CERT_FILE for one test.
class CaFile {
 public:
  explicit CaFile(const std::string& path) { setenv("SSL_CERT_FILE", path.c_str(), 1); }
  ~CaFile() { unsetenv("SSL_CERT_FILE"); }
  CaFile(const CaFile&) = delete;
  CaFile& operator=(const CaFile&) = delete;
};

// A user who trusts every key shown and counts the questions.
struct TrustingUser {
  int questions = 0;
  std::string key;
  ServerTrust Trust() {
    return {[this](const std::string&) { return key; },
            [this](const TrustRequest& request) {
              ++questions;
              key = request.certificate.keyPin;
              return true;
            }};
  }
};

// The processes of vsftpd (one per connection) that received `command`, from its protocol
// log ('... [pid 42] ... FTP command: Client "127.0.0.1", "PROT P"').
std::set<std::string> ProcessesThatReceived(const std::string& log, const std::string& command) {
  std::set<std::string> processes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const auto pid = line.find("[pid ");
    const auto said = line.find("FTP command: ");
    if (pid == std::string::npos || said == std::string::npos) continue;
    if (line.find(", \"" + command, said) == std::string::npos) continue;
    processes.insert(line.substr(pid, line.find(']', pid) - pid));
  }
  return processes;
}

// The extra connections ask nothing, whether the first one's server was trusted by its key or
// vouched for by a CA, and send their files over TLS.
TEST(FtpTransfersTls, ExtraConnectionsAskNothingAndSendOverTls) {
  TlsCertificates certificates;
  const CaFile ca(certificates.CaFile());
  const struct {
    const char* what;
    TlsFiles files;
    int questions;
  } kCases[] = {
      {"self-signed, its key trusted", certificates.SelfSigned("self"), 1},
      {"signed by a trusted CA", certificates.SignedByCa("signed"), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = c.files.cert,
                      .tlsKey = c.files.key, .protocolLog = true});
    TempDir local;
    TrustingUser user;
    Uploads uploads(Connect(server, user.Trust()));
    uploads.OpenExtras();
    uploads.RunAll();
    ASSERT_EQ(uploads.connections.size(), 4u);
    EXPECT_EQ(user.questions, c.questions);
    // One file per connection, each small: a TLS upload larger than the socket buffers ends
    // now and then in vsftpd's 426 here, on one connection as on several.
    std::vector<Job> jobs = Files(local, "/pub", {0, 4096, 5, 6});
    uploads.Send(jobs);
    for (const Job& job : jobs) ExpectArrivedWhole(server, job);
    const std::string log = server.ProtocolLog();
    const std::set<std::string> storing = ProcessesThatReceived(log, "STOR ");
    const std::set<std::string> onTls = ProcessesThatReceived(log, "PROT P");
    EXPECT_EQ(storing.size(), 4u) << log;
    EXPECT_TRUE(std::includes(onTls.begin(), onTls.end(), storing.begin(), storing.end()))
        << log;
  }
}

// An extra connection goes only where the first one would go now without a question: a
// server that shows another key, or that no longer takes TLS, gets neither question nor
// credentials, and the caller just has no extra connection.
TEST(FtpTransfersTls, ExtraConnectionToAServerThatChangedIsQuietlyNone) {
  TlsCertificates certificates;
  const CaFile ca(certificates.CaFile());
  const TlsFiles selfSigned = certificates.SelfSigned("self");
  const TlsFiles signedByCa = certificates.SignedByCa("signed");
  const TlsFiles otherKey = certificates.SelfSigned("other");
  const struct {
    const char* what;
    TlsFiles first;
    FtpServer::Options now;
  } kCases[] = {
      {"trusted by its key, now another key", selfSigned,
       {.kind = FtpServer::Kind::kVsftpd, .tlsCert = otherKey.cert, .tlsKey = otherKey.key}},
      {"vouched for by the CA, now without TLS", signedByCa, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TrustingUser user;
    std::unique_ptr<CFtpConnection> first;
    {
      FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = c.first.cert,
                        .tlsKey = c.first.key});
      first = Connect(server, user.Trust());
    }
    const int questions = user.questions;
    FtpServer now(c.now);
    FtpTransfers transfers;
    bool ended = false;
    CInternetSession().BeginExtraConnection(*first, transfers,
                                            [&](std::unique_ptr<CFtpConnection> extra) {
                                              ended = true;
                                              EXPECT_EQ(extra, nullptr);
                                            });
    while (transfers.InFlight() > 0) transfers.Run(1000);
    EXPECT_TRUE(ended);
    EXPECT_EQ(user.questions, questions);
    if (now.Commands().empty()) continue;  // vsftpd keeps no command log
    for (const std::string& command : now.Commands()) {
      EXPECT_NE(command.rfind("USER", 0), 0u) << command;
      EXPECT_NE(command.rfind("PASS", 0), 0u) << command;
    }
  }
}

}  // namespace
