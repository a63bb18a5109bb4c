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
  // Why the last PutFile failed on this side, as an errno: the local file could not be
  // opened or read, was no regular file (EISDIR, ENOTSUP) or shrank while it was sent
  // (ENODATA). 0 after a success and when the server or the connection failed it.
  int LastLocalError() const;
  // Deletes `name` in the current remote directory. False when refused or not open.
  bool DeleteFile(const std::string& name);
  // Asks the upload under way (called from its progress callback) to stop: its file ends
  // where it is, so that the server may keep the connection; a transfer that has not ended
  // a few seconds later (a server that stalls) is aborted, which loses the connection.
  // PutFile then returns 0, and every later PutFile fails without a word sent; the other
  // operations (DeleteFile of the partial file) still work while the connection is open.
  void Stop();
  // Ends the connection (QUIT); later operations fail.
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
  void Close();

 private:
  std::string m_agent;
};

}  // namespace platform
