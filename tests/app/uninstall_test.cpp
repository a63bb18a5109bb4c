// "卸载" in the settings window: the answers that keep everything, the removal of the menu
// entries only (the file emptied to a first start), and the full removal by the script that
// outlives the program.
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "config/config_file.h"
#include "tests/app/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;

// The first question of the removal; every run records it as its first box.
constexpr char kAskUninstall[] = "您确定要卸载？";
// Asked only after Yes to the first question, and only when the menu entries alone are to go.
constexpr char kAskMenuOnly[] = "只删除右键菜单，不卸载本程序，对吗？";

// Adds a listing of the menu files and a start in configuration mode that clicks 卸载 with queued
// answers.
class UninstallTest : public MainWindowTest {
 protected:
  // Every file the program wrote for the file managers, relative to the private home.
  std::vector<std::string> MenuFiles() {
    std::vector<std::string> files;
    for (const char* base : {"data", "config"}) {
      std::error_code error;
      // With an error code, a missing data or config folder ends the loop at once instead of
      // throwing.
      for (const auto& item : fs::recursive_directory_iterator(m_home.Path(base), error)) {
        const std::string path = item.path().string();
        // Anything under a quillark folder is left out, so only the menu entries count.
        if (item.is_regular_file() && path.find("/quillark/") == std::string::npos) {
          // The private home's path is cut off the front.
          files.push_back(path.substr(m_home.Path("").size()));
        }
      }
    }
    return files;
  }

  void Uninstall(std::deque<int> answers) {
    StartInConfigMode(3, 3);
    // Without entries before, an empty listing afterwards would prove nothing.
    ASSERT_FALSE(MenuFiles().empty());
    // The responder takes these answers in order; once they run out, it answers m_boxAnswer.
    m_boxAnswers = std::move(answers);
    // The queue is set before the click because the boxes appear during it.
    Click(IDC_UNINSTALL);
  }
};

// Each pass restarts the window, since StartInConfigMode replaces m_dialog.
TEST_F(UninstallTest, AnyFirstAnswerButYesKeepsEverything) {
  for (int answer : {platform::IDCANCEL, platform::IDNO}) {
    SCOPED_TRACE(answer);
    Uninstall({answer});
    EXPECT_EQ(m_boxes.back(), kAskUninstall);
    EXPECT_EQ(Status(), "感谢您继续使用^_^");
    EXPECT_TRUE(ConfigHas("<FTPServerName[0]>家里的服务器</FTPServerName[0]>"));
    EXPECT_FALSE(MenuFiles().empty());
    // Still -1: no quit was requested.
    EXPECT_LT(m_quitAfterMs, 0);
  }
}

TEST_F(UninstallTest, MenuOnlyEmptiesTheServerAndQuits) {
  // Yes to removing, Yes to menus only, then OK to the closing notice.
  Uninstall({platform::IDYES, platform::IDYES, platform::IDOK});
  EXPECT_EQ(m_boxes, (std::vector<std::string>{
                         kAskUninstall, kAskMenuOnly,
                         "您右键中的“家里的服务器”项已经成功被删除！\r\n\r\n点击“确定”退出本程序^_^"}));
  WaitForQuit(1000);
  EXPECT_GE(m_quitAfterMs, 0);
  EXPECT_EQ(MenuFiles(), std::vector<std::string>{});
  for (int id : {IDC_SERVER_NAME, IDC_SERVER_ADDR, IDC_USER_NAME, IDC_PASSWORD, IDC_DEFAULT_DIR}) {
    EXPECT_EQ(Text(id), "") << id;
  }
  // Unlike the fields above, the HTTP address survives.
  EXPECT_EQ(Text(IDC_HTTP_ADDR), "www.test");
  for (const char* element :
       {"<FTPServerName[0]/>", "<FTPServerAddr[0]/>",
        "<DefaultDirectory[0]>//留空则默认路径为根目录</DefaultDirectory[0]>", "<UserName[0]/>",
        "<Password[0]/>",
        "<HTTPAddr[0]>www.test</HTTPAddr[0]>", "<FileFinishDelayTime>3</FileFinishDelayTime>"}) {
    EXPECT_TRUE(ConfigHas(element)) << element << "\n" << ConfigBytes();
  }
  // The next start is a first start, under the default name.
  Start();
  EXPECT_EQ(g_bFirstRun, 1);
}

TEST_F(UninstallTest, FullRemovalLeavesNothingBehind) {
  // Placed where the module path points, so the full removal must delete it too.
  const std::string exe = m_folder.Write("quillark", "program");
  Uninstall({platform::IDYES, platform::IDNO});
  EXPECT_EQ(Status(), "卸载即将完成-_-\r\n\r\n本程序即将不留一丝痕迹的退出，ByeBye！\r\n");
  WaitForQuit(1000);
  // Measured from the fixture's clock, which started before the window did.
  EXPECT_GE(m_quitAfterMs, 2900);
  EXPECT_EQ(MenuFiles(), std::vector<std::string>{});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The script runs after the quit, so the folder is polled for up to ten seconds.
  while (!fs::is_empty(m_folder.Path("")) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fs::is_empty(m_folder.Path("")));
  EXPECT_FALSE(fs::exists(m_home.Data("quillark")));
}

}  // namespace
