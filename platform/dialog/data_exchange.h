// Dialog data exchange: members copied to their controls and read back with validation, in
// the order a dialog's DoDataExchange lists them. A value that fails validation shows the
// framework's message, puts the focus into its control and stops the exchange, so that
// the members after it keep their values.
#pragma once

#include <string>

class QLineEdit;
class QProgressBar;

namespace platform {

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  const bool m_bSaveAndValidate;
  CDialog* const m_pDlgWnd;

  bool Failed() const { return m_failed; }
  // Shows `message`, focuses control `id`, selects its text and stops the exchange.
  void Fail(int id, const std::string& message);

 private:
  bool m_failed = false;
};

// An edit control held as a member, so that it can be enabled and disabled.
class CEdit {
 public:
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  QLineEdit* widget() const { return m_widget; }

 private:
  friend void DDX_Control(CDataExchange*, int, CEdit&);
  QLineEdit* m_widget = nullptr;
};

// A progress bar held as a member. An empty range (upper not above lower) shows an empty bar.
class CProgressCtrl {
 public:
  void SetRange32(int lower, int upper);
  void SetPos(int position);
  int GetPos() const;
  QProgressBar* widget() const { return m_widget; }

 private:
  friend void DDX_Control(CDataExchange*, int, CProgressCtrl&);
  QProgressBar* m_widget = nullptr;
  bool m_emptyRange = false;  // shown as an empty bar
  int m_lower = 0;
};

void DDX_Control(CDataExchange* pDX, int id, CEdit& control);
void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control);
// Text in the active code page.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// A decimal number of 0 to 2147483647 (it lands in signed 32-bit settings); anything else,
// an empty field included, fails with "“请填入一个正整数。”".
void DDX_Text(CDataExchange* pDX, int id, unsigned& value);
// The index of the checked radio button in the group starting at `firstId`, -1 for none.
void DDX_Radio(CDataExchange* pDX, int firstId, int& value);

// Parses a field for DDX_Text's unsigned case: blanks around the digits are allowed.
bool ParseUnsignedField(const std::string& text, unsigned* value);

}  // namespace platform
