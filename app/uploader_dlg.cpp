// The main dialog's members, their exchange with the controls, its message map and the
// commands of upload mode: "关闭", the timers and the about item.
#include "app/uploader_dlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/notices.h"
#include "app/uploader_app.h"

#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"
#include "res/app_icon.h"
#include "res/dialogs.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/error_list_dlg.h"
#include "ui/server_browse.h"
#include "upload/home_folder.h"
#include "upload/upload_texts.h"

using platform::Notify;

CUploaderDlg::CUploaderDlg()
    : CDialog(UploaderDialogTemplate()), m_hIcon(platform::IconFromXpm({kAppIcon32, kAppIcon16})) {}

void CUploaderDlg::DoDataExchange(platform::CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  platform::DDX_Control(pDX, IDC_PROGRESS_SIZE, m_progressSize);
  platform::DDX_Control(pDX, IDC_PROGRESS_FILES, m_progressFiles);
  platform::DDX_Control(pDX, IDC_FOLDER_DELAY, m_editFolderDelay);
  platform::DDX_Control(pDX, IDC_FILE_DELAY, m_editFileDelay);
  platform::DDX_Text(pDX, IDC_DEFAULT_DIR, m_strDefaultDir);
  platform::DDX_Text(pDX, IDC_FILE_DELAY, m_nFileDelay);
  platform::DDX_Text(pDX, IDC_FOLDER_DELAY, m_nFolderDelay);
  platform::DDX_Radio(pDX, IDC_FILE_CLOSE_NOW, m_nFileCloseMode);
  platform::DDX_Radio(pDX, IDC_FOLDER_CLOSE_NOW, m_nFolderCloseMode);
  platform::DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
  platform::DDX_Text(pDX, IDC_SERVER_ADDR, m_strServerAddr);
  platform::DDX_Text(pDX, IDC_HTTP_ADDR, m_strHttpAddr);
  platform::DDX_Text(pDX, IDC_SERVER_NAME, m_strServerName);
  platform::DDX_Text(pDX, IDC_USER_NAME, m_strUserName);
}

bool CUploaderDlg::OnNotify(int id, Notify code) {
  static const platform::MessageMapEntry<CUploaderDlg> kMessageMap[] = {
      {IDCANCEL, Notify::kClicked, &CUploaderDlg::ToggleConfigMode},
      {IDC_ERROR_LIST, Notify::kClicked, &CUploaderDlg::OnShowErrorList},
      {IDC_ABOUT, Notify::kClicked, &CUploaderDlg::OnAbout},
      {IDC_BROWSE, Notify::kClicked, &CUploaderDlg::OnBrowse},
      {IDC_UNINSTALL, Notify::kClicked, &CUploaderDlg::RunUninstall},
      {IDC_FILE_CLOSE_NOW, Notify::kClicked, &CUploaderDlg::OnFileCloseNow},
      {IDC_FILE_WAIT, Notify::kClicked, &CUploaderDlg::OnFileWait},
      {IDC_FILE_DELAY, Notify::kChange, &CUploaderDlg::OnFileDelayChange},
      {IDC_FOLDER_CLOSE_NOW, Notify::kClicked, &CUploaderDlg::OnFolderCloseNow},
      {IDC_FOLDER_WAIT, Notify::kClicked, &CUploaderDlg::OnFolderWait},
      {IDC_FOLDER_DELAY, Notify::kChange, &CUploaderDlg::OnFolderDelayChange},
      {IDC_SERVER_NAME, Notify::kChange, &CUploaderDlg::OnServerNameChange},
      {IDC_SERVER_ADDR, Notify::kChange, &CUploaderDlg::OnServerAddrChange},
      {IDC_USER_NAME, Notify::kChange, &CUploaderDlg::OnUserNameChange},
      {IDC_PASSWORD, Notify::kChange, &CUploaderDlg::OnPasswordChange},
      {IDC_PASSWORD, Notify::kSetFocus, &CUploaderDlg::OnPasswordSetFocus},
      {IDC_PASSWORD, Notify::kKillFocus, &CUploaderDlg::OnPasswordKillFocus},
      {IDC_HTTP_ADDR, Notify::kChange, &CUploaderDlg::OnHttpAddrChange},
      {IDC_DEFAULT_DIR, Notify::kChange, &CUploaderDlg::OnDefaultDirChange},
      {IDC_DEFAULT_DIR, Notify::kSetFocus, &CUploaderDlg::OnDefaultDirSetFocus},
      {IDC_DEFAULT_DIR, Notify::kKillFocus, &CUploaderDlg::OnDefaultDirKillFocus},
  };
  return platform::DispatchMessageMap(*this, kMessageMap, id, code);
}

// "关闭" and Enter: a first start saves once more, then the members are read back and the
// dialog ends when they are valid.
void CUploaderDlg::OnOK() {
  if (g_bFirstRun == 1) SaveSettings();
  CDialog::OnOK();
}

void CUploaderDlg::OnTimer(int id) {
  if (id == kUploadTimer) {
    // One shot: stopped before anything else so that it cannot fire again.
    KillTimer(kUploadTimer);
    StartUpload();
  } else if (id == kCountdownTimer) {
    CountDownOneStep();
  }
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The whole upload runs inside this handler; the window keeps painting, and of the user's
// input only a request to stop reaches it (OnBusyCancel) until the upload has ended. A path that names nothing takes the file branch
// and ends in its failure text; several paths go together in one selection upload. The home
// folder and the folders above it are refused before any connection, and with them the whole
// selection that holds one: they come from a mis-click on a folder's background far more
// often than from a wish to publish a whole home.
void CUploaderDlg::StartUpload() {
  const bool several = !g_uploadPaths.empty();
  // The program's exit status tells whether the upload failed; only a success starts the
  // countdown (StartAutoClose), which sets it back.
  platform::SetExitCode(kExitUploadFailed);
  m_upload.Begin();
  const std::vector<std::string> paths = several ? g_uploadPaths : std::vector{g_strUploadPath};
  const auto refused = std::find_if(paths.begin(), paths.end(), IsHomeOrAbove);
  if (refused != paths.end()) {
    const std::string refusal = HomeFolderRefusedText(*refused);
    SetStatusText(refusal);
    platform::AfxMessageBox(refusal, platform::MB_OK | platform::MB_ICONWARNING);
    return;
  }
  SetBusy(true);
  m_bUploading = true;
  if (several) {
    RunSelectionUpload();
  } else if (IsFolder(g_strUploadPath)) {
    RunFolderUpload();
  } else {
    UploadFile();
  }
  m_bUploading = false;
  SetBusy(false);
}

// "关闭", Esc or the close box during an upload: the transfer under way ends (its file is cut
// short, or abandoned when the server stalls) and the files not yet sent are listed.
void CUploaderDlg::OnBusyCancel() {
  if (m_bUploading) m_upload.Stop();
}

// "查看错误列表": the buttons of upload mode come back, and the list opens once.
void CUploaderDlg::OnShowErrorList() {
  ShowDlgItem(IDC_ERROR_LIST, false);
  ShowDlgItem(IDOK, true);
  ShowDlgItem(IDCANCEL, true);
  ShowErrorList();
}

void CUploaderDlg::OnAbout() {
  ShowAboutDialog();
}

void CUploaderDlg::OnBrowse() {
  BrowseFtpServer();
}

void CUploaderDlg::OnSysCommand(int commandId) {
  if ((commandId & 0xFFF0) == kAboutCommand) ShowAboutDialog();
}
