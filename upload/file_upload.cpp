// The upload of one file: both progress bars following its bytes, its figures, its web link
// on the clipboard, and the countdown on success.
#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "config/uploader_config.h"
#include "platform/dialog/clipboard.h"
#include "upload/file_link.h"
#include "upload/folder_walk.h"
#include "upload/upload_engine.h"
#include "upload/upload_texts.h"
#include "upload/window_service.h"

namespace {

// The kilobyte bar of one file counts kilobytes rounded up, so that it is full exactly when
// the last byte is sent, a file below 1 KB included; capped to the bar's range.
int KilobyteBarValue(long long bytes) {
  return static_cast<int>(std::clamp<long long>((bytes + 1023) / 1024, 0, INT_MAX));
}

}  // namespace

// Both bars run from empty to full: the kilobytes as they are sent, then the one file.
int UploadEngine::SendFileShowingProgress(const std::string& path, const std::string& name,
                                          long long sizeBytes) {
  m_view.SetBarRange(UploadBar::kBytes, KilobyteBarValue(sizeBytes));
  m_view.SetBarRange(UploadBar::kFiles, 1);
  WindowService service(m_view);
  const int result =
      m_pFtpConnection->PutFile(path, name, [this, &service](long long sent, long long) {
        m_view.SetBarPos(UploadBar::kBytes, KilobyteBarValue(sent));
        service.Tick();
      });
  if (result == 1) m_view.SetBarPos(UploadBar::kFiles, 1);
  return result;
}

void UploadEngine::UploadFile(const std::string& path) {
  const ServerEntry& server = UploaderConfig.servers[0];
  const std::string name = NameOfPath(path);
  m_view.ShowStatus(FileUploadingText(name));
  if (!OpenConnection()) return;
  if (!EnterDefaultDirectory()) {
    m_view.ShowStatus(FileFailedText(name));
    CloseConnection();
    return;
  }

  const std::time_t start = std::time(nullptr);
  const long long size = FileSizeOf(path);
  if (SendFileShowingProgress(path, name, size) != 1) {
    if (m_bStopRequested) RemovePartialFile(name);
    m_view.ShowStatus(FileFailedText(name, m_pFtpConnection->LastLocalError()));
    CloseConnection();
    return;
  }
  const long long seconds = std::time(nullptr) - start;
  // The status says the link is on the clipboard only once the X server says so.
  const bool copied =
      platform::SetClipboardText(FileLink(server.HTTPAddr, server.DefaultDirectory, name));
  const std::string text = FileUploadedText(name, size, seconds, copied);
  m_view.UploadSucceeded(text, UploaderConfig.FileFinishDelayTime);
  m_view.ShowStatus(text);
  CloseConnection();
}
