// The FTP client the uploads stand on: a session, one logged-in connection per upload, and
// the exception a failed connect throws. One control connection serves a whole upload and is
// never opened again once lost; port and passive mode are given by the caller; transfers are
// binary. Names and paths go to the server byte for byte as held (any code page); a name or
// credential holding CR, LF or NUL is refused here and never sent. The connection goes
// through the proxy the environment names for FTP (ftp_proxy, else all_proxy; not for hosts
// in no_proxy) when that proxy can carry the whole session, and straight to the server
// otherwise.
//
// Time limits (the client's defaults, so that no dead or stalled server hangs the program):
// connect and log in within kConnectTimeoutSeconds; each reply within
// kReplyTimeoutSeconds; a transfer that moves less than 1 byte/s for kStallSeconds fails.
//
// Several transfers at once: besides the synchronous calls, a connection can begin an upload
// into any absolute remote folder (BeginPutFile) and the session can begin logging in extra
// connections to the same server (BeginExtraConnection); both return at once and run while
// the caller drives an FtpTransfers (platform/ftp/ftp_transfers.h), one upload per connection at
// a time, each connection on a control connection of its own. An extra connection asks the
// user nothing: it takes the key trusted for the first connection, and a server that refuses
// it (too many connections, a refused login, a time-out, TLS) yields no connection rather
// than an error. A connection that is lost fails only its own upload and stays lost.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ftp/ftp_trust.h"

namespace platform {

inline constexpr long kConnectTimeoutSeconds = 20;
inline constexpr long kReplyTimeoutSeconds = 60;
inline constexpr long kStallSeconds = 60;

// For tests only: replaces the three time limits above (in seconds) for connections opened
// afterwards, so that time-outs can be tested in seconds rather than minutes.
void SetFtpTimeLimitsForTesting(long connectSeconds, long replySeconds, long stallSeconds);

// Thrown by CInternetSession::GetFtpConnection on any failure.
class CInternetException {
 public:
  CInternetException(int error, std::string message)
      : m_dwError(error), m_strMessage(std::move(message)) {}
  int m_dwError;              // the client's error number
  std::string m_strMessage;   // what went wrong, in the client library's words
};

// What a connect failure was, as far as the user is told it apart.
enum class ConnectFailure {
  kOther,                 // no server, refused login, time-out, ...
  kTls,                   // the TLS handshake or TLS itself failed
  kUntrustedCertificate,  // the certificate could not be verified and was not trusted
  kChangedKey,            // the server's key is not the one trusted before
};
ConnectFailure ConnectFailureOf(const CInternetException& failure);

// Called during PutFile with the bytes sent so far and the file's size, at least once a
// second while a transfer or a reply is pending (also when nothing moves).
using TransferProgress = std::function<void(long long sent, long long total)>;

class CFtpConnection;
class FtpTransfers;

// Called once when an upload begun with BeginPutFile has ended: `result` as PutFile returns
// it, `localError` as LastLocalError then gives it.
using PutFileDone = std::function<void(int result, int localError)>;
// Called once when an extra connection has logged in (the connection) or has not (null).
using ConnectionReady = std::function<void(std::unique_ptr<CFtpConnection> connection)>;

class CFtpConnection {
 public:
  ~CFtpConnection();  // closes the connection when still open
  CFtpConnection(const CFtpConnection&) = delete;
  CFtpConnection& operator=(const CFtpConnection&) = delete;

  // Changes the remote working directory; `directory` is relative to the current one, or
  // absolute when it starts with "/". False when the server refuses (the directory stays).
  bool SetCurrentDirectory(const std::string& directory);
  // Creates one directory in the current remote directory. False when refused (exists,
  // forbidden, the connection is gone, ...).
  bool CreateDirectory(const std::string& name);
  // Sends the local file to `remoteName` in the current remote directory, binary. Returns 1
  // on success, 0 on any failure (unreadable file, refused, dropped, stalled).
  int PutFile(const std::string& localPath, const std::string& remoteName,
              const TransferProgress& progress = {});
  // Begins sending the local file to `remoteName` in the absolute remote folder `remoteFolder`
  // ("/a/b") as PutFile sends it, and returns at once: `transfers` runs the upload and calls
  // `done` once from its Run, also when it fails before a byte is sent. The working folder
  // stays as it is. False, with nothing begun and `done` never called, while an upload begun
  // earlier on this connection has not ended.
  bool BeginPutFile(FtpTransfers& transfers, const std::string& localPath,
                    const std::string& remoteFolder, const std::string& remoteName,
                    TransferProgress progress, PutFileDone done);
  // True from BeginPutFile until its `done` is called. The other operations then fail at once
  // (Stop and LastLocalError excepted).
  bool IsBusy() const;
  // Why the last PutFile failed on this side, as an errno: the local file could not be
  // opened or read, was no regular file (EISDIR, ENOTSUP) or shrank while it was sent
  // (ENODATA). 0 after a success and when the server or the connection failed it.
  int LastLocalError() const;
  // Deletes `name` in the current remote directory. False when refused or not open.
  bool DeleteFile(const std::string& name);
  // Asks the upload under way (called from its progress callback, or between two Runs of the
  // FtpTransfers running it) to stop: its file ends
  // where it is, so that the server may keep the connection; a transfer that has not ended
  // a few seconds later (a server that stalls) is aborted, which loses the connection.
  // PutFile then returns 0, and every later PutFile fails without a word sent; the other
  // operations (DeleteFile of the partial file) still work while the connection is open.
  void Stop();
  // Ends the connection (QUIT); later operations fail. An upload in flight is dropped without
  // its completion.
  void Close();

  // False once the control connection is gone (dropped by the server, or closed). It is never
  // opened again: every operation then fails at once, without a word sent.
  bool IsOpen() const;

  // The remote working directory as this client tracks it (absolute). It starts at the login
  // folder, or at "/" when the server does not name its login folder as a Unix path.
  std::string GetCurrentDirectory() const;

  struct Impl;  // the client library's state

 private:
  friend class CInternetSession;
  explicit CFtpConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

class CInternetSession {
 public:
  // `agent` names the program to servers that ask (unused by FTP, kept for its shape).
  explicit CInternetSession(std::string agent = {});
  ~CInternetSession();
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // Connects to `host`:`port`, over TLS when the server offers it (platform/ftp/ftp_tls.h),
  // logs in and returns the open connection. A server whose certificate cannot be verified
  // is used only when `trust` holds its key or approves it. Throws CInternetException on
  // any failure (name, refusal, TLS, untrusted server, login, time-out, bad characters).
  std::unique_ptr<CFtpConnection> GetFtpConnection(const std::string& host,
                                                   const std::string& user,
                                                   const std::string& password, int port = 21,
                                                   bool passive = true,
                                                   const ServerTrust& trust = {});
  // Begins logging in one more connection to the server `connection` is logged in to, with
  // its user name, password, passive mode, proxy and time limits, and returns at once:
  // `transfers` runs the login beside the other operations and calls `ready` once from its
  // Run. It asks nothing: it takes the key trusted for `connection`, and needs TLS where
  // `connection` got it. Any failure gives `ready` no connection.
  void BeginExtraConnection(const CFtpConnection& connection, FtpTransfers& transfers,
                            ConnectionReady ready);
  void Close();

 private:
  std::string m_agent;
};

}  // namespace platform
