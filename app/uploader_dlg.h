// The main dialog: the program's one window. Start-up, the timers and the auto-close
// countdown live in app/; the configuration mode's layout switch and field handlers in
// config/config_mode.cpp; the uploads in upload/.
#pragma once

#include <QIcon>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/data_exchange.h"
#include "platform/dialog/dialog.h"
#include "platform/ftp/ftp_session.h"
#include "upload/folder_walk.h"

// The result text shown during the countdown and the seconds left.
extern std::string g_strFinalMessage;
extern int g_nCountdown;

class CUploaderDlg : public platform::CDialog {
 public:
  CUploaderDlg();

  // After a fully successful upload: counts `delaySeconds` down in the status text under
  // `text`, then ends the program; 0 ends it at once.
  void StartAutoClose(const std::string& text, int delaySeconds);

  // The compact (status area only) or the expanded (whole template) layout.
  void SetConfigLayout(bool expanded);
  // Opens or closes the configuration mode (button 2, Esc and the close box).
  void ToggleConfigMode();

  // The uploads (upload/): connecting to server entry 0, one file, one folder tree, several
  // paths given at once. True when m_pFtpConnection is open.
  bool OpenConnection();
  // True when the server took the change into the default directory. Nothing is uploaded when
  // it did not: the login folder is no place for the files.
  bool EnterDefaultDirectory();
  void CloseConnection();
  void UploadFile();
  void RunFolderUpload();
  void CountFolderTree(const std::string& path);
  void OpenFolderRoot(const std::string& path);
  void UploadFolderTree(const std::string& path);
  void RunSelectionUpload();

  // Timer ids: the upload's start and the countdown.
  static constexpr int kUploadTimer = 1;
  static constexpr int kExitUploadFailed = 1;  // the exit status after a failed upload
  static constexpr int kCountdownTimer = 2;
  // The window-menu command of the about item.
  static constexpr int kAboutCommand = 0x0010;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void OnOK() override;
  void OnTimer(int id) override;
  void OnSysCommand(int commandId) override;
  bool OnNotify(int id, platform::Notify code) override;
  void OnBusyCancel() override;

 private:
  // Start-up steps.
  void AddAboutMenuItem();
  void LoadOrCreateConfiguration();
  void RunFirstStart();
  void CountDownOneStep();
  void StartUpload();
  void OnShowErrorList();
  void OnAbout();
  void OnBrowse();
  // "卸载" (shell/uninstall.cpp).
  void RunUninstall();

  // Upload steps.
  void SetStatusText(const std::string& text);  // active code page
  // Sends the one file with both bars following it; returns PutFile's result.
  int SendFileShowingProgress(const std::string& name, long long sizeBytes);
  void StartCounting();
  void ShowCountsAndSetBars();
  void CountFolderEntry(const FolderEntry& entry);
  // OpenConnection and EnterDefaultDirectory; false when either failed.
  bool ConnectToDefaultDirectory();
  // Creates (or finds) and enters the folder of `path` in the current remote folder; on
  // failure m_strRemoteFolder is left empty.
  void EnterTopFolder(const std::string& path);
  void CountSelection(const std::vector<FolderEntry>& selection);
  std::vector<std::string> UploadSelection(const std::vector<FolderEntry>& selection);
  void UploadSelectedEntry(const FolderEntry& entry);
  // True when files may be sent: the connection is open and in m_strRemoteFolder.
  bool IsInRemoteFolder() const;
  void UploadFolderEntry(const FolderEntry& entry);
  void UploadFolderFile(const FolderEntry& entry);
  void EnterSubfolder(const FolderEntry& entry);
  bool EnterRemoteSubfolder(const std::string& name);
  void ListUnreachableFiles(const std::string& path);
  void ListUnsentFile(const std::string& name);
  void ListNotSentEntry(const FolderEntry& entry);
  void RemovePartialFile(const std::string& name);
  void ShowFolderSummary(long long seconds);
  // The error-list button after any failure, else the countdown of `delaySeconds`.
  void ShowSummary(const std::string& text, int delaySeconds);
  void ShowUploadProgress(long long sentOfCurrentFile);

  // Configuration mode: filling the fields, the delay check and the field handlers.
  void FillConfigFields();
  void CheckAndSave();
  bool SaveSettings();
  void ReportSave(bool saved, const std::string& reason);
  void SetStatus(const char* utf8Text);
  void OnFileCloseNow();
  void OnFileWait();
  void OnFileDelayChange();
  void OnFolderCloseNow();
  void OnFolderWait();
  void OnFolderDelayChange();
  void OnServerNameChange();
  void OnServerAddrChange();
  void OnUserNameChange();
  void OnPasswordChange();
  void OnPasswordSetFocus();
  void OnPasswordKillFocus();
  void OnHttpAddrChange();
  void OnDefaultDirChange();
  void OnDefaultDirSetFocus();
  void OnDefaultDirKillFocus();
  // The shared steps of the two close-now and the two wait radios.
  void OnCloseNow(int& closeMode, int& delaySetting, platform::CEdit& delayEdit);
  void OnWait(int& closeMode, const unsigned& delay, int& delaySetting, platform::CEdit& delayEdit);
  bool IsPlaceholderOrEmpty() const;

  std::unique_ptr<platform::CFtpConnection> m_pFtpConnection;
  platform::CInternetSession m_session;
  std::optional<platform::CInternetException> m_connectFailure;  // what the last connect threw
  bool m_bUploading = false;                  // StartUpload runs
  bool m_bStopRequested = false;              // the user asked the upload under way to stop
  std::vector<FolderIdentity> m_walkedFolders;  // the folders being walked, outermost first
  // The absolute remote path the files of the folder being walked go to; empty when there is
  // none (its files are listed as failed).
  std::string m_strRemoteFolder;
  platform::CProgressCtrl m_progressSize;
  platform::CProgressCtrl m_progressFiles;
  platform::CEdit m_editFolderDelay;
  platform::CEdit m_editFileDelay;
  std::string m_strDefaultDir;
  unsigned m_nFileDelay = 0;
  unsigned m_nFolderDelay = 0;
  int m_nFileCloseMode = -1;
  int m_nFolderCloseMode = -1;
  std::string m_strPassword;
  std::string m_strServerAddr;
  std::string m_strHttpAddr;
  std::string m_strServerName;
  std::string m_strUserName;
  bool m_bSaveFailing = false;  // the last save failed and a message box has said so
  QIcon m_hIcon;
};
