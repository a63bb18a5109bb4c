// The FTP session and connection on libcurl. A connection is one easy handle (the settings)
// and one multi handle that keeps the control connection for the whole upload. Each operation
// is one transfer with an absolute address, so the remote folder this client tracks and the
// one the server is in cannot drift apart. A control connection that is lost stays lost:
// curl is kept from logging in again, and every later operation fails without a word sent.
// An upload is an operation of its own (platform/ftp/ftp_upload.h) that the caller's FtpTransfers
// runs, or a pump of the connection's own for the synchronous PutFile; an extra connection is
// a login run the same way.
#include "platform/ftp/ftp_session.h"

#include <curl/curl.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/ftp/ftp_control_watch.h"
#include "platform/ftp/ftp_path.h"
#include "platform/ftp/ftp_progress.h"
#include "platform/ftp/ftp_proxy.h"
#include "platform/ftp/ftp_pump.h"
#include "platform/ftp/ftp_runner.h"
#include "platform/ftp/ftp_source_file.h"
#include "platform/ftp/ftp_tls.h"
#include "platform/ftp/ftp_transfers.h"
#include "platform/ftp/ftp_upload.h"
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
  // What a further connection to the same server logs in with.
  struct LoginSettings {
    std::string user;
    std::string password;
    bool passive = true;
    bool direct = true;    // no proxy
    std::string keyPin;    // the key trusted for the server; "" when none
    bool overTls = false;  // the login went over TLS
  };

  ~Impl();  // drops the upload in flight

  detail::ControlWatch watch;     // outlives the connections it watches
  CurlHandle curl;                // the settings of every operation
  detail::CurlMulti connection;   // keeps the control connection; destroyed first (QUIT)
  std::string server;             // "ftp://host:port/"
  LoginSettings login;
  detail::RemotePath folder;      // the remote working folder
  char error[CURL_ERROR_SIZE]{};  // curl's words on the last failure
  int localError = 0;             // errno of the last PutFile's failure on this side
  bool stopped = false;           // Stop() was called
  detail::MultiPump* pump = nullptr;          // runs the upload in flight
  detail::Operation* inFlight = nullptr;      // the upload in flight, owned by `pump`

  bool IsOpen() const { return curl && watch.IsOpen(); }
  CURLcode Perform() {
    error[0] = '\0';
    return detail::RunTransfer(connection.get(), curl.get());
  }
  void Configure(const std::string& user, const std::string& password, bool passive);
  void AimAtLogIn();
  CURLcode LogIn();
  void LoggedIn();
  CURLcode VisitFolder(const detail::RemotePath& target, curl_slist* commandsThere);
  bool BeginUpload(detail::MultiPump& runner, const std::string& localPath,
                   const std::optional<detail::RemotePath>& target, const std::string& name,
                   TransferProgress progress, PutFileDone done);
};

CFtpConnection::Impl::~Impl() {
  if (inFlight != nullptr) pump->Cancel(inFlight);
}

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
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, detail::ProgressRelay::OnProgress);
  // No user name: curl logs in as "anonymous", as the framework did.
  if (!user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
  login.user = user;
  login.password = password;
  login.passive = passive;
  login.direct = detail::FtpProxyFromEnvironment().address.empty();
}

// Sets up the login: the server's root address with no folder sends no CWD.
void CFtpConnection::Impl::AimAtLogIn() {
  error[0] = '\0';
  curl_easy_setopt(curl.get(), CURLOPT_URL, server.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
}

CURLcode CFtpConnection::Impl::LogIn() {
  AimAtLogIn();
  return Perform();
}

// From now on the control connection is watched. Every later address is absolute. A server
// that does not name its login folder (PWD refused) or names it in no Unix form ("C:/ftp") is
// addressed from its root.
void CFtpConnection::Impl::LoggedIn() {
  watch.LoggedIn();
  login.overTls = detail::UsedTls(curl.get());
  const char* entryPath = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_FTP_ENTRY_PATH, &entryPath);
  const bool isUnixPath = entryPath != nullptr && entryPath[0] == '/';
  folder = detail::ResolveRemotePath({}, isUnixPath ? entryPath : "/");
}

