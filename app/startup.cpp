// The main dialog's start-up: the about item, the icon, the configuration or the first-start
// defaults with their welcome message, the title, the verbs, "就绪。" and the upload timer.
#include <string>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/module_path.h"
#include "res/resource.h"
#include "res/strings.h"
#include "res/texts.h"
#include "shell/context_verbs.h"

namespace {

// The welcome text with the computer's name; the name is inserted, never interpreted.
std::string WelcomeText(const std::string& computerName) {
  std::string text = platform::Utf8ToActive(kWelcomeMessage);
  text.replace(text.find("%s"), 2, computerName);
  return text;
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

// A missing, unreadable or incomplete configuration: defaults, saved at once, a welcome and
// the configuration mode.
void CUploaderDlg::RunFirstStart() {
  StoreFirstRunDefaults();
  SaveConfiguration();
  platform::AfxMessageBox(WelcomeText(platform::GetComputerName()), platform::MB_OK);
  ToggleConfigMode();
}
