// Throttling and ending the progress reports of an upload.
#include "platform/ftp/ftp_progress.h"

namespace platform::detail {

int ProgressRelay::OnProgress(void* relay, curl_off_t, curl_off_t, curl_off_t,
                              curl_off_t uploaded) {
  auto* self = static_cast<ProgressRelay*>(relay);
  if (self == nullptr) return 0;
  const auto now = std::chrono::steady_clock::now();
  // A stop is checked before the empty-callback case, so the grace and the abort apply even
  // without a callback.
  if (self->StopIsDue(now)) return 1;
  if (!self->m_callback) return 0;
  // Reports are due on the first call, after kInterval, or when the last byte arrives. For
  // example, with a total of 1000, a report of 900 made 50 ms ago and uploaded at 1000, the third
  // case passes.
  const bool due = self->m_lastSent < 0 || now - self->m_lastTime >= kInterval ||
                   (uploaded == self->m_total && self->m_lastSent != uploaded);
  if (!due) return 0;
  self->m_lastTime = now;
  self->Report(uploaded);
  // Once the callback has thrown, every later call aborts the transfer.
  return self->m_error ? 1 : 0;
}

bool ProgressRelay::StopIsDue(std::chrono::steady_clock::time_point now) {
  if (!m_stop) return false;
  // The grace runs from the first progress call that sees the stop, not from when the stop was
  // set.
  if (!m_stopSeen) m_stopSeen = now;
  return now - *m_stopSeen >= kStopGrace;
}

void ProgressRelay::Finish(bool succeeded) {
  if (succeeded && m_callback && m_lastSent != m_total) Report(m_total);
  if (m_error) std::rethrow_exception(m_error);
}

void ProgressRelay::Report(long long sent) {
  m_lastSent = sent;
  // An exception must not cross libcurl's C frames: keep it for Finish.
  try {
    m_callback(sent, m_total);
  } catch (...) {
    m_error = std::current_exception();
  }
}

}  // namespace platform::detail
