// Setting up, ending and judging one file upload.
#include "platform/ftp_upload.h"

#include <errno.h>

#include <exception>
#include <utility>

namespace platform::detail {

UploadOperation::UploadOperation(CURLM* multi, CURL* easy, std::optional<SourceFile> source,
                                 int openError, const std::string& address,
                                 TransferProgress progress, bool& stopped, PutFileDone done,
                                 Release release)
    : Operation(multi, easy),
      m_source(std::move(source)),
      m_openError(openError),
      m_progress(std::move(progress)),
      m_stopped(stopped),
      m_relay(m_progress, m_source ? m_source->Size() : 0, m_stopped),
      m_done(std::move(done)),
      m_release(std::move(release)) {
  if (!m_source) return;
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);  // also ends NOBODY
  curl_easy_setopt(easy, CURLOPT_READDATA, &*m_source);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_source->Size()));
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_relay);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

UploadOperation::~UploadOperation() {
  LetGo();
}

// The easy handle must not point at this operation once it is gone.
void UploadOperation::LetGo() {
  if (!m_release) return;
  curl_easy_setopt(Easy(), CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(Easy(), CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  curl_easy_setopt(Easy(), CURLOPT_READDATA, static_cast<void*>(nullptr));
  std::exchange(m_release, nullptr)();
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
  m_stopped = true;
  if (m_source) m_source->EndEarly();
  return false;
}

}  // namespace platform::detail
