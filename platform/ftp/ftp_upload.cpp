// Setting up, ending and judging one file upload.
#include "platform/ftp/ftp_upload.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace platform::detail {

UploadOperation::UploadOperation(UploadConnection connection, std::optional<SourceFile> source,
                                 int openError, const std::string& address,
                                 TransferProgress progress, PutFileDone done)
    : Operation(connection.multi, connection.easy),
      m_connection(std::move(connection)),
      m_source(std::move(source)),
      m_openError(openError),
      m_progress(std::move(progress)),
      m_relay(m_progress, m_source ? m_source->Size() : 0, m_connection.stopped),
      m_done(std::move(done)) {
  if (!m_source) return;
  CURL* easy = Easy();
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);  // also ends NOBODY
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, Read);
  curl_easy_setopt(easy, CURLOPT_READDATA, this);
  // Knowing the size, curl would end the transfer after the last byte without asking for
  // more, and so without a chance to end the data connection here.
  const curl_off_t size = m_connection.sockets ? -1 : static_cast<curl_off_t>(m_source->Size());
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, size);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_relay);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

UploadOperation::~UploadOperation() {
  LetGo();
}

// The easy handle must not point at this operation once it is gone.
void UploadOperation::LetGo() {
  if (!m_connection.release) return;
  if (m_source) {
    curl_easy_setopt(Easy(), CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(Easy(), CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    curl_easy_setopt(Easy(), CURLOPT_READDATA, static_cast<void*>(nullptr));
  }
  std::exchange(m_connection.release, nullptr)();
}

void UploadOperation::Finish(CURLcode result) {
  const bool ended = m_source && result == CURLE_OK;
  std::exception_ptr thrown;
  try {
    m_relay.Finish(ended);
  } catch (...) {
    thrown = std::current_exception();
  }
  LetGo();
  // A file that shrank, or that a stop ended early, may still end in a 226: it did not arrive
  // whole all the same. A stop is no failure of the local file.
  const int sourceError = m_source ? m_source->Error() : m_openError;
  const int localError = sourceError == ECANCELED ? 0 : sourceError;
  const int outcome = ended && sourceError == 0 ? 1 : 0;
  if (m_done) m_done(outcome, localError);
  if (thrown) std::rethrow_exception(thrown);
}

bool UploadOperation::Stop() {
  m_connection.stopped = true;
  if (m_source) m_source->EndEarly();
  return false;
}

std::size_t UploadOperation::Read(char* buffer, std::size_t size, std::size_t count,
                                  void* upload) {
  return static_cast<UploadOperation*>(upload)->ReadSome(buffer, size * count);
}

// Never more than the file's size when the upload began, as curl sends it when it knows it.
std::size_t UploadOperation::ReadSome(char* buffer, std::size_t bytes) {
  if (m_ending == Ending::kReplied) return 0;
  if (m_ending == Ending::kNoReply) return CURL_READFUNC_ABORT;
  const long long left = m_source->Size() - m_given;
  if (left > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<long long>(left, bytes));
    const std::size_t got = SourceFile::Read(buffer, 1, wanted, &*m_source);
    if (got != CURL_READFUNC_ABORT) m_given += static_cast<long long>(got);
    if (got != 0) return got;
  }
  // Only a file read whole ends this way; anything else curl ends as it always did.
  if (m_source->Error() != 0 || !EndDataConnection()) return 0;
  m_ending = Ending::kAwaitingReply;
  m_replyDue = std::chrono::steady_clock::now() + m_connection.replyLimit;
  return CURL_READFUNC_PAUSE;
}

// curl has sent every byte read before (it asks for more only then): the server may now see
// the end of the file.
bool UploadOperation::EndDataConnection() {
  if (m_connection.sockets == nullptr) return false;
  const curl_socket_t data = m_connection.sockets->DataSocket();
  return data != CURL_SOCKET_BAD && m_connection.sockets->ControlSocket() != CURL_SOCKET_BAD &&
         ::shutdown(data, SHUT_WR) == 0;
}

bool UploadOperation::ReplyArrived() const {
  pollfd control{m_connection.sockets->ControlSocket(), POLLIN, 0};
  return ::poll(&control, 1, 0) == 1;
}

// A stop hands the wait back to curl, whose progress calls then end it after the grace.
void UploadOperation::BeforeStep() {
  if (m_ending != Ending::kAwaitingReply) return;
  if (ReplyArrived() || m_connection.stopped) {
    m_ending = Ending::kReplied;
  } else if (std::chrono::steady_clock::now() >= m_replyDue) {
    m_ending = Ending::kNoReply;
  } else {
    return;
  }
  curl_easy_pause(Easy(), CURLPAUSE_CONT);
}

curl_socket_t UploadOperation::OwnSocket() const {
  return m_ending == Ending::kAwaitingReply ? m_connection.sockets->ControlSocket()
                                            : CURL_SOCKET_BAD;
}

}  // namespace platform::detail
