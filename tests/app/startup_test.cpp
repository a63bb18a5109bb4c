// Start-up of the main window: a usable configuration, the first start, the title, the verbs,
// the upload timer, the about item, and "关闭" after a first start.
#include <sys/stat.h>

#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "config/config_file.h"
#include "platform/desktop/class_store.h"
#include "platform/dialog/dialog.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/active_code_page.h"
#include "tests/support/text_fit.h"

namespace {

constexpr char kFirstRunFile[] =
    "<XML Quillark Software Configuration>\r\n<ServerInformationConfig>\r\n"
    "<FTPServerName[0]>我的FTP服务器</FTPServerName[0]>\r\n"
    "<FTPServerAddr[0]>ftp.example.com</FTPServerAddr[0]>\r\n"
    "<DefaultDirectory[0]>MyImg</DefaultDirectory[0]>\r\n<UserName[0]>Username</UserName[0]>\r\n"
    "<Password[0]>Kdnbjlxa</Password[0]>\r\n<HTTPAddr[0]>ftp.example.com</HTTPAddr[0]>\r\n"
    "</ServerInformationConfig>\r\n<GlobalConfig>\r\n<FileFinishDelayTime>2</FileFinishDelayTime>\r\n"
    "<FolderFinishDelayTime>10</FolderFinishDelayTime>\r\n<ServerNum>1</ServerNum>\r\n"
    "</GlobalConfig>\r\n</XML>\r\n";

// The store's verb key of `label` for all files, as the menus are derived from it.
bool HasFileVerb(const std::string& utf8Label) {
  const auto store = platform::ReadClassStore();
  return store.count("*\\shell\\" + platform::Utf8ToActive(utf8Label)) != 0;
}

TEST_F(MainWindowTest, UsableConfigurationStartsCompactAndReady) {
  WriteUsableConfig(2, 10);
  const std::string before = ConfigBytes();
  CUploaderDlg& dialog = Start();

  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(g_bFirstRun, 0);
  EXPECT_EQ(Title(), "家里的服务器-v2.0");
  EXPECT_EQ(Status(), "就绪。");
  EXPECT_FALSE(InConfigMode());
  EXPECT_FALSE(Item(IDC_ERROR_LIST)->isVisible());
  EXPECT_TRUE(Item(IDOK)->isVisible());
  EXPECT_FALSE(dialog.HasTimer(CUploaderDlg::kUploadTimer));
  EXPECT_EQ(ConfigBytes(), before) << "a start with a usable file does not rewrite it";
  // Compact: the window ends just below the status frame.
  const QRect frame = dialog.GetDlgItemRect(IDC_STATUS_FRAME);
  EXPECT_EQ(dialog.GetWindowRect().bottom(), frame.bottom() + 10);
  EXPECT_TRUE(HasFileVerb("上传到家里的服务器"));
}

TEST_F(MainWindowTest, FirstStartWritesDefaultsWelcomesAndOpensConfiguration) {
  Start();

  EXPECT_EQ(ConfigBytes(), kFirstRunFile);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].rfind("欢迎您的第一次使用，" +
                                 platform::ActiveToUtf8(platform::GetComputerName()) + " !\n\n",
                             0),
            0u)
      << m_boxes[0];
  EXPECT_EQ(g_bFirstRun, 1);
  EXPECT_TRUE(InConfigMode());
  EXPECT_EQ(Title(), "我的FTP服务器-v2.0");
  EXPECT_EQ(Status(), "就绪。") << "start-up sets its status after opening the configuration";
  EXPECT_EQ(Text(IDC_SERVER_ADDR), "ftp.example.com");
  EXPECT_TRUE(HasFileVerb("上传到我的FTP服务器"));
}

// Each of these files is not usable: the defaults replace entry 0, the delays and the count.
TEST_F(MainWindowTest, IncompleteConfigurationIsAFirstStart) {
  const struct {
    const char* what;
    const char* bytes;
  } kCases[] = {
      {"empty user name",
       "<R><ServerInformationConfig><FTPServerName[0]>n</FTPServerName[0]>"
       "<FTPServerAddr[0]>a</FTPServerAddr[0]><DefaultDirectory[0]/><UserName[0]/>"
       "<Password[0]/><HTTPAddr[0]/></ServerInformationConfig><GlobalConfig>"
       "<FileFinishDelayTime>5</FileFinishDelayTime><FolderFinishDelayTime>5"
       "</FolderFinishDelayTime><ServerNum>1</ServerNum></GlobalConfig></R>"},
      {"ill-formed", "<R><GlobalConfig></R>"},
      {"server count 0", "<R><GlobalConfig><ServerNum>0</ServerNum></GlobalConfig></R>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    m_folder.Write("VuzeveduRuz.xml", c.bytes);
    UploaderConfig = UploaderConfigRecord();
    g_bFirstRun = 0;
    m_boxes.clear();
    Start();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(ConfigBytes(), kFirstRunFile);
    EXPECT_EQ(m_folder.Read("VuzeveduRuz.xml.bak"), c.bytes) << "the former file is kept";
  }
}

// A file that cannot be read, or a link out of the program's folder, is said and left as it
// is: the defaults stay in memory, and no save of this run (edits, closing) writes it.
TEST_F(MainWindowTest, AFileTheFirstStartCannotKeepIsLeftAsItIs) {
  namespace fs = std::filesystem;
  const std::string file = m_folder.Path("VuzeveduRuz.xml");
  const TempDir outside;
  const struct {
    const char* what;
    std::function<void()> plant;
    fs::file_type type;
    std::string notice;
  } kCases[] = {
      {"a folder", [&] { fs::create_directories(file); }, fs::file_type::directory,
       "无法读取设置文件：\n" + file + "\n\n原因：" + std::strerror(EISDIR)},
      {"a fifo", [&] { mkfifo(file.c_str(), 0600); }, fs::file_type::fifo,
       "无法读取设置文件：\n" + file + "\n\n原因：" + std::strerror(EINVAL)},
      {"a link out of the folder", [&] { fs::create_symlink(outside.Path("notes.txt"), file); },
       fs::file_type::symlink,
       "设置文件是一个指向程序文件夹以外的链接：\n" + file + " → " + outside.Path("notes.txt")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    std::ofstream(outside.Path("notes.txt")) << "my notes";
    c.plant();
    UploaderConfig = UploaderConfigRecord();
    g_bFirstRun = 0;
    AllowConfigSaves();
    m_boxes.clear();
    Start();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].rfind(c.notice, 0), 0u) << m_boxes[0];
    EXPECT_EQ(m_boxes[1].rfind("欢迎您的第一次使用", 0), 0u);
    EXPECT_EQ(Text(IDC_SERVER_ADDR), "ftp.example.com") << "the defaults are in the window";

    Click(IDC_USER_NAME);
    Type(IDC_USER_NAME, "z");
    EXPECT_EQ(Status(), "设置未能保存：原有的设置文件不能被覆盖\n* 您的修改仍在窗口中，但尚未保存！");
    Click(IDOK);  // a first start saves once more on closing
    EXPECT_EQ(m_boxes.size(), 2u) << "said once";
    EXPECT_EQ(fs::symlink_status(file).type(), c.type);
    EXPECT_EQ(outside.Read("notes.txt"), "my notes");
    EXPECT_FALSE(fs::exists(file + ".bak"));
  }
}

