// The main dialog's configuration mode: the two layouts, opening and closing the mode, and
// the field handlers that apply every edit to entry 0 and the delays at once and save the
// file unless a rule refuses the edit.
#include <QRect>
#include <string>

#include "app/notices.h"
#include "app/uploader_dlg.h"
#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/desktop/class_store.h"
#include "platform/dialog/message_box.h"
#include "res/resource.h"
#include "res/texts.h"
#include "shell/context_verbs.h"

namespace {

// The window as first created, and the bottom of the status frame: taken at the first
// layout switch, so that later switches keep only the sizes and not the position.
QRect g_fullRect;
QRect g_compactRect;

constexpr int kCompactMargin = 10;  // pixels below the status frame in the compact layout

ServerEntry& Server() {
  return UploaderConfig.servers[0];
}

// True when `text` holds a "\" that is a character of its own, not the second byte of a
// double-byte character.
bool ContainsBackslash(const std::string& text) {
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    length = platform::CharacterLength(text, i);
    if (length == 1 && text[i] == '\\') return true;
  }
  return false;
}

}  // namespace

void CUploaderDlg::SetStatus(const char* utf8Text) {
  SetDlgItemText(IDC_STATUS, platform::Utf8ToActive(utf8Text));
}

void CUploaderDlg::SetConfigLayout(bool expanded) {
  if (g_fullRect.isNull()) {
    g_fullRect = GetWindowRect();
    const QRect frame = GetDlgItemRect(IDC_STATUS_FRAME);
    g_compactRect = QRect(g_fullRect.left(), g_fullRect.top(), g_fullRect.width(),
                          frame.top() + frame.height() - g_fullRect.top());
  }
  const int height = expanded ? g_fullRect.height() : g_compactRect.height() + kCompactMargin;
  SetWindowSize(g_fullRect.width(), height);
}

void CUploaderDlg::ToggleConfigMode() {
  KillTimer(kCountdownTimer);
  if (GetDlgItemText(IDCANCEL) != platform::Utf8ToActive(kConfigButtonClosed)) {
    SetDlgItemText(IDCANCEL, platform::Utf8ToActive(kConfigButtonClosed));
    SetConfigLayout(false);
    SetStatus(kStatusReady);
    return;
  }
  FillConfigFields();
  UpdateData(false);
  SetDlgItemText(IDCANCEL, platform::Utf8ToActive(kConfigButtonOpen));
  SetConfigLayout(true);
  SetStatus(kStatusConfiguring);
}

void CUploaderDlg::FillConfigFields() {
  const ServerEntry& server = Server();
  m_strDefaultDir = server.DefaultDirectory.empty()
                        ? platform::Utf8ToActive(kDefaultDirPlaceholder)
                        : server.DefaultDirectory;
  m_nFileDelay = static_cast<unsigned>(UploaderConfig.FileFinishDelayTime);
  m_nFolderDelay = static_cast<unsigned>(UploaderConfig.FolderFinishDelayTime);
  const bool fileWaits = UploaderConfig.FileFinishDelayTime != 0;
  const bool folderWaits = UploaderConfig.FolderFinishDelayTime != 0;
  m_nFileCloseMode = fileWaits ? 1 : 0;
  m_editFileDelay.EnableWindow(fileWaits);
  m_nFolderCloseMode = folderWaits ? 1 : 0;
  m_editFolderDelay.EnableWindow(folderWaits);
  m_strPassword = server.Password;
  m_strServerAddr = server.FTPServerAddr;
  m_strServerName = server.FTPServerName;
  m_strUserName = server.UserName;
  m_strHttpAddr = server.HTTPAddr;
}

bool CUploaderDlg::SaveSettings() {
  std::string reason;
  const bool saved = SaveConfiguration(&reason);
  ReportSave(saved, reason);
  return saved;
}

// A failed save is said at once: in the status text every time, and in a message box with the
// system's reason for the first of a run of failures (one box per keystroke would be too many).
// The edit stays in the window and the record, so the next accepted edit saves it along.
void CUploaderDlg::ReportSave(bool saved, const std::string& reason) {
  if (saved) {
    if (m_bSaveFailing) SetStatus(kStatusConfiguring);
    m_bSaveFailing = false;
    return;
  }
  SetStatusText(SaveFailedStatus(reason));
  if (m_bSaveFailing) return;
  m_bSaveFailing = true;
  platform::AfxMessageBox(SaveFailedMessage(ConfigFilePath(), reason),
                          platform::MB_OK | platform::MB_ICONWARNING);
}

// Either delay of 3 seconds or more is accepted; the value stands in the record in any case.
void CUploaderDlg::CheckAndSave() {
  if (UploaderConfig.FolderFinishDelayTime >= 3 || UploaderConfig.FileFinishDelayTime >= 3) {
    SetStatus(kStatusConfiguring);
    SaveSettings();
  } else {
    SetStatus(kDelaysRefused);
  }
}

