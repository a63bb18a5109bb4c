// Connecting to server entry 0 and uploading the one file named on the command line: both
// progress bars following its bytes, its figures, its web link on the clipboard, and the
// countdown on success.
#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/trusted_keys.h"
#include "config/uploader_config.h"
#include "platform/dialog/clipboard.h"
#include "platform/dialog/message_box.h"
#include "res/resource.h"
#include "upload/file_link.h"
#include "upload/folder_walk.h"
#include "upload/trust_texts.h"
#include "upload/upload_texts.h"
#include "upload/window_service.h"

namespace {

constexpr int kFtpPort = 21;

// The kilobyte bar of one file counts kilobytes rounded up, so that it is full exactly when
// the last byte is sent, a file below 1 KB included; capped to the bar's range.
int KilobyteBarValue(long long bytes) {
  return static_cast<int>(std::clamp<long long>((bytes + 1023) / 1024, 0, INT_MAX));
}

// Servers over TLS that no trusted certificate vouches for: the keys the user trusted, and
// the question about a new or changed key (No, the safer answer, is the default for a
// changed one). A trusted key is recorded before the connection goes on.
platform::ServerTrust AskingTrust() {
  return {[](const std::string& server) { return TrustedKey(TrustedKeysPath(), server); },
          [](const platform::TrustRequest& request) {
            const bool changed = !request.trustedKey.empty();
            const int answer =
                changed ? platform::AfxMessageBox(ChangedKeyQuestion(request),
                                                  platform::MB_YESNO | platform::MB_ICONWARNING |
                                                      platform::MB_DEFBUTTON2)
                        : platform::AfxMessageBox(TrustServerQuestion(request),
                                                  platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer != platform::IDYES) return false;
            TrustKey(TrustedKeysPath(), request.server, request.certificate.keyPin);
            return true;
          }};
}

}  // namespace

void CUploaderDlg::SetStatusText(const std::string& text) {
  SetDlgItemText(IDC_STATUS, text);
  ServiceWindow();
}

bool CUploaderDlg::OpenConnection() {
  const ServerEntry& server = UploaderConfig.servers[0];
  m_connectFailure.reset();
  try {
    m_pFtpConnection = m_session.GetFtpConnection(server.FTPServerAddr, server.UserName,
                                                  server.Password, kFtpPort, true,
                                                  AskingTrust());
  } catch (const platform::CInternetException& failure) {
    SetStatusText(ConnectFailedText());
    m_pFtpConnection.reset();
    m_connectFailure = failure;
  }
  if (!m_pFtpConnection) {
    SetStatusText(NoConnectionText());
    return false;
  }
  return true;
}

bool CUploaderDlg::EnterDefaultDirectory() {
  return m_pFtpConnection->SetCurrentDirectory(UploaderConfig.servers[0].DefaultDirectory);
}

// A file the user stopped is not left half on the server, where the connection still allows
// it (a server that stalled has lost it, and keeps what it got).
void CUploaderDlg::RemovePartialFile(const std::string& name) {
  if (m_pFtpConnection && m_pFtpConnection->IsOpen()) m_pFtpConnection->DeleteFile(name);
}

void CUploaderDlg::CloseConnection() {
  if (m_pFtpConnection) m_pFtpConnection->Close();
  m_pFtpConnection.reset();
}

// Both bars run from empty to full: the kilobytes as they are sent, then the one file.
int CUploaderDlg::SendFileShowingProgress(const std::string& name, long long sizeBytes) {
  m_progressSize.SetRange32(0, KilobyteBarValue(sizeBytes));
  m_progressSize.SetPos(0);
  m_progressFiles.SetRange32(0, 1);
  m_progressFiles.SetPos(0);
  WindowService service(*this);
  const int result =
      m_pFtpConnection->PutFile(g_strUploadPath, name, [this, &service](long long sent, long long) {
        m_progressSize.SetPos(KilobyteBarValue(sent));
        service.Tick();
      });
  if (result == 1) m_progressFiles.SetPos(1);
  return result;
}

void CUploaderDlg::UploadFile() {
  const ServerEntry& server = UploaderConfig.servers[0];
  const std::string name = NameOfPath(g_strUploadPath);
  SetStatusText(FileUploadingText(name));
  if (!OpenConnection()) return;
  if (!EnterDefaultDirectory()) {
    SetStatusText(FileFailedText(name));
    CloseConnection();
    return;
  }

  const std::time_t start = std::time(nullptr);
  const long long size = FileSizeOf(g_strUploadPath);
  if (SendFileShowingProgress(name, size) != 1) {
    if (m_bStopRequested) RemovePartialFile(name);
    SetStatusText(FileFailedText(name, m_pFtpConnection->LastLocalError()));
    CloseConnection();
    return;
  }
  const long long seconds = std::time(nullptr) - start;
  // The status says the link is on the clipboard only once the X server says so.
  const bool copied =
      platform::SetClipboardText(FileLink(server.HTTPAddr, server.DefaultDirectory, name));
  const std::string text = FileUploadedText(name, size, seconds, copied);
  StartAutoClose(text, UploaderConfig.FileFinishDelayTime);
  SetStatusText(text);
  CloseConnection();
}
