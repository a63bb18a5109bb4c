// Message boxes on QMessageBox, with the button texts of the program's language.
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "platform/qt_text.h"
#include "platform/win_app.h"

namespace platform {
namespace {

// The responder lives in a function-local static, so AfxMessageBox and SetMessageBoxResponder
// share one instance, created on first use.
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

// Only the low four bits of `type` choose the buttons, and any other value, listed or not, gives a
// lone OK. The first entry becomes the default button, and ButtonsOf never returns an empty list.
std::vector<ButtonSpec> ButtonsOf(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    default: return {kOk};
  }
}

// Bits 0xF0 of `type` choose the icon. A value not listed here shows no icon.
QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box closed without a button: Cancel, else No, else OK.
int EscapeAnswer(const std::vector<ButtonSpec>& buttons) {
  // Cancel is looked for before No. A Yes/No box closed without a button therefore answers IDNO,
  // and an OK-only box answers IDOK.
  for (int answer : {IDCANCEL, IDNO}) {
    for (const ButtonSpec& button : buttons) {
      if (button.answer == answer) return answer;
    }
  }
  return IDOK;
}

}  // namespace

int AfxMessageBox(const std::string& text, unsigned type) {
  // While a responder is set, it alone answers and no box is shown.
  if (Responder()) return Responder()(text, type);
  QMessageBox box(IconOf(type), ToQString(AfxGetAppName()), ToQString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  // The text is shown literally and is never read as rich text.
  box.setTextFormat(Qt::PlainText);
  const std::vector<ButtonSpec> buttons = ButtonsOf(type);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const ButtonSpec& spec : buttons) {
    QPushButton* button = box.addButton(QString::fromUtf8(spec.text), spec.role);
    answers.emplace_back(button, spec.answer);
  }
  // `answers` is never empty, because ButtonsOf always returns at least one button. The cast only
  // undoes the widening to QAbstractButton*, since addButton made a QPushButton.
  box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
  box.exec();
  // A box closed by Escape or the title bar matches no button and falls through to EscapeAnswer.
  for (const auto& [button, answer] : answers) {
    if (box.clickedButton() == button) return answer;
  }
  return EscapeAnswer(buttons);
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
  Responder() = std::move(responder);
}

}  // namespace platform
