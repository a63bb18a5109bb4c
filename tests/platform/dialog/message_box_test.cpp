// Real message boxes answered by keys and close requests: Esc and closing the box answer
// Cancel where the box has it and OK where it has only OK, and do nothing on a Yes/No box,
// which has no answer for them (its No may remove the whole program).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/dialog/message_box.h"

namespace {

using platform::AfxMessageBox;

// Runs `act` on the box once it is shown, then ends it with the button `finally` (UTF-8
// text) if it is still open; returns the box's answer and whether it was still open.
struct Outcome {
  int answer;
  bool stayedOpen;
};
Outcome Answer(unsigned type, const std::function<void(QWidget*)>& act, const char* finally) {
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    act(box);
    QApplication::processEvents();
    stayedOpen = box->isVisible();
    if (!stayedOpen) return;
    for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons()) {
      if (button->text() == QString::fromUtf8(finally)) button->click();
    }
  });
  const int answer = AfxMessageBox("question", type);
  return {answer, stayedOpen};
}

// As a person presses it: to the widget that has the focus, the default button.
void PressEscape(QWidget* box) {
  QWidget* focus = box->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : box, Qt::Key_Escape);
}
void RequestClose(QWidget* box) {
  box->close();
}

TEST(AfxMessageBox, EscapeAndCloseAnswerOnlyWhereTheBoxHasAnAnswerForThem) {
  struct Case {
    const char* what;
    unsigned type;
    int answer;  // after Esc or a close request
    bool stays;  // the box stays until a button is chosen
  };
  const Case cases[] = {
      {"OK", platform::MB_OK, platform::IDOK, false},
      {"OK, Cancel", platform::MB_OKCANCEL, platform::IDCANCEL, false},
      {"Yes, No, Cancel", platform::MB_YESNOCANCEL, platform::IDCANCEL, false},
      {"Yes, No", platform::MB_YESNO | platform::MB_ICONQUESTION, platform::IDYES, true},
  };
  for (const Case& c : cases) {
    for (auto act : {PressEscape, RequestClose}) {
      SCOPED_TRACE(std::string(c.what) + (act == PressEscape ? ", Esc" : ", close"));
      // A box that stays is then answered with its first button (Yes).
      const Outcome outcome = Answer(c.type, act, "是(&Y)");
      EXPECT_EQ(outcome.stayedOpen, c.stays);
      EXPECT_EQ(outcome.answer, c.answer);
    }
  }
}

TEST(AfxMessageBox, ButtonsGiveTheirAnswers) {
  EXPECT_EQ(Answer(platform::MB_YESNO, [](QWidget*) {}, "否(&N)").answer, platform::IDNO);
  EXPECT_EQ(Answer(platform::MB_YESNOCANCEL, [](QWidget*) {}, "是(&Y)").answer, platform::IDYES);
  EXPECT_EQ(Answer(platform::MB_OKCANCEL, [](QWidget*) {}, "确定").answer, platform::IDOK);
}

}  // namespace
