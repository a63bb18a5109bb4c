// The main dialog's start-up: the about item, the icon, the configuration or the first-start
// defaults with their welcome message, the title, the verbs, "就绪。" and the upload timer.
#include <string>

#include "app/application_launcher.h"
#include "app/notices.h"
#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/config_backup.h"
#include "config/config_file.h"
#include "config/config_location.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/module_path.h"
#include "platform/codepage/text_template.h"
#include "platform/dialog/message_box.h"
#include "res/resource.h"
#include "res/strings.h"
#include "res/texts.h"
#include "shell/context_verbs.h"

namespace {

std::string WelcomeText(const std::string& computerName) {
  return platform::FormatText(kWelcomeMessage, {computerName});
}

// The application entry follows the program at every start, as the menu entries do.
void KeepProgramApplicationEntry() {
  const platform::ApplicationEntry entry = ProgramApplicationEntry();
  if (!entry.program.empty()) platform::KeepApplicationEntry(entry);
}

}  // namespace

bool CUploaderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  AddAboutMenuItem();
  SetIcon(m_hIcon);
  LoadOrCreateConfiguration();
  SetWindowText(UploaderConfig.servers[0].FTPServerName + platform::Utf8ToActive(kTitleSuffix));
  ShowDlgItem(IDC_ERROR_LIST, false);
  RegisterContextVerbs(ModuleCommand());
  KeepProgramApplicationEntry();
  SetStatus(kStatusReady);
  if (!g_strUploadPath.empty()) SetTimer(kUploadTimer, 200);
  return true;
}

void CUploaderDlg::AddAboutMenuItem() {
  const char* text = LoadResourceString(IDS_ABOUTBOX);
  platform::CSystemMenu* menu = GetSystemMenu();
  if (menu == nullptr || text == nullptr || *text == '\0') return;
  menu->AppendSeparator();
  menu->AppendItem(kAboutCommand, platform::Utf8ToActive(text));
}

void CUploaderDlg::LoadOrCreateConfiguration() {
  if (IsConfigUsable(LoadConfiguration())) {
    SetConfigLayout(false);
  } else {
    RunFirstStart();
  }
}

// A missing, unusable or incomplete configuration: defaults, saved at once, a welcome and
// the configuration mode. A file that is there is kept as a backup first; one that cannot be
// read or kept, or a link out of the folder, is left as it is: the defaults stay in memory and
// no save of this run replaces it.
void CUploaderDlg::RunFirstStart() {
  StoreFirstRunDefaults();
  const std::string path = ConfigFilePath();
  const std::string notice = FormerConfigMessage(KeepFormerConfig(path, ConfigFolder()), path);
  if (notice.empty()) {
    SaveSettings();
  } else {
    RefuseConfigSaves(platform::Utf8ToActive(kSavesRefused));
    m_bSaveFailing = true;  // said here; later saves only show it in the status text
    platform::AfxMessageBox(notice, platform::MB_OK | platform::MB_ICONWARNING);
  }
  platform::AfxMessageBox(WelcomeText(platform::GetComputerName()), platform::MB_OK);
  ToggleConfigMode();
}
