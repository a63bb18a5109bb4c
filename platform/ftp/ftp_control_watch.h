// Watches the control connection of one FTP connection through curl's socket callbacks.
// curl logs in again on its own when it reuses a connection that has died, and the caller
// never learns of it: an upload would go on over a second login, and with a server that is
// gone each operation would wait for a connection of its own. The watch tells when the
// control connection is gone and from then on lets curl open no socket at all, so that a lost
// connection stays lost. It also knows the sockets of the control connection and of the
// data connection under way. Internal to the platform layer.
#pragma once

#include <curl/curl.h>

#include <set>

namespace platform::detail {

class ControlWatch {
 public:
  // Routes the opening and closing of `easy`'s sockets through this watch, which must
  // outlive every connection `easy` opens.
  void Install(CURL* easy);
  // The login has succeeded: the socket left open now is the control connection.
  void LoggedIn() { m_loggedIn = true; }
  // False once the control connection has been closed after the login, by either side.
  bool IsOpen() const { return !m_lost; }
  // After a failed operation: a control connection the server has closed or reset counts as
  // lost at once. curl may keep it and find it dead only at the next operation.
  void CheckAfterFailure();

  // The control connection's socket once logged in, else CURL_SOCKET_BAD.
  curl_socket_t ControlSocket() const;
  // The socket opened last after the login while it is open (the data connection under
  // way), else CURL_SOCKET_BAD.
  curl_socket_t DataSocket() const { return m_data; }

 private:
  static curl_socket_t OpenSocket(void* watch, curlsocktype purpose, curl_sockaddr* address);
  static int CloseSocket(void* watch, curl_socket_t socket);

  // The sockets opened while logging in; those for addresses that lost the race are closed
  // before the login ends. Data connections are opened later and never count.
  std::set<curl_socket_t> m_control;
  curl_socket_t m_data = CURL_SOCKET_BAD;
  bool m_loggedIn = false;
  bool m_lost = false;
};

}  // namespace platform::detail
