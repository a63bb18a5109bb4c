// Message boxes on QMessageBox, with the button texts of the program's language.
#include "platform/dialog/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dialog/qt_text.h"
#include "platform/dialog/win_app.h"

namespace platform {
namespace {

MessageBoxResponder& Responder() {
  static MessageBoxResponder responder;
  return responder;
}

struct ButtonSpec {
  int answer;
  const char* text;  // UTF-8
  QMessageBox::ButtonRole role;
};

constexpr ButtonSpec kOk{IDOK, "确定", QMessageBox::AcceptRole};
constexpr ButtonSpec kCancel{IDCANCEL, "取消", QMessageBox::RejectRole};
constexpr ButtonSpec kYes{IDYES, "是(&Y)", QMessageBox::YesRole};
constexpr ButtonSpec kNo{IDNO, "否(&N)", QMessageBox::NoRole};

std::vector<ButtonSpec> ButtonsOf(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    default: return {kOk};
  }
}

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box closed without a button (Esc, the close box): Cancel where the box has
// it, OK where OK is all it has. A Yes/No box has none: either answer may be the one that
// cannot be undone, so there Esc and closing do nothing.
std::optional<int> EscapeAnswer(const std::vector<ButtonSpec>& buttons) {
  for (const ButtonSpec& button : buttons) {
    if (button.answer == IDCANCEL) return IDCANCEL;
  }
  if (buttons.size() == 1) return buttons.front().answer;
  return std::nullopt;
}

// Keeps a box open against Esc and close requests.
class KeepOpen : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int AfxMessageBox(const std::string& text, unsigned type) {
  if (Responder()) return Responder()(text, type);
  QMessageBox box(IconOf(type), ToQString(AfxGetAppName()), ToQString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  const std::vector<ButtonSpec> buttons = ButtonsOf(type);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const ButtonSpec& spec : buttons) {
    QPushButton* button = box.addButton(QString::fromUtf8(spec.text), spec.role);
    answers.emplace_back(button, spec.answer);
  }
  const std::size_t defaultButton = (type & MB_DEFBUTTON2) != 0 && answers.size() > 1 ? 1 : 0;
  box.setDefaultButton(static_cast<QPushButton*>(answers[defaultButton].first));
  const std::optional<int> escapeAnswer = EscapeAnswer(buttons);
  KeepOpen keepOpen;
  if (!escapeAnswer) {
    box.installEventFilter(&keepOpen);
    box.setWindowFlag(Qt::WindowCloseButtonHint, false);
  }
  box.exec();
  for (const auto& [button, answer] : answers) {
    if (box.clickedButton() == button) return answer;
  }
  // Without a button only when the box was torn down from outside: its default answer.
  return escapeAnswer.value_or(answers.front().second);
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
  Responder() = std::move(responder);
}

}  // namespace platform
