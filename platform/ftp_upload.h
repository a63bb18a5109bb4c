// One file upload of a connection, from its start until its result is known: the local file,
// the relay of its progress and the options that point curl at both, which are taken back
// before the connection is handed on. Internal to the platform layer.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/ftp_progress.h"
#include "platform/ftp_pump.h"
#include "platform/ftp_session.h"
#include "platform/ftp_source_file.h"

namespace platform::detail {

class UploadOperation final : public Operation {
 public:
  // Tells the connection that the operation no longer uses it.
  using Release = std::function<void()>;

  // Sets `easy` up to send `source` to `address`. Without a source (the upload was refused
  // before anything was sent; `openError` is the errno of a local file that could not be
  // opened, else 0) the operation only reports the failure and must be started ended.
  // `stopped` is the connection's stop flag, which must outlive the operation. `release` is
  // called once, before `done` or when the operation is dropped.
  UploadOperation(CURLM* multi, CURL* easy, std::optional<SourceFile> source, int openError,
                  const std::string& address, TransferProgress progress, bool& stopped,
                  PutFileDone done, Release release);
  ~UploadOperation() override;

  bool HasSource() const { return m_source.has_value(); }

  // Calls `done` with 1 when the whole file arrived, else 0, and the local errno (0 for a
  // stop and for failures of the server or the connection). An exception thrown by the
  // progress function is thrown again after that.
  void Finish(CURLcode result) override;
  // Ends the file where it is; the transfer then ends on its own (see ProgressRelay).
  bool Stop() override;

 private:
  void LetGo();

  std::optional<SourceFile> m_source;
  int m_openError;
  TransferProgress m_progress;
  bool& m_stopped;
  ProgressRelay m_relay;  // refers to m_progress and m_stopped
  PutFileDone m_done;
  Release m_release;
};

}  // namespace platform::detail
