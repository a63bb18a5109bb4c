// The control connection's watch on curl's socket callbacks.
#include "platform/ftp/ftp_control_watch.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::detail {

void ControlWatch::Install(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

curl_socket_t ControlWatch::ControlSocket() const {
  return m_loggedIn && m_control.size() == 1 ? *m_control.begin() : CURL_SOCKET_BAD;
}

// The socket is still curl's (a closed one would have left m_control), so its number is
// still the control connection's.
void ControlWatch::CheckAfterFailure() {
  if (!m_loggedIn) return;
  for (const curl_socket_t socket : m_control) {
    pollfd control{socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&control, 1, 0) == 1 && (control.revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0) {
      m_lost = true;
    }
  }
}

// Once the control connection is lost, any socket would start a new login: none is opened,
// and curl fails the operation at once without sending anything.
curl_socket_t ControlWatch::OpenSocket(void* watch, curlsocktype, curl_sockaddr* address) {
  auto* self = static_cast<ControlWatch*>(watch);
  if (self->m_lost) return CURL_SOCKET_BAD;
  const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
  if (socket != CURL_SOCKET_BAD && !self->m_loggedIn) self->m_control.insert(socket);
  if (socket != CURL_SOCKET_BAD && self->m_loggedIn) self->m_data = socket;
  return socket;
}

int ControlWatch::CloseSocket(void* watch, curl_socket_t socket) {
  auto* self = static_cast<ControlWatch*>(watch);
  if (self->m_control.erase(socket) != 0 && self->m_loggedIn) self->m_lost = true;
  if (socket == self->m_data) self->m_data = CURL_SOCKET_BAD;
  return ::close(socket);
}

}  // namespace platform::detail
