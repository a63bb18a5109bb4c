// Runs one operation of the FTP client to its end, the way the synchronous calls of a
// connection (log in, change or create a folder, delete) need it: through the operations'
// loop (platform/ftp/ftp_pump.h) with nothing else in flight. The multi handle also keeps the
// control connection from one operation to the next. Internal to the platform layer.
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
