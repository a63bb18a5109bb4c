// The main dialog: the program's one window, in upload mode and configuration mode. Its
// start-up, timers, countdown, configuration mode and uninstall live in app/; the uploads are
// the upload engine's (upload/), which shows what it does through this window.
#pragma once

#include <QIcon>
#include <QRect>
#include <string>
#include <vector>

#include "platform/dialog/data_exchange.h"
#include "platform/dialog/dialog.h"
#include "upload/upload_engine.h"
#include "upload/upload_view.h"

// The result text shown during the countdown and the seconds left.
extern std::string g_strFinalMessage;
extern int g_nCountdown;

class CUploaderDlg : public platform::CDialog, private UploadView {
 public:
  CUploaderDlg();

  // After a fully successful upload: counts `delaySeconds` down in the status text under
  // `text`, then ends the program; 0 ends it at once.
  void StartAutoClose(const std::string& text, int delaySeconds);

  // The compact (status area only) or the expanded (whole template) layout.
  void SetConfigLayout(bool expanded);
  // Opens or closes the configuration mode (button 2, Esc and the close box).
  void ToggleConfigMode();

  // The uploads, run by the upload engine (upload/): connecting to server entry 0, one file,
  // one folder tree, several paths given at once, and the folder upload's steps.
  bool OpenConnection();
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
  // "卸载" (uninstall.cpp).
  void RunUninstall();

  // What the upload engine shows (UploadView).
  void ShowStatus(const std::string& text) override;
  void PutStatus(const std::string& text) override;
  void SetBarRange(UploadBar bar, int limit) override;
  void SetBarPos(UploadBar bar, int position) override;
  void KeepPainting() override;
  void KeepPaintingFor(int milliseconds) override;
  void UploadSucceeded(const std::string& text, int delaySeconds) override;
  void OfferErrorList() override;
  void SetStatusText(const std::string& text);  // active code page, painted at once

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

  UploadEngine m_upload{*this};
  bool m_bUploading = false;  // StartUpload runs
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
