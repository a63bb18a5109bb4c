// Connecting to server entry 0 and uploading the one file named on the command line: both
// progress bars following its bytes, its figures, its web link on the clipboard, and the
// countdown on success.
#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/uploader_config.h"
#include "platform/clipboard.h"
#include "res/resource.h"
#include "upload/file_link.h"
#include "upload/folder_walk.h"
#include "upload/upload_texts.h"
#include "upload/window_service.h"

namespace {

constexpr int kFtpPort = 21;

// The kilobyte bar of one file counts kilobytes rounded up, so that it is full exactly when
// the last byte is sent, a file below 1 KB included; capped to the bar's range.
int KilobyteBarValue(long long bytes) {
  return static_cast<int>(std::clamp<long long>((bytes + 1023) / 1024, 0, INT_MAX));
}

// Both bars start empty: the kilobytes of the file, and the one file.
void StartFileBars(platform::CProgressCtrl& kilobytes, platform::CProgressCtrl& files,
                   long long sizeBytes) {
  kilobytes.SetRange32(0, KilobyteBarValue(sizeBytes));
  kilobytes.SetPos(0);
  files.SetRange32(0, 1);
  files.SetPos(0);
}

}  // namespace

void CUploaderDlg::SetStatusText(const std::string& text) {
  SetDlgItemText(IDC_STATUS, text);
  ServiceWindow();
}

bool CUploaderDlg::OpenConnection() {
  const ServerEntry& server = UploaderConfig.servers[0];
  m_bConnectRaised = false;
  try {
    m_pFtpConnection = m_session.GetFtpConnection(server.FTPServerAddr, server.UserName,
                                                  server.Password, kFtpPort, true);
  } catch (const platform::CInternetException&) {
    SetStatusText(ConnectFailedText());
    m_pFtpConnection.reset();
    m_bConnectRaised = true;
  }
  if (!m_pFtpConnection) {
    SetStatusText(NoConnectionText());
    return false;
  }
  m_pFtpConnection->SetCurrentDirectory(server.DefaultDirectory);
  return true;
}

void CUploaderDlg::CloseConnection() {
  if (m_pFtpConnection) m_pFtpConnection->Close();
  m_pFtpConnection.reset();
}

void CUploaderDlg::UploadFile() {
  const ServerEntry& server = UploaderConfig.servers[0];
  const std::string name = NameOfPath(g_strUploadPath);
  SetStatusText(FileUploadingText(name));
  if (!OpenConnection()) return;

  const std::time_t start = std::time(nullptr);
  const long long size = FileSizeOf(g_strUploadPath);
  StartFileBars(m_progressSize, m_progressFiles, size);
  WindowService service(*this);
  const int result = m_pFtpConnection->PutFile(
      g_strUploadPath, name, [this, &service](long long sent, long long) {
        m_progressSize.SetPos(KilobyteBarValue(sent));
        service.Tick();
      });
  if (result != 1) {
    SetStatusText(FileFailedText(name));
    CloseConnection();
    return;
  }
  m_progressFiles.SetPos(1);
  const long long seconds = std::time(nullptr) - start;
  // The status says the link is on the clipboard only once the X server says so.
  const bool copied =
      platform::SetClipboardText(FileLink(server.HTTPAddr, server.DefaultDirectory, name));
  const std::string text = FileUploadedText(name, size, seconds, copied);
  StartAutoClose(text, UploaderConfig.FileFinishDelayTime);
  SetStatusText(text);
  CloseConnection();
}