// The home folder would go with its hidden files; a folder above it with everyone's.
TEST_F(MainWindowTest, TheHomeFolderAndTheFoldersAboveItAreRefused) {
  WriteUsableConfig(2, 10);
  const std::string home = m_home.Path("home");
  std::filesystem::create_directories(home);
  for (const std::string& path : {home, home + "/.", std::string("/")}) {
    SCOPED_TRACE(path);
    const std::string refusal = "不能上传主文件夹或其上层文件夹：\n" + path + "\n\n请选中要上传的文件夹本身。";
    m_boxes.clear();
    g_strUploadPath = path;
    CUploaderDlg& dialog = Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_boxes.empty(); }, 2000));
    EXPECT_EQ(m_boxes, std::vector<std::string>{refusal});
    EXPECT_EQ(Status(), refusal);
    EXPECT_FALSE(dialog.IsBusy());
  }
}

TEST_F(MainWindowTest, PathStartsTheOneShotUploadTimer) {
  WriteUsableConfig(2, 10);
  g_strUploadPath = "/tmp/a file with blanks";
  CUploaderDlg& dialog = Start();
  EXPECT_TRUE(dialog.HasTimer(CUploaderDlg::kUploadTimer));
  static_cast<void>(QTest::qWaitFor([&] { return !dialog.HasTimer(CUploaderDlg::kUploadTimer); }, 2000));
  EXPECT_FALSE(dialog.HasTimer(CUploaderDlg::kUploadTimer)) << "stopped at its first tick";
}

TEST_F(MainWindowTest, AboutItemIsOfferedInTheWindowMenu) {
  WriteUsableConfig(2, 10);
  Start();
  const platform::CSystemMenu& menu = *Dialog().GetSystemMenu();
  ASSERT_EQ(menu.Items().size(), 2u);
  EXPECT_EQ(menu.Items()[0].commandId, 0) << "a separator first";
  EXPECT_EQ(menu.Items()[1].commandId, CUploaderDlg::kAboutCommand);
  EXPECT_EQ(platform::ActiveToUtf8(menu.Items()[1].text), "Quillark.exe版权声明");
}

TEST_F(MainWindowTest, CloseAfterFirstStartSavesOnceMore) {
  Start();
  std::remove(m_folder.Path("VuzeveduRuz.xml").c_str());
  Click(IDOK);
  EXPECT_EQ(ConfigBytes(), kFirstRunFile);
  EXPECT_EQ(Dialog().result(), platform::IDOK);
  EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(MainWindowTest, CloseWithAnInvalidDelayKeepsTheWindow) {
  StartInConfigMode(2, 10);
  Dialog().SetDlgItemText(IDC_FILE_DELAY, "x");
  Click(IDOK);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"“请填入一个正整数。”"});
  EXPECT_TRUE(Dialog().isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Item(IDC_FILE_DELAY));
}

// Under a GBK locale every string in memory is GBK: the file stays UTF-8 and the window
// shows the right characters.
TEST_F(MainWindowTest, FirstStartUnderGbk) {
  ActiveCodePage gbk(936);
  Start();
  EXPECT_EQ(ConfigBytes(), kFirstRunFile);
  EXPECT_EQ(Dialog().windowTitle(), QString::fromUtf8("我的FTP服务器-v2.0"));
  EXPECT_EQ(UploaderConfig.servers[0].FTPServerName, platform::Utf8ToActive("我的FTP服务器"));
  EXPECT_NE(UploaderConfig.servers[0].FTPServerName, "我的FTP服务器") << "held in GBK";
  EXPECT_TRUE(HasFileVerb("上传到我的FTP服务器"));
}

// The settings layout shows every label of the window: none may cut its text.
TEST_F(MainWindowTest, SettingsLayoutShowsEveryTextWhole) {
  ExpectNoTextCutOff(StartInConfigMode(3, 3));
}

}  // namespace
