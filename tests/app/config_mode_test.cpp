// The configuration mode: opening and closing it, and each field handler with its refusals,
// as the user's own clicks and keystrokes run them.
#include <QRadioButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/desktop/class_store.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/active_code_page.h"

namespace {

constexpr char kConfiguring[] =
    "正在进行软件配置：\n* 本程序会实时保存您的操作\n* 请尽量减少服务器名的改动\n"
    "* 配置完成之后，请勿删除程序自动生成的XML配置文件，以防配置数据丢失";
constexpr char kDelaysRefused[] =
    "文件夹与文件上传成功后窗口消失的时间不能都小于3！\n* 您当前的操作将不能被保存！";
constexpr char kBackslashRefused[] = "路径中请用“/”代替“\\”！\n* 您当前的操作将不能被保存！";
constexpr char kPlaceholder[] = "//留空则默认路径为根目录";

bool IsChecked(QWidget* radio) {
  return qobject_cast<QRadioButton*>(radio)->isChecked();
}

std::string Delays(int file, int folder) {
  return "<FileFinishDelayTime>" + std::to_string(file) + "</FileFinishDelayTime>\r\n" +
         "<FolderFinishDelayTime>" + std::to_string(folder) + "</FolderFinishDelayTime>";
}

TEST_F(MainWindowTest, EscAndCloseBoxToggleTheModeAndNeverEndTheProgram) {
  WriteUsableConfig(2, 10);
  CUploaderDlg& dialog = Start();
  const int compactHeight = dialog.height();

  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(InConfigMode());
  EXPECT_EQ(Status(), kConfiguring);
  EXPECT_GT(dialog.height(), compactHeight + 100);

  dialog.close();
  EXPECT_FALSE(InConfigMode());
  EXPECT_EQ(Status(), "就绪。");
  EXPECT_EQ(dialog.height(), compactHeight);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(m_quitAfterMs, -1);
}

TEST_F(MainWindowTest, OpeningFillsTheFieldsFromTheRecord) {
  StartInConfigMode(2, 10, "");
  EXPECT_TRUE(IsChecked(Item(IDC_FILE_WAIT)));
  EXPECT_TRUE(IsChecked(Item(IDC_FOLDER_WAIT)));
  EXPECT_TRUE(Item(IDC_FILE_DELAY)->isEnabled());
  EXPECT_EQ(Text(IDC_FILE_DELAY), "2");
  EXPECT_EQ(Text(IDC_FOLDER_DELAY), "10");
  EXPECT_EQ(Text(IDC_DEFAULT_DIR), kPlaceholder);
  EXPECT_EQ(Text(IDC_SERVER_NAME), "家里的服务器");
  EXPECT_EQ(Text(IDC_PASSWORD), "secret");
  EXPECT_EQ(Text(IDC_HTTP_ADDR), "www.test");
}

TEST_F(MainWindowTest, ZeroDelayOpensWithCloseNowAndADisabledField) {
  StartInConfigMode(0, 10);
  EXPECT_TRUE(IsChecked(Item(IDC_FILE_CLOSE_NOW)));
  EXPECT_FALSE(Item(IDC_FILE_DELAY)->isEnabled());
  EXPECT_TRUE(Item(IDC_FOLDER_DELAY)->isEnabled());
}

// Typing a new folder delay: refused below 3 when the file delay is below 3 too.
TEST_F(MainWindowTest, DelayEditsAreCheckedBeforeSaving) {
  const struct {
    int fileDelay;
    const char* typed;
    const char* status;
    int savedFolder;
  } kCases[] = {
      {2, "1", kDelaysRefused, 10},
      {0, "3", kConfiguring, 3},
      {2, "45", kConfiguring, 45},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    StartInConfigMode(c.fileDelay, 10);
    Edit(IDC_FOLDER_DELAY)->selectAll();
    QTest::keyClicks(Edit(IDC_FOLDER_DELAY), QString::fromLatin1(c.typed));
    EXPECT_EQ(Status(), c.status);
    EXPECT_TRUE(ConfigHas(Delays(c.fileDelay, c.savedFolder))) << ConfigBytes();
  }
}

TEST_F(MainWindowTest, RefusedDelayIsSavedByTheNextAcceptedEdit) {
  StartInConfigMode(2, 10);
  Edit(IDC_FOLDER_DELAY)->selectAll();
  QTest::keyClicks(Edit(IDC_FOLDER_DELAY), "1");
  EXPECT_TRUE(ConfigHas(Delays(2, 10)));
  Click(IDC_SERVER_NAME);
  Type(IDC_SERVER_NAME, "X");
  EXPECT_TRUE(ConfigHas(Delays(2, 1)));
  EXPECT_TRUE(ConfigHas("<FTPServerName[0]>家里的服务器X</FTPServerName[0]>"));
}

TEST_F(MainWindowTest, CloseNowAndWaitRadios) {
  StartInConfigMode(2, 10);
  Click(IDC_FILE_CLOSE_NOW);
  EXPECT_FALSE(Item(IDC_FILE_DELAY)->isEnabled());
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 0);
  EXPECT_TRUE(ConfigHas(Delays(0, 10)));

