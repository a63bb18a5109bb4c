// Runs each operation of the FTP client through a libcurl multi handle and a waiting loop of
// our own. With a fast server, curl_easy_perform (7.88) sleeps a whole second before most
// transfers: when the passive-mode reply is read together with the command, curl has no
// socket to wait on until it starts the data connection, and waits for its one-second tick.
// Here that wait is cut to a millisecond. The multi handle also keeps the control connection
// from one operation to the next. Internal to the platform layer.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace platform::detail {

// Closing the multi handle closes the connection it keeps, with QUIT.
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;

// Runs the transfer `easy` is set up for to its end on `multi`; returns its result.
CURLcode RunTransfer(CURLM* multi, CURL* easy);

}  // namespace platform::detail
