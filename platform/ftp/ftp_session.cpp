// The FTP session and connection on libcurl. A connection is one easy handle (the settings)
// and one multi handle that keeps the control connection for the whole upload. Each operation
// is one transfer with an absolute address, so the remote folder this client tracks and the
// one the server is in cannot drift apart. A control connection that is lost stays lost:
// curl is kept from logging in again, and every later operation fails without a word sent.
#include "platform/ftp/ftp_session.h"

#include <curl/curl.h>

#include <limits>
#include <optional>
#include <string_view>

#include "platform/ftp/ftp_control_watch.h"
#include "platform/ftp/ftp_path.h"
#include "platform/ftp/ftp_progress.h"
#include "platform/ftp/ftp_proxy.h"
#include "platform/ftp/ftp_runner.h"
#include "platform/ftp/ftp_source_file.h"
#include "platform/ftp/ftp_tls.h"
#include "platform/ftp/ftp_url.h"

namespace platform {
namespace {

struct TimeLimits {
  long connect = kConnectTimeoutSeconds;
  long reply = kReplyTimeoutSeconds;
  long stall = kStallSeconds;
};

TimeLimits& CurrentTimeLimits() {
  static TimeLimits limits;
  return limits;
}

// Large writes make a big file as fast as the link allows (curl's default is 64 KiB). Over
// loopback, 256 KiB sent 1 GiB about 13 % faster than both 64 KiB and 512 KiB did.
constexpr long kUploadBufferBytes = 256 * 1024;

void InitCurlOnce() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) throw CInternetException(result, curl_easy_strerror(result));
}

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, SlistFree>;

// Replies and listings are never wanted; without this curl would print them to stdout.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

std::string Describe(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail[0] != '\0') text.append(": ").append(detail);
  return text;
}

}  // namespace

void SetFtpTimeLimitsForTesting(long connectSeconds, long replySeconds, long stallSeconds) {
  CurrentTimeLimits() = {connectSeconds, replySeconds, stallSeconds};
}

struct CFtpConnection::Impl {
  detail::ControlWatch watch;     // outlives the connections it watches
  CurlHandle curl;                // the settings of every operation
  detail::CurlMulti connection;   // keeps the control connection; destroyed first (QUIT)
  std::string server;             // "ftp://host:port/"
  detail::RemotePath folder;      // the remote working folder
  char error[CURL_ERROR_SIZE]{};  // curl's words on the last failure
  int localError = 0;             // errno of the last PutFile's failure on this side
  bool stopped = false;           // Stop() was called
  detail::SourceFile* sending = nullptr;  // the file of the upload under way

  bool IsOpen() const { return curl && watch.IsOpen(); }
  CURLcode Perform() {
    error[0] = '\0';
    return detail::RunTransfer(connection.get(), curl.get());
  }
  void Configure(const std::string& user, const std::string& password, bool passive);
  CURLcode LogIn();
  CURLcode VisitFolder(const detail::RemotePath& target, curl_slist* commandsThere);
  CURLcode Upload(detail::SourceFile& source, const std::string& name,
                  const TransferProgress& progress);
};

// Options that hold for every operation on the connection.
void CFtpConnection::Impl::Configure(const std::string& user, const std::string& password,
                                     bool passive) {
  CURL* h = curl.get();
  const TimeLimits& limits = CurrentTimeLimits();
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  detail::UseFtpProxy(h);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect);
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.reply);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  // curl would drop a connection left idle for two minutes and open another; one connection
  // serves the whole upload however long it waits.
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, std::numeric_limits<long>::max());
  watch.Install(h);
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);  // then PASV when EPSV is refused
  if (!passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Discard);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, detail::SourceFile::Read);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, detail::ProgressRelay::OnProgress);
  // No user name: curl logs in as "anonymous", as the framework did.
  if (!user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
}

// Connects and logs in: the server's root address with no folder sends no CWD.
CURLcode CFtpConnection::Impl::LogIn() {
  curl_easy_setopt(curl.get(), CURLOPT_URL, server.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  return Perform();
}

// Moves into `target` (curl sends no CWD when it is already there), then runs
// `commandsThere`, which may be null.
CURLcode CFtpConnection::Impl::VisitFolder(const detail::RemotePath& target,
                                           curl_slist* commandsThere) {
  CURL* h = curl.get();
  const std::string address = detail::FolderAddress(server, target);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);  // a folder address with UPLOAD fails
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_POSTQUOTE, commandsThere);
  const CURLcode result = Perform();
  curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
  return result;
}