  Click(IDC_FILE_WAIT);
  EXPECT_TRUE(Item(IDC_FILE_DELAY)->isEnabled());
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 2) << "the number still in the field";
  EXPECT_TRUE(ConfigHas(Delays(2, 10)));
}

TEST_F(MainWindowTest, InvalidDelayShowsTheFrameworkMessageAndKeepsLaterMembers) {
  StartInConfigMode(2, 10);
  ClearField(IDC_FILE_DELAY);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"“请填入一个正整数。”"});
  EXPECT_EQ(QApplication::focusWidget(), Item(IDC_FILE_DELAY));
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 2) << "the member kept its value";
}

TEST_F(MainWindowTest, PasswordFieldIsEmptiedOnEntryAndRestoredOnLeaving) {
  StartInConfigMode(2, 10);
  const std::string before = ConfigBytes();
  Click(IDC_PASSWORD);
  EXPECT_EQ(Text(IDC_PASSWORD), "");
  Click(IDC_USER_NAME);
  EXPECT_EQ(Text(IDC_PASSWORD), "secret");
  EXPECT_EQ(ConfigBytes(), before) << "emptying and restoring the field saves nothing";

  Click(IDC_PASSWORD);
  Type(IDC_PASSWORD, "p");
  EXPECT_TRUE(ConfigHas("<Password[0]>p</Password[0]>"));
  Type(IDC_PASSWORD, "&");
  EXPECT_TRUE(ConfigHas("<Password[0]>p&amp;</Password[0]>"));
  Click(IDC_USER_NAME);
  EXPECT_EQ(Text(IDC_PASSWORD), "p&");
}

TEST_F(MainWindowTest, DefaultDirectoryPlaceholderNeverReachesTheRecord) {
  StartInConfigMode(2, 10, "");
  const std::string before = ConfigBytes();
  Click(IDC_DEFAULT_DIR);
  EXPECT_EQ(Text(IDC_DEFAULT_DIR), "");
  Click(IDC_USER_NAME);
  EXPECT_EQ(Text(IDC_DEFAULT_DIR), kPlaceholder);
  EXPECT_EQ(UploaderConfig.servers[0].DefaultDirectory, "");
  EXPECT_EQ(ConfigBytes(), before);
}

TEST_F(MainWindowTest, BackslashInTheDefaultDirectoryIsRefused) {
  StartInConfigMode(2, 10, "");
  Click(IDC_DEFAULT_DIR);
  Type(IDC_DEFAULT_DIR, "a");
  EXPECT_EQ(Status(), kConfiguring);
  EXPECT_TRUE(ConfigHas("<DefaultDirectory[0]>a</DefaultDirectory[0]>"));
  Type(IDC_DEFAULT_DIR, "\\");
  EXPECT_EQ(Status(), kBackslashRefused);
  Type(IDC_DEFAULT_DIR, "b");
  EXPECT_EQ(Status(), kBackslashRefused);
  EXPECT_TRUE(ConfigHas("<DefaultDirectory[0]>a</DefaultDirectory[0]>"));
  EXPECT_EQ(UploaderConfig.servers[0].DefaultDirectory, "a\\b");
}

