// The exchange functions, the validation failure and the control members.
#include "platform/dialog/data_exchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QProgressBar>
#include <climits>

#include "platform/codepage/codepage.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/message_box.h"

namespace platform {
namespace {

// This message is kept as UTF-8 and is converted to the active code page only when it is shown.
constexpr char kNotAPositiveInteger[] = "“请填入一个正整数。”";

// Only spaces and tabs are trimmed; any other character around the digits makes the parse fail.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

void CDataExchange::Fail(int id, const std::string& message) {
  // The flag is set before the message box runs, so every later DDX call of the same exchange
  // returns at once.
  m_failed = true;
  AfxMessageBox(message, MB_ICONWARNING);
  // Focus and selection apply only when the control is a single-line edit.
  if (auto* edit = qobject_cast<QLineEdit*>(m_pDlgWnd->GetDlgItem(id))) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  }
}

void CEdit::EnableWindow(bool enable) {
  if (m_widget != nullptr) m_widget->setEnabled(enable);
}

bool CEdit::IsWindowEnabled() const {
  return m_widget != nullptr && m_widget->isEnabled();
}

// A bar of no range would show its busy animation (a folder of no files, or under 1 KB,
// looked at work through its countdown): an empty range is an empty bar of range 0..1 that
// no position fills, whose position reads as the range's lower end.
void CProgressCtrl::SetRange32(int lower, int upper) {
  if (m_widget == nullptr) return;
  // For example, SetRange32(5, 5) shows a 0..1 bar at 0; GetPos then returns 5, and SetPos has no
  // effect until a non-empty range is set.
  m_emptyRange = upper <= lower;
  m_lower = lower;
  m_widget->setRange(m_emptyRange ? 0 : lower, m_emptyRange ? 1 : upper);
  if (m_emptyRange) m_widget->setValue(0);
}

void CProgressCtrl::SetPos(int position) {
  if (m_widget != nullptr && !m_emptyRange) m_widget->setValue(position);
}

int CProgressCtrl::GetPos() const {
  if (m_widget == nullptr) return 0;
  return m_emptyRange ? m_lower : m_widget->value();
}

void DDX_Control(CDataExchange* pDX, int id, CEdit& control) {
  // The control is bound only once, so repeated exchanges keep it. When the control is not of the
  // expected kind it stays null, and every member does nothing.
  if (control.m_widget == nullptr) {
    control.m_widget = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItem(id));
  }
}

void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control) {
  if (control.m_widget == nullptr) {
    control.m_widget = qobject_cast<QProgressBar*>(pDX->m_pDlgWnd->GetDlgItem(id));
  }
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  if (pDX->Failed()) return;
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->GetDlgItemText(id);
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

bool ParseUnsignedField(const std::string& text, unsigned* value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return false;
  unsigned long long number = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
    // The check runs after each digit, so the sum can never overflow. "007" gives 7, while
    // "2147483648" fails at its last digit, as do "-1" and "+5".
    if (number > INT_MAX) return false;
  }
  *value = static_cast<unsigned>(number);
  return true;
}

void DDX_Text(CDataExchange* pDX, int id, unsigned& value) {
  if (pDX->Failed()) return;
  if (!pDX->m_bSaveAndValidate) {
    pDX->m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
    return;
  }
  unsigned parsed = 0;
  if (ParseUnsignedField(pDX->m_pDlgWnd->GetDlgItemText(id), &parsed)) {
    value = parsed;
  } else {
    pDX->Fail(id, Utf8ToActive(kNotAPositiveInteger));
  }
}

void DDX_Radio(CDataExchange* pDX, int firstId, int& value) {
  if (pDX->Failed()) return;
  QButtonGroup* group = pDX->m_pDlgWnd->RadioGroupOf(firstId);
  if (group == nullptr) return;
  const QList<QAbstractButton*> buttons = group->buttons();
  if (pDX->m_bSaveAndValidate) {
    // The index follows the order in which BuildControls added the buttons; with no button
    // checked, indexOf(nullptr) gives -1.
    value = static_cast<int>(buttons.indexOf(group->checkedButton()));
    return;
  }
  // An exclusive group cannot be cleared; -1 leaves every button unchecked.
  group->setExclusive(false);
  // A value outside 0..size-1 leaves every button unchecked.
  for (qsizetype i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
  group->setExclusive(true);
}

}  // namespace platform
