// The about window from "版权" and from the window's context menu, and "浏览本FTP服务器"
// handing entry 0's address to the desktop.
#include <algorithm>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "tests/app/main_window_fixture.h"
#include "tests/support/desktop_handler.h"
#include "ui/about_dlg.h"

namespace {

// Answers what opens modally while a step runs: picks the about item in a context menu and
// closes the about window, counting the times it was seen.
class ModalAnswerer {
 public:
  ModalAnswerer() {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
    m_poll.start(10);
  }
  int aboutWindowsSeen = 0;
  bool aboutShowedIcon = false;  // in its title bar and in its icon control

 private:
  void Answer() {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      // Picked from a timer of its own: the about window then runs a modal loop in which
      // this poll must fire again to close it.
      QTimer::singleShot(0, menu, [menu] {
        menu->close();
        for (QAction* action : menu->actions()) {
          if (action->text().contains(QStringLiteral("版权声明"))) action->trigger();
        }
      });
      return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* about = dynamic_cast<CAboutDlg*>(window);
      if (about != nullptr && about->isVisible()) {
        ++aboutWindowsSeen;
        aboutShowedIcon = !about->windowIcon().isNull() &&
                          std::ranges::any_of(about->findChildren<QLabel*>(), [](QLabel* label) {
                            return !label->pixmap().isNull();
                          });
        about->EndDialog(platform::IDOK);
      }
    }
  }
  QTimer m_poll;
};

TEST_F(MainWindowTest, AboutWindowOpensFromItsButtonAndTheContextMenu) {
  StartInConfigMode(3, 3);
  ModalAnswerer answerer;
  Click(IDC_ABOUT);
  EXPECT_EQ(answerer.aboutWindowsSeen, 1);
  EXPECT_TRUE(answerer.aboutShowedIcon) << "the about window has the program's icon";
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), Dialog().mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&Dialog(), &request);
  EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.aboutWindowsSeen == 2; }, 2000));
}

TEST_F(MainWindowTest, BrowseButtonOpensTheServerInTheFileManager) {
  const DesktopHandler handler;
  StartInConfigMode(3, 3);
  Click(IDC_BROWSE);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !handler.Opened().empty(); }, 5000));
  EXPECT_EQ(handler.Opened(), std::vector<std::string>{"ftp://anna:secret@ftp.test/pub"});
}

}  // namespace
