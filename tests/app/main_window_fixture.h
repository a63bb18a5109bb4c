// A main window started in a private folder: the executable's path points into a temporary
// folder (so the configuration file lives there), the context-menu entries go to a private
// XDG home, message boxes are answered and recorded, and quit requests are recorded instead
// of ending the test's event loops.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/module_path.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/qt_text.h"
#include "platform/dialog/win_app.h"
#include "res/resource.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xdg_home.h"

class MainWindowTest : public testing::Test {
 protected:
  MainWindowTest() {
    platform::OverrideModuleFileName(m_folder.Path("quillark"));
    platform::SetMessageBoxResponder([this](const std::string& text, unsigned type) {
      m_boxes.push_back(platform::ActiveToUtf8(text));
      m_boxTypes.push_back(type);
      if (m_boxAnswers.empty()) return m_boxAnswer;
      const int answer = m_boxAnswers.front();
      m_boxAnswers.pop_front();
      return answer;
    });
    platform::SetQuitHandler([this](int) { m_quitAfterMs = m_clock.elapsed(); });
    m_clock.start();
    UploaderConfig = UploaderConfigRecord();
    g_bFirstRun = 0;
    g_strUploadPath.clear();
    g_uploadPaths.clear();
    AllowConfigSaves();
  }
  ~MainWindowTest() override {
    m_dialog.reset();
    platform::SetQuitHandler({});
    platform::SetMessageBoxResponder({});
    platform::OverrideModuleFileName({});
    AllowConfigSaves();
  }

  std::string ConfigBytes() const { return m_folder.Read("VuzeveduRuz.xml"); }
  // True when the file holds `utf8Element` (say "<UserName[0]>ab</UserName[0]>").
  bool ConfigHas(const std::string& utf8Element) const {
    return ConfigBytes().find(utf8Element) != std::string::npos;
  }

  // A configuration file with entry 0 complete and the given delays.
  void WriteUsableConfig(int fileDelay, int folderDelay, const std::string& directory = "pub") {
    m_folder.Write("VuzeveduRuz.xml",
                   "<XML Quillark Software Configuration>\r\n<ServerInformationConfig>\r\n"
                   "<FTPServerName[0]>家里的服务器</FTPServerName[0]>\r\n"
                   "<FTPServerAddr[0]>ftp.test</FTPServerAddr[0]>\r\n"
                   "<DefaultDirectory[0]>" + directory + "</DefaultDirectory[0]>\r\n"
                   "<UserName[0]>anna</UserName[0]>\r\n<Password[0]>secret</Password[0]>\r\n"
                   "<HTTPAddr[0]>www.test</HTTPAddr[0]>\r\n</ServerInformationConfig>\r\n"
                   "<GlobalConfig>\r\n<FileFinishDelayTime>" + std::to_string(fileDelay) +
                   "</FileFinishDelayTime>\r\n<FolderFinishDelayTime>" +
                   std::to_string(folderDelay) + "</FolderFinishDelayTime>\r\n"
                   "<ServerNum>1</ServerNum>\r\n</GlobalConfig>\r\n</XML>\r\n");
  }

  CUploaderDlg& Start() {
    m_dialog = std::make_unique<CUploaderDlg>();
    m_dialog->Create();
    QApplication::setActiveWindow(m_dialog.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    return *m_dialog;
  }

  // A usable configuration, started and switched into configuration mode.
  CUploaderDlg& StartInConfigMode(int fileDelay, int folderDelay, const std::string& dir = "pub") {
    WriteUsableConfig(fileDelay, folderDelay, dir);
    Start().ToggleConfigMode();
    return Dialog();
  }

  CUploaderDlg& Dialog() { return *m_dialog; }
  QWidget* Item(int id) { return m_dialog->GetDlgItem(id); }
  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Item(id)); }
  // A control's text as UTF-8, whatever the active code page.
  std::string Text(int id) { return platform::ActiveToUtf8(m_dialog->GetDlgItemText(id)); }
  std::string Status() { return Text(IDC_STATUS); }
  std::string Title() { return platform::ActiveToUtf8(m_dialog->GetWindowText()); }
  bool InConfigMode() { return Text(IDCANCEL) == "关闭配置"; }

  // The user clicks a control (an edit gets the focus this way) and types keys one by one.
  void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
  // Chinese arrives as an input method's committed text, as it does from a real one.
  void Type(int id, const QString& keys) {
    for (QChar key : keys) {
      if (key.unicode() < 0x80) {
        QTest::keyClicks(Edit(id), QString(key));
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(key));
        QApplication::sendEvent(Edit(id), &commit);
      }
    }
  }
  void ClearField(int id) {
    Edit(id)->selectAll();
    QTest::keyClick(Edit(id), Qt::Key_Delete);
  }

  // Runs the event loop until a quit was requested or `limitMs` passed.
  void WaitForQuit(int limitMs) {
    static_cast<void>(QTest::qWaitFor([this] { return m_quitAfterMs >= 0; }, limitMs));
  }

  TempDir m_folder;
  XdgHome m_home;
  std::unique_ptr<CUploaderDlg> m_dialog;
  std::vector<std::string> m_boxes;  // texts (UTF-8) of the message boxes shown, in order
  std::vector<unsigned> m_boxTypes;  // their buttons and icons (MB_...), in the same order
  int m_boxAnswer = platform::IDOK;  // the answer to every box ...
  std::deque<int> m_boxAnswers;       // ... unless one is queued here
  QElapsedTimer m_clock;
  qint64 m_quitAfterMs = -1;
};
