// Relays libcurl's progress reports during an upload to the caller's TransferProgress: often
// enough for a window to repaint from it, never for every buffer sent. Internal to the
// platform layer.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <optional>

#include "platform/ftp/ftp_session.h"

namespace platform::detail {

class ProgressRelay {
 public:
  // `callback` may be empty; it and `stop` must outlive the relay. Once `stop` is set the
  // transfer is given kStopGrace to end on its own (its file ended early), then aborted.
  ProgressRelay(const TransferProgress& callback, long long total, const bool& stop)
      : m_callback(callback), m_total(total), m_stop(stop) {}

  // libcurl's transfer-info function, with the relay as its data. Non-zero aborts the
  // transfer: the caller's callback threw, or a stop was asked for and the grace is over.
  static int OnProgress(void* relay, curl_off_t downloadTotal, curl_off_t downloaded,
                        curl_off_t uploadTotal, curl_off_t uploaded);

  // Ends the relay after the transfer: a successful one reports the whole size last; an
  // exception thrown by the callback is thrown again here.
  void Finish(bool succeeded);

 private:
  // While bytes move, one call per interval; libcurl's reports while waiting for the server
  // come about once a second and always pass.
  static constexpr std::chrono::milliseconds kInterval{100};
  // Long enough for a server that reads to take the last buffered bytes and answer; a server
  // that stalls is then left at once.
  static constexpr std::chrono::seconds kStopGrace{5};

  bool StopIsDue(std::chrono::steady_clock::time_point now);

  void Report(long long sent);

  const TransferProgress& m_callback;
  long long m_total;
  long long m_lastSent = -1;  // -1 until the first report
  std::chrono::steady_clock::time_point m_lastTime;
  const bool& m_stop;
  std::optional<std::chrono::steady_clock::time_point> m_stopSeen;
  std::exception_ptr m_error;
};

}  // namespace platform::detail