void CUploaderDlg::OnCloseNow(int& closeMode, int& delaySetting, platform::CEdit& delayEdit) {
  UpdateData(true);
  if (closeMode != 0) {
    delayEdit.EnableWindow(true);
    return;
  }
  delaySetting = 0;
  delayEdit.EnableWindow(false);
  CheckAndSave();
}

void CUploaderDlg::OnWait(int& closeMode, const unsigned& delay, int& delaySetting,
                          platform::CEdit& delayEdit) {
  UpdateData(true);
  delaySetting = static_cast<int>(delay);
  if (closeMode == 0) {
    delaySetting = 0;
    delayEdit.EnableWindow(false);
    return;
  }
  delayEdit.EnableWindow(true);
  CheckAndSave();
}

void CUploaderDlg::OnFileCloseNow() {
  OnCloseNow(m_nFileCloseMode, UploaderConfig.FileFinishDelayTime, m_editFileDelay);
}

void CUploaderDlg::OnFileWait() {
  OnWait(m_nFileCloseMode, m_nFileDelay, UploaderConfig.FileFinishDelayTime, m_editFileDelay);
}

void CUploaderDlg::OnFileDelayChange() {
  UpdateData(true);
  UploaderConfig.FileFinishDelayTime = static_cast<int>(m_nFileDelay);
  CheckAndSave();
}

void CUploaderDlg::OnFolderCloseNow() {
  OnCloseNow(m_nFolderCloseMode, UploaderConfig.FolderFinishDelayTime, m_editFolderDelay);
}

void CUploaderDlg::OnFolderWait() {
  OnWait(m_nFolderCloseMode, m_nFolderDelay, UploaderConfig.FolderFinishDelayTime,
         m_editFolderDelay);
}

void CUploaderDlg::OnFolderDelayChange() {
  UpdateData(true);
  UploaderConfig.FolderFinishDelayTime = static_cast<int>(m_nFolderDelay);
  CheckAndSave();
}

// The verbs carry the server name: the old ones go, the new ones come, and the title follows.
// One batch, so that the file managers' entries are rewritten once per keystroke; a failed
// save is said after it, since the batch holds the store's lock.
void CUploaderDlg::OnServerNameChange() {
  UpdateData(true);
  std::string reason;
  bool saved = false;
  {
    const platform::ClassStoreBatch batch;
    RemoveContextVerbs();
    Server().FTPServerName = m_strServerName;
    saved = SaveConfiguration(&reason);
    RegisterContextVerbs(ModuleCommand());
  }
  ReportSave(saved, reason);
  SetWindowText(Server().FTPServerName + platform::Utf8ToActive(kTitleSuffix));
}

void CUploaderDlg::OnServerAddrChange() {
  UpdateData(true);
  Server().FTPServerAddr = m_strServerAddr;
  SaveSettings();
  RegisterContextVerbs(ModuleCommand());
}

void CUploaderDlg::OnUserNameChange() {
  UpdateData(true);
  Server().UserName = m_strUserName;
  SaveSettings();
}

void CUploaderDlg::OnPasswordChange() {
  UpdateData(true);
  Server().Password = m_strPassword;
  SaveSettings();
}

// Entering the password field empties it for retyping; leaving it shows the stored one.
void CUploaderDlg::OnPasswordSetFocus() {
  m_strPassword.clear();
  UpdateData(false);
}

void CUploaderDlg::OnPasswordKillFocus() {
  m_strPassword = Server().Password;
  UpdateData(false);
}

void CUploaderDlg::OnHttpAddrChange() {
  UpdateData(true);
  Server().HTTPAddr = m_strHttpAddr;
  SaveSettings();
}

bool CUploaderDlg::IsPlaceholderOrEmpty() const {
  return m_strDefaultDir.empty() ||
         m_strDefaultDir == platform::Utf8ToActive(kDefaultDirPlaceholder);
}

void CUploaderDlg::OnDefaultDirChange() {
  UpdateData(true);
  if (IsPlaceholderOrEmpty()) {
    m_strDefaultDir.clear();
    UpdateData(false);
  }
  Server().DefaultDirectory = m_strDefaultDir;
  if (ContainsBackslash(m_strDefaultDir)) {
    SetStatus(kBackslashRefused);
  } else {
    SetStatus(kStatusConfiguring);
    SaveSettings();
  }
}

void CUploaderDlg::OnDefaultDirSetFocus() {
  UpdateData(true);
  if (IsPlaceholderOrEmpty()) {
    m_strDefaultDir.clear();
    UpdateData(false);
  }
}

void CUploaderDlg::OnDefaultDirKillFocus() {
  UpdateData(true);
  if (IsPlaceholderOrEmpty()) {
    m_strDefaultDir = platform::Utf8ToActive(kDefaultDirPlaceholder);
    UpdateData(false);
  }
}
