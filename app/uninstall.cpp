// "卸载": after two questions, either only the context-menu verbs go (the entry's server
// fields are emptied and saved, so the next start is a first start), or the verbs go and a
// script removes the executable, the configuration file and itself once the program has
// quit. What cannot be removed is said in a message box, never passed over with the
// farewell.
#include <string>

#include "app/application_launcher.h"
#include "app/notices.h"
#include "app/uploader_dlg.h"
#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/module_path.h"
#include "platform/desktop/class_store.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"
#include "res/texts.h"
#include "shell/context_verbs.h"
#include "shell/removal_script.h"

namespace {

constexpr char kAskUninstall[] = "您确定要卸载？";
constexpr char kStatusKept[] = "感谢您继续使用^_^";
constexpr char kAskMenuOnly[] = "只删除右键菜单，不卸载本程序，对吗？";
constexpr char kStatusRemoving[] = "正在执行卸载请稍候-_-";
constexpr char kMenuRemovedBefore[] = "您右键中的“";
constexpr char kMenuRemovedAfter[] = "”项已经成功被删除！\r\n\r\n点击“确定”退出本程序^_^";
constexpr char kStatusFarewell[] =
    "卸载即将完成-_-\r\n\r\n本程序即将不留一丝痕迹的退出，ByeBye！\r\n";
constexpr int kFarewellMs = 3000;

int Ask(const char* utf8Question, unsigned buttons) {
  return platform::AfxMessageBox(platform::Utf8ToActive(utf8Question),
                                 buttons | platform::MB_ICONQUESTION);
}

// Entry 0 loses its server, user and password; the web address and the delays stay. False
// with the system's reason when the file could not be saved.
bool ForgetServer(std::string* reason) {
  ServerEntry& server = UploaderConfig.servers[0];
  server.DefaultDirectory = platform::Utf8ToActive(kDefaultDirPlaceholder);
  server.FTPServerAddr.clear();
  server.FTPServerName.clear();
  server.Password.clear();
  server.UserName.clear();
  return SaveConfiguration(reason);
}

void SayProgramStays(int error) {
  platform::AfxMessageBox(ProgramNotRemovedMessage(platform::GetModuleFileName(), error),
                          platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

void CUploaderDlg::RunUninstall() {
  if (Ask(kAskUninstall, platform::MB_YESNOCANCEL) != platform::IDYES) {
    SetStatus(kStatusKept);
    return;
  }
  const bool menuOnly = Ask(kAskMenuOnly, platform::MB_YESNO) == platform::IDYES;
  SetStatus(kStatusRemoving);
  RemoveContextVerbs();
  platform::RemoveApplicationEntry(ProgramApplicationIcons());
  const std::string formerName = UploaderConfig.servers[0].FTPServerName;
  m_strDefaultDir.clear();
  m_strPassword.clear();
  m_strServerAddr.clear();
  m_strServerName.clear();
  m_strUserName.clear();
  UpdateData(false);
  std::string reason;
  const bool forgotten = ForgetServer(&reason);

  if (menuOnly) {
    ReportSave(forgotten, reason);
    platform::AfxMessageBox(platform::Utf8ToActive(kMenuRemovedBefore) + formerName +
                                platform::Utf8ToActive(kMenuRemovedAfter),
                            platform::MB_OK | platform::MB_ICONWARNING);
    platform::PostQuitMessage(0);
    return;
  }
  RemoveFallbackConfigFiles();
  // With the last verb gone, the per-user store goes too (other copies may still use it).
  if (const int error = ProgramRemovalError(); error != 0) {
    platform::RemoveClassStoreWhenUnused();
    SayProgramStays(error);
    platform::PostQuitMessage(0);
    return;
  }
  // The window keeps painting the farewell, but takes no input any more.
  SetStatus(kStatusFarewell);
  SetBusy(true);
  WaitServicingWindow(kFarewellMs);
  platform::RemoveClassStoreWhenUnused();
  if (int error = 0; !StartRemovalScript(&error)) SayProgramStays(error);
  platform::PostQuitMessage(0);
}
