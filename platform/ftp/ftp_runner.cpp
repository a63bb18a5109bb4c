// The waiting loop of the FTP client's transfers.
#include "platform/ftp/ftp_runner.h"

#include <sys/select.h>

namespace platform::detail {
namespace {

// Long enough not to spin, short enough for the progress function and the time limits,
// which curl checks each time it runs.
constexpr int kTickMilliseconds = 1000;

bool HasSocketToWaitOn(CURLM* multi) {
  fd_set read, write, error;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&error);
  int maxFd = -1;
  curl_multi_fdset(multi, &read, &write, &error, &maxFd);
  return maxFd >= 0;
}

// Without a socket to wait on, curl opens one as soon as it runs again: run it at once, and
// should that not help (a timer of its own), a millisecond later, so that nothing spins.
int WaitMilliseconds(CURLM* multi, int& idleRounds) {
  if (HasSocketToWaitOn(multi)) {
    idleRounds = 0;
    return kTickMilliseconds;
  }
  return idleRounds++ == 0 ? 0 : 1;
}

CURLcode ResultOf(CURLM* multi, CURL* easy) {
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      return message->data.result;
    }
  }
  return CURLE_FAILED_INIT;  // finished without a result: should not happen
}

CURLcode Drive(CURLM* multi, CURL* easy) {
  int idleRounds = 0;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    if (running == 0) return ResultOf(multi, easy);
    // curl_multi_poll also wakes for curl's own timers (time limits, reconnects).
    if (curl_multi_poll(multi, nullptr, 0, WaitMilliseconds(multi, idleRounds), nullptr) !=
        CURLM_OK) {
      return CURLE_OUT_OF_MEMORY;
    }
  }
}

}  // namespace

CURLcode RunTransfer(CURLM* multi, CURL* easy) {
  if (multi == nullptr || curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  const CURLcode result = Drive(multi, easy);
  curl_multi_remove_handle(multi, easy);
  return result;
}

}  // namespace platform::detail
