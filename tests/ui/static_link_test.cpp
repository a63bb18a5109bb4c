// The about window's links: colours under and away from the pointer, a click handing the
// target to the desktop's real xdg-open, the beep case keeping the colour, and the link's own
// text as target when it has none.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include "res/dialogs.h"
#include "res/resource.h"
#include "tests/support/desktop_handler.h"
#include "ui/about_dlg.h"

namespace {

class StaticLinkTest : public testing::Test {
 protected:
  StaticLinkTest() {
    m_about.Create();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_about));
  }

  QLabel* Label(int id) { return qobject_cast<QLabel*>(m_about.GetDlgItem(id)); }
  QColor Drawn(int id) { return Label(id)->palette().color(QPalette::WindowText); }
  void PointerEnters(int id) {
    QCursor::setPos(Label(id)->mapToGlobal(QPoint(2, 2)));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(Label(id), &enter);
  }
  void Click(int id) { QTest::mouseClick(Label(id), Qt::LeftButton, {}, QPoint(2, 2)); }
  // Waits until the handler has been started `count` times and xdg-open has ended.
  void WaitForHandler(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_handler.Opened().size() >= count; }, 5000));
    QTest::qWait(300);
  }

  DesktopHandler m_handler;
  CAboutDlg m_about;
};

TEST_F(StaticLinkTest, RedUnderThePointerAndBlueAgainAfterLeaving) {
  EXPECT_EQ(Drawn(IDC_ABOUT_WEB), CStaticLink::kUnvisitedColor);
  EXPECT_EQ(Label(IDC_ABOUT_WEB)->cursor().shape(), Qt::PointingHandCursor);
  PointerEnters(IDC_ABOUT_WEB);
  EXPECT_EQ(Drawn(IDC_ABOUT_WEB), CStaticLink::kHoverColor);
  EXPECT_EQ(Drawn(IDC_ABOUT_MAIL), CStaticLink::kUnvisitedColor);

  // No leave event: the hover check finds the pointer elsewhere.
  QCursor::setPos(m_about.mapToGlobal(QPoint(1, 1)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !m_about.m_linkWeb.IsHovered(); }, 1000));
  EXPECT_EQ(Drawn(IDC_ABOUT_WEB), CStaticLink::kUnvisitedColor);

  PointerEnters(IDC_ABOUT_MAIL);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Label(IDC_ABOUT_MAIL), &leave);
  EXPECT_EQ(Drawn(IDC_ABOUT_MAIL), CStaticLink::kUnvisitedColor);
}

TEST_F(StaticLinkTest, ClickOpensTheTargetAndShowsItVisited) {
  PointerEnters(IDC_ABOUT_WEB);
  Click(IDC_ABOUT_WEB);
  WaitForHandler(1);
  PointerEnters(IDC_ABOUT_MAIL);
  Click(IDC_ABOUT_MAIL);
  WaitForHandler(2);
  EXPECT_EQ(m_handler.Opened(), (std::vector<std::string>{
                                    kAboutWebAddress, std::string("mailto:") + kAboutMailAddress}));
  EXPECT_EQ(Drawn(IDC_ABOUT_MAIL), CStaticLink::kVisitedColor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Label(IDC_ABOUT_MAIL), &leave);
  EXPECT_EQ(Drawn(IDC_ABOUT_MAIL), CStaticLink::kUnvisitedColor);
}

TEST_F(StaticLinkTest, TargetThatCannotBeOpenedKeepsTheColour) {
  m_handler.Refuse();
  PointerEnters(IDC_ABOUT_WEB);
  Click(IDC_ABOUT_WEB);
  WaitForHandler(1);
  EXPECT_EQ(Drawn(IDC_ABOUT_WEB), CStaticLink::kHoverColor);
}

TEST_F(StaticLinkTest, WithoutATargetTheLinkOpensItsOwnText) {
  platform::CDialog plain(AboutDialogTemplate());
  plain.Create();
  plain.SetDlgItemText(IDC_ABOUT_WEB, "https://own.example/a?b=c");
  CStaticLink link;
  ASSERT_TRUE(link.SubclassDlgItem(IDC_ABOUT_WEB, &plain));
  QTest::mouseClick(plain.GetDlgItem(IDC_ABOUT_WEB), Qt::LeftButton, {}, QPoint(2, 2));
  WaitForHandler(1);
  EXPECT_EQ(m_handler.Opened(), std::vector<std::string>{"https://own.example/a?b=c"});
  EXPECT_FALSE(link.SubclassDlgItem(IDOK, &plain));  // a button is no static text
}

}  // namespace