// Moves into `target` (curl sends no CWD when it is already there), then runs
// `commandsThere`, which may be null.
CURLcode CFtpConnection::Impl::VisitFolder(const detail::RemotePath& target,
                                           curl_slist* commandsThere) {
  // The handles are the upload's until it has ended.
  if (inFlight != nullptr) return CURLE_RECURSIVE_API_CALL;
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

// Begins sending the file to `name` in `target` (none: a folder that cannot be sent) on
// `runner`. An upload refused before anything is sent ends at the runner's next Run.
bool CFtpConnection::Impl::BeginUpload(detail::MultiPump& runner, const std::string& localPath,
                                       const std::optional<detail::RemotePath>& target,
                                       const std::string& name, TransferProgress progress,
                                       PutFileDone done) {
  if (inFlight != nullptr) return false;
  localError = 0;
  int openError = 0;
  const bool sendable = !stopped && IsOpen() && target && detail::IsEntryName(name);
  std::optional<detail::SourceFile> source =
      sendable ? detail::SourceFile::Open(localPath, openError) : std::nullopt;
  const std::string address = source ? detail::FileAddress(server, *target, name) : "";
  // Where the upload can end its data connection itself (see platform/ftp/ftp_upload.h).
  const bool plainDirectPassive = !login.overTls && login.direct && login.passive;
  detail::UploadConnection uploadConnection{
      connection.get(),
      curl.get(),
      stopped,
      plainDirectPassive ? &watch : nullptr,
      std::chrono::seconds(CurrentTimeLimits().reply),
      [this] {
        inFlight = nullptr;
        pump = nullptr;
      }};
  auto upload = std::make_unique<detail::UploadOperation>(
      std::move(uploadConnection), std::move(source), openError, address, std::move(progress),
      [this, done = std::move(done)](int result, int error) {
        localError = error;
        if (result == 0) watch.CheckAfterFailure();
        if (done) done(result, error);
      });
  inFlight = upload.get();
  pump = &runner;
  if (upload->HasSource()) {
    runner.Start(std::move(upload));
  } else {
    runner.StartEnded(std::move(upload), CURLE_READ_ERROR);
  }
  return true;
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

// The upload of BeginPutFile, run at once on a pump of its own.
int CFtpConnection::PutFile(const std::string& localPath, const std::string& remoteName,
                            const TransferProgress& progress) {
  detail::MultiPump pump;
  int outcome = 0;
  const auto keepOutcome = [&outcome](int result, int) { outcome = result; };
  if (!m_impl->BeginUpload(pump, localPath, m_impl->folder, remoteName, progress, keepOutcome)) {
    return 0;
  }
  pump.RunAll();
  return outcome;
}

bool CFtpConnection::BeginPutFile(FtpTransfers& transfers, const std::string& localPath,
                                  const std::string& remoteFolder, const std::string& remoteName,
                                  TransferProgress progress, PutFileDone done) {
  std::optional<detail::RemotePath> target;
  if (remoteFolder.starts_with('/') && detail::IsSendablePath(remoteFolder)) {
    target = detail::ResolveRemotePath({}, remoteFolder);
  }
  return m_impl->BeginUpload(transfers.Pump(), localPath, target, remoteName,
                             std::move(progress), std::move(done));
}

bool CFtpConnection::IsBusy() const {
  return m_impl->inFlight != nullptr;
}

bool CFtpConnection::DeleteFile(const std::string& name) {
  if (!m_impl->IsOpen() || !detail::IsEntryName(name)) return false;
  const CurlList dele(curl_slist_append(nullptr, ("DELE " + name).c_str()));
  return dele && m_impl->VisitFolder(m_impl->folder, dele.get()) == CURLE_OK;
}

void CFtpConnection::Stop() {
  m_impl->stopped = true;
  if (m_impl->inFlight != nullptr) m_impl->pump->Stop(m_impl->inFlight);
}

int CFtpConnection::LastLocalError() const {
  return m_impl->localError;
}

void CFtpConnection::Close() {
  if (m_impl->inFlight != nullptr) m_impl->pump->Cancel(m_impl->inFlight);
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

// A connection set up to log in with TLS checked against `keyPin` when it is not empty.
ImplPointer ReadyToLogIn(const std::string& server, const std::string& user,
                         const std::string& password, bool passive, const std::string& keyPin) {
  ImplPointer impl = NewConnection(server, user, password, passive);
  detail::UseTls(impl->curl.get(), keyPin);
  detail::NoteTlsUse(impl->curl.get());
  impl->login.keyPin = keyPin;
  return impl;
}

// Connects and logs in, with TLS checked against `keyPin` when it is not empty.
ImplPointer LogInWith(const std::string& server, const std::string& user,
                      const std::string& password, bool passive, const std::string& keyPin,
                      CURLcode& result) {
  ImplPointer impl = ReadyToLogIn(server, user, password, passive, keyPin);
  result = impl->LogIn();
  return impl;
}

// The login of an extra connection, run beside other operations. `done` gets the connection
// once it is logged in, or null.
class ExtraLogin final : public detail::Operation {
 public:
  using Done = std::function<void(ImplPointer loggedIn)>;

  ExtraLogin(ImplPointer impl, Done done)
      : Operation(impl ? impl->connection.get() : nullptr, impl ? impl->curl.get() : nullptr),
        m_impl(std::move(impl)),
        m_done(std::move(done)) {}

  void Finish(CURLcode result) override {
    ImplPointer loggedIn;
    if (result == CURLE_OK && m_impl) {
      m_impl->LoggedIn();
      loggedIn = std::move(m_impl);
    }
    m_done(std::move(loggedIn));
  }
  // A login is no use once the upload stops.
  bool Stop() override { return true; }

 private:
  ImplPointer m_impl;
  Done m_done;
};

// A connection set up like `model` logs in: same server, credentials and mode; the key
// trusted for it, or the usual checks; TLS required when `model` got it.
ImplPointer ReadyToLogInLike(const CFtpConnection::Impl& model) {
  const CFtpConnection::Impl::LoginSettings& login = model.login;
  ImplPointer impl =
      ReadyToLogIn(model.server, login.user, login.password, login.passive, login.keyPin);
  if (login.overTls) detail::RequireTls(impl->curl.get());
  impl->AimAtLogIn();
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
  impl->LoggedIn();
  return std::unique_ptr<CFtpConnection>(new CFtpConnection(std::move(impl)));
}

void CInternetSession::BeginExtraConnection(const CFtpConnection& connection,
                                            FtpTransfers& transfers, ConnectionReady ready) {
  ImplPointer impl;
  try {
    impl = ReadyToLogInLike(*connection.m_impl);
  } catch (const CInternetException&) {
    // no handles: no connection, reported like any other failure
  }
  const bool canStart = impl != nullptr;
  auto login = std::make_unique<ExtraLogin>(
      std::move(impl), [ready = std::move(ready)](ImplPointer loggedIn) {
        if (!ready) return;
        ready(loggedIn ? std::unique_ptr<CFtpConnection>(new CFtpConnection(std::move(loggedIn)))
                       : nullptr);
      });
  if (canStart) {
    transfers.Pump().Start(std::move(login));
  } else {
    transfers.Pump().StartEnded(std::move(login), CURLE_OUT_OF_MEMORY);
  }
}

void CInternetSession::Close() {}

ConnectFailure ConnectFailureOf(const CInternetException& failure) {
  const auto result = static_cast<CURLcode>(failure.m_dwError);
  if (result == CURLE_PEER_FAILED_VERIFICATION) return ConnectFailure::kUntrustedCertificate;
  if (result == CURLE_SSL_PINNEDPUBKEYNOTMATCH) return ConnectFailure::kChangedKey;
  return detail::IsTlsFailure(result) ? ConnectFailure::kTls : ConnectFailure::kOther;
}

}  // namespace platform