// Under GBK, "\" may be the second byte of a character; such a character is no backslash.
TEST_F(MainWindowTest, GbkCharacterWithBackslashTrailByteIsAccepted) {
  ActiveCodePage gbk(936);
  StartInConfigMode(2, 10, "");
  Click(IDC_DEFAULT_DIR);
  Type(IDC_DEFAULT_DIR, QString::fromUtf8("图片"));  // 图 is 0xCD 0xBC, 片 is 0xC6 0xAC
  Type(IDC_DEFAULT_DIR, QString::fromUtf8("誠"));    // 0xD5 0x5C in GBK
  ASSERT_EQ(UploaderConfig.servers[0].DefaultDirectory.back(), '\\');
  EXPECT_EQ(Status(), kConfiguring);
  EXPECT_TRUE(ConfigHas("<DefaultDirectory[0]>图片誠</DefaultDirectory[0]>"));
}

TEST_F(MainWindowTest, RenamingTheServerMovesTheVerbsAndTheTitle) {
  StartInConfigMode(2, 10);
  Click(IDC_SERVER_NAME);
  ClearField(IDC_SERVER_NAME);
  Type(IDC_SERVER_NAME, QString::fromUtf8("新"));
  EXPECT_EQ(Title(), "新-v2.0");
  EXPECT_TRUE(ConfigHas("<FTPServerName[0]>新</FTPServerName[0]>"));
  const auto store = platform::ReadClassStore();
  EXPECT_EQ(store.count("*\\shell\\上传到新"), 1u);
  EXPECT_EQ(store.count("Folder\\shell\\上传到新\\command"), 1u);
  EXPECT_EQ(store.count("*\\shell\\上传到家里的服务器"), 0u);
  EXPECT_EQ(store.count("*\\shell\\上传到"), 0u) << "the emptied name's verbs went too";
}

TEST_F(MainWindowTest, AddressUserAndHttpEditsAreSavedAtOnce) {
  const struct {
    int id;
    const char* element;
  } kCases[] = {
      {IDC_SERVER_ADDR, "<FTPServerAddr[0]>ftp.testz</FTPServerAddr[0]>"},
      {IDC_USER_NAME, "<UserName[0]>annaz</UserName[0]>"},
      {IDC_HTTP_ADDR, "<HTTPAddr[0]>www.testz</HTTPAddr[0]>"},
  };
  StartInConfigMode(2, 10);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.element);
    Click(c.id);
    Edit(c.id)->end(false);
    Type(c.id, "z");
    EXPECT_TRUE(ConfigHas(c.element));
  }
}

// A save that fails is said at once (status, and one box for a run of failures), and the
// edit stays in the window to be saved by the next edit that can be.
TEST_F(MainWindowTest, AFailedSaveIsSaidAndTheEditIsSavedLater) {
  namespace fs = std::filesystem;
  StartInConfigMode(2, 10);
  const std::string file = m_folder.Path("VuzeveduRuz.xml");
  fs::remove(file);
  fs::create_directories(file);  // as a full disk or a read-only folder, nothing can be saved
  Click(IDC_USER_NAME);
  Edit(IDC_USER_NAME)->end(false);
  Type(IDC_USER_NAME, "zy");
  const std::string reason = std::strerror(EISDIR);
  EXPECT_EQ(Status(), "设置未能保存：" + reason + "\n* 您的修改仍在窗口中，但尚未保存！");
  ASSERT_EQ(m_boxes.size(), 1u) << "one box for the run of failures";
  EXPECT_EQ(m_boxes[0], "无法保存设置文件：\n" + file + "\n\n原因：" + reason +
                            "\n\n您的修改仍在窗口中，但尚未保存。");
  EXPECT_EQ(Text(IDC_USER_NAME), "annazy");

  fs::remove(file);
  Type(IDC_USER_NAME, "x");
  EXPECT_TRUE(ConfigHas("<UserName[0]>annazyx</UserName[0]>"));
  EXPECT_EQ(Status().rfind("正在进行软件配置", 0), 0u);
  EXPECT_EQ(m_boxes.size(), 1u);
}

}  // namespace