CURLcode CFtpConnection::Impl::Upload(detail::SourceFile& source, const std::string& name,
                                      const TransferProgress& progress) {
  CURL* h = curl.get();
  detail::ProgressRelay relay(progress, source.Size(), stopped);
  const std::string address = detail::FileAddress(server, folder, name);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);  // also ends NOBODY
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.Size()));
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &relay);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  sending = &source;
  const CURLcode result = Perform();
  sending = nullptr;
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(nullptr));
  relay.Finish(result == CURLE_OK);
  return result;
}

CFtpConnection::CFtpConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CFtpConnection::~CFtpConnection() = default;

bool CFtpConnection::SetCurrentDirectory(const std::string& directory) {
  if (!m_impl->IsOpen() || !detail::IsSendablePath(directory)) return false;
  detail::RemotePath target = detail::ResolveRemotePath(m_impl->folder, directory);
  if (m_impl->VisitFolder(target, nullptr) != CURLE_OK) return false;
  m_impl->folder = std::move(target);
  return true;
}

bool CFtpConnection::CreateDirectory(const std::string& name) {
  if (!m_impl->IsOpen() || !detail::IsEntryName(name)) return false;
  const CurlList mkd(curl_slist_append(nullptr, ("MKD " + name).c_str()));
  return mkd && m_impl->VisitFolder(m_impl->folder, mkd.get()) == CURLE_OK;
}

int CFtpConnection::PutFile(const std::string& localPath, const std::string& remoteName,
                            const TransferProgress& progress) {
  m_impl->localError = 0;
  if (m_impl->stopped || !m_impl->IsOpen() || !detail::IsEntryName(remoteName)) return 0;
  std::optional<detail::SourceFile> source =
      detail::SourceFile::Open(localPath, m_impl->localError);
  if (!source) return 0;
  const CURLcode result = m_impl->Upload(*source, remoteName, progress);
  // A file that shrank, or that Stop() ended early, may still end in a 226: it did not arrive
  // whole all the same. A stop is no failure of the local file.
  if (m_impl->stopped) return 0;
  m_impl->localError = source->Error();
  return result == CURLE_OK && m_impl->localError == 0 ? 1 : 0;
}

bool CFtpConnection::DeleteFile(const std::string& name) {
  if (!m_impl->IsOpen() || !detail::IsEntryName(name)) return false;
  const CurlList dele(curl_slist_append(nullptr, ("DELE " + name).c_str()));
  return dele && m_impl->VisitFolder(m_impl->folder, dele.get()) == CURLE_OK;
}

void CFtpConnection::Stop() {
  m_impl->stopped = true;
  if (m_impl->sending != nullptr) m_impl->sending->EndEarly();
}

int CFtpConnection::LastLocalError() const {
  return m_impl->localError;
}

void CFtpConnection::Close() {
  m_impl->connection.reset();
  m_impl->curl.reset();
}

bool CFtpConnection::IsOpen() const {
  return m_impl->IsOpen();
}

std::string CFtpConnection::GetCurrentDirectory() const {
  return detail::JoinRemotePath(m_impl->folder);
}

