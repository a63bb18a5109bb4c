// One file upload of a connection, from its start until its result is known: the local file,
// the relay of its progress, the options that point curl at both (taken back before the
// connection is handed on) and the end of its data connection.
//
// curl (7.88) reads the server's final reply to a STOR in a blocking wait of its own once it
// has closed the data connection, which would hold up every other transfer of the loop for
// a round trip per file. Where the data connection is plain, passive and direct, the upload
// ends it itself as soon as the whole file has been read, with curl paused, and waits for the
// reply in the loop; curl then finds the reply there and does not wait. Internal to the
// platform layer.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/ftp/ftp_control_watch.h"
#include "platform/ftp/ftp_progress.h"
#include "platform/ftp/ftp_pump.h"
#include "platform/ftp/ftp_session.h"
#include "platform/ftp/ftp_source_file.h"

namespace platform::detail {

// The connection an upload runs on.
struct UploadConnection {
  CURLM* multi;
  CURL* easy;
  bool& stopped;  // the connection's stop flag, which must outlive the upload
  // The connection's sockets when the upload ends its data connection itself; else null.
  const ControlWatch* sockets;
  std::chrono::seconds replyLimit;  // for the final reply the upload waits for itself
  // Tells the connection that the upload no longer uses it; called once, before `done` or
  // when the upload is dropped.
  std::function<void()> release;
};

class UploadOperation final : public Operation {
 public:
  // Sets the connection up to send `source` to `address`. Without a source (the upload was
  // refused before anything was sent; `openError` is the errno of a local file that could
  // not be opened, else 0) the operation only reports the failure and must be started ended.
  UploadOperation(UploadConnection connection, std::optional<SourceFile> source, int openError,
                  const std::string& address, TransferProgress progress, PutFileDone done);
  ~UploadOperation() override;

  bool HasSource() const { return m_source.has_value(); }

  // Calls `done` with 1 when the whole file arrived, else 0, and the local errno (0 for a
  // stop and for failures of the server or the connection). An exception thrown by the
  // progress function is thrown again after that.
  void Finish(CURLcode result) override;
  // Ends the file where it is; the transfer then ends on its own (see ProgressRelay).
  bool Stop() override;
  void BeforeStep() override;
  curl_socket_t OwnSocket() const override;

  // libcurl's read function, with the operation as its data.
  static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* upload);

 private:
  enum class Ending {
    kSending,        // curl reads the file
    kAwaitingReply,  // the data connection is ended, curl is paused until the reply
    kReplied,        // curl goes on and ends the transfer
    kNoReply,        // no reply within the limit: curl fails the transfer
  };

  std::size_t ReadSome(char* buffer, std::size_t bytes);
  bool EndDataConnection();
  bool ReplyArrived() const;
  void LetGo();

  UploadConnection m_connection;
  std::optional<SourceFile> m_source;
  int m_openError;
  TransferProgress m_progress;
  ProgressRelay m_relay;  // refers to m_progress and the connection's stop flag
  PutFileDone m_done;
  long long m_given = 0;  // bytes handed to curl
  Ending m_ending = Ending::kSending;
  std::chrono::steady_clock::time_point m_replyDue;
};

}  // namespace platform::detail
