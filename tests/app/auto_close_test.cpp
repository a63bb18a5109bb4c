// The auto-close countdown: its texts, its timing, and the configuration button stopping it.
#include <QTest>

#include "tests/app/main_window_fixture.h"

namespace {

TEST_F(MainWindowTest, CountdownOfTwoSecondsShowsOneThenZeroThenQuits) {
  WriteUsableConfig(2, 10);
  CUploaderDlg& dialog = Start();
  m_clock.restart();
  dialog.StartAutoClose(platform::Utf8ToActive("上传成功 <b>"), 2);

  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().find("1秒") != std::string::npos; }, 1500));
  EXPECT_EQ(Status(), "上传成功 <b>\n窗口将在1秒内自动关闭！");
  EXPECT_NEAR(m_clock.elapsed(), 1000, 150);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().find("0秒") != std::string::npos; }, 1500));
  EXPECT_EQ(Status(), "上传成功 <b>\n窗口将在0秒内自动关闭！");
  EXPECT_EQ(m_quitAfterMs, -1);
  WaitForQuit(1500);
  EXPECT_NEAR(m_quitAfterMs, 3000, 200) << "the tick after the one that showed 0";
}

TEST_F(MainWindowTest, CountdownOfZeroQuitsAtOnceWithoutCountdownText) {
  WriteUsableConfig(0, 10);
  CUploaderDlg& dialog = Start();
  m_clock.restart();
  dialog.StartAutoClose("done", 0);
  WaitForQuit(1000);
  EXPECT_GE(m_quitAfterMs, 0);
  EXPECT_LT(m_quitAfterMs, 200);
  EXPECT_EQ(Status(), "就绪。");
}

TEST_F(MainWindowTest, OpeningTheConfigurationStopsTheCountdown) {
  WriteUsableConfig(2, 10);
  CUploaderDlg& dialog = Start();
  dialog.StartAutoClose("done", 1);
  Click(IDCANCEL);
  EXPECT_TRUE(InConfigMode());
  EXPECT_FALSE(dialog.HasTimer(CUploaderDlg::kCountdownTimer));
  QTest::qWait(2300);
  EXPECT_EQ(m_quitAfterMs, -1);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