namespace {

using ImplPointer = std::unique_ptr<CFtpConnection::Impl>;

// A connection's handles with every option but TLS set, not yet connected.
ImplPointer NewConnection(const std::string& server, const std::string& user,
                          const std::string& password, bool passive) {
  auto impl = std::make_unique<CFtpConnection::Impl>();
  impl->curl.reset(curl_easy_init());
  impl->connection.reset(curl_multi_init());
  if (!impl->curl || !impl->connection) {
    throw CInternetException(CURLE_OUT_OF_MEMORY, "no client handle");
  }
  impl->server = server;
  impl->Configure(user, password, passive);
  return impl;
}

// "host:port" of the server address "ftp://host:port/": the name a key is trusted under.
std::string TrustName(const std::string& server) {
  constexpr std::string_view kScheme = "ftp://";
  return server.substr(kScheme.size(), server.size() - kScheme.size() - 1);
}

// Shows the user the certificate of a server that could not be verified, read over a
// connection of its own that carries no credentials of the user's (it logs in as anonymous,
// if at all). The key the user trusts, or nullopt.
std::optional<std::string> AskAboutServer(const std::string& server, bool passive,
                                          const std::string& trustedKey,
                                          const ServerTrust& trust) {
  ImplPointer probe = NewConnection(server, {}, {}, passive);
  detail::UseTlsToReadCertificate(probe->curl.get());
  probe->LogIn();
  std::optional<ServerCertificate> certificate = detail::ServerCertificateOf(probe->curl.get());
  if (!certificate) return std::nullopt;
  const TrustRequest request{TrustName(server), *certificate, trustedKey,
                             detail::FingerprintOfPin(trustedKey)};
  if (!trust.approve(request)) return std::nullopt;
  return certificate->keyPin;
}

// Connects and logs in, with TLS checked against `keyPin` when it is not empty.
ImplPointer LogInWith(const std::string& server, const std::string& user,
                      const std::string& password, bool passive, const std::string& keyPin,
                      CURLcode& result) {
  ImplPointer impl = NewConnection(server, user, password, passive);
  detail::UseTls(impl->curl.get(), keyPin);
  result = impl->LogIn();
  return impl;
}

}  // namespace

CInternetSession::CInternetSession(std::string agent) : m_agent(std::move(agent)) {}

CInternetSession::~CInternetSession() = default;

std::unique_ptr<CFtpConnection> CInternetSession::GetFtpConnection(const std::string& host,
                                                                   const std::string& user,
                                                                   const std::string& password,
                                                                   int port, bool passive,
                                                                   const ServerTrust& trust) {
  if (!detail::IsSendableText(user) || !detail::IsSendableText(password)) {
    throw CInternetException(CURLE_BAD_FUNCTION_ARGUMENT,
                             "the user name or password holds CR, LF or NUL");
  }
  std::optional<std::string> server = detail::ServerAddress(host, port);
  if (!server) throw CInternetException(CURLE_URL_MALFORMAT, "not a host and port: " + host);
  InitCurlOnce();
  const std::string trustedKey = trust.trustedKey ? trust.trustedKey(TrustName(*server)) : "";
  CURLcode result = CURLE_OK;
  ImplPointer impl = LogInWith(*server, user, password, passive, trustedKey, result);
  // The credentials never go to an unverified server before the user trusts its key, and
  // then only to a server holding that key. A failed check never falls back to plain FTP.
  if (detail::IsUntrustedServer(result) && trust.approve) {
    if (const auto approved = AskAboutServer(*server, passive, trustedKey, trust)) {
      impl = LogInWith(*server, user, password, passive, *approved, result);
    }
  }
  if (result != CURLE_OK) throw CInternetException(result, Describe(result, impl->error));
  impl->watch.LoggedIn();
  // Every later address is absolute. A server that does not name its login folder (PWD
  // refused) or names it in no Unix form ("C:/ftp") is addressed from its root.
  const char* entryPath = nullptr;
  curl_easy_getinfo(impl->curl.get(), CURLINFO_FTP_ENTRY_PATH, &entryPath);
  const bool isUnixPath = entryPath != nullptr && entryPath[0] == '/';
  impl->folder = detail::ResolveRemotePath({}, isUnixPath ? entryPath : "/");
  return std::unique_ptr<CFtpConnection>(new CFtpConnection(std::move(impl)));
}

void CInternetSession::Close() {}

ConnectFailure ConnectFailureOf(const CInternetException& failure) {
  const auto result = static_cast<CURLcode>(failure.m_dwError);
  if (result == CURLE_PEER_FAILED_VERIFICATION) return ConnectFailure::kUntrustedCertificate;
  if (result == CURLE_SSL_PINNEDPUBKEYNOTMATCH) return ConnectFailure::kChangedKey;
  return detail::IsTlsFailure(result) ? ConnectFailure::kTls : ConnectFailure::kOther;
}

}  // namespace platform
