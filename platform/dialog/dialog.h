// Dialogs built from templates, in the shape of the dialog framework the program is written
// against: controls addressed by numeric id, notifications of one control routed to one
// handler member by a per-dialog table, data exchange between members and controls, timers
// by id and the OK/Cancel commands. A thin layer on Qt Widgets.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/busy_input_filter.h"
#include "platform/dialog/dialog_font.h"
#include "platform/dialog/dialog_template.h"

class QButtonGroup;
class QMenu;

namespace platform {

class CDataExchange;

// An icon made of XPM images of several sizes (the window manager picks the size it shows).
QIcon IconFromXpm(std::initializer_list<const char* const*> images);

// The notifications a handler can be routed for.
enum class Notify {
  kClicked,    // a button or radio button was clicked (also the OK and Cancel commands)
  kChange,     // the user changed an edit's text
  kSetFocus,   // an edit got the keyboard focus from within the dialog
  kKillFocus,  // an edit lost the keyboard focus to another control of the dialog
};

// One row of a dialog's message map: control `id`'s notification `code` runs `handler`.
template <class Dialog>
struct MessageMapEntry {
  int id;
  Notify code;
  void (Dialog::*handler)();
};

// Runs the handler of the first row of `map` matching (id, code); false when none matches.
template <class Dialog, std::size_t N>
bool DispatchMessageMap(Dialog& dialog, const MessageMapEntry<Dialog> (&map)[N], int id,
                        Notify code) {
  for (const MessageMapEntry<Dialog>& entry : map) {
    if (entry.id == id && entry.code == code) {
      (dialog.*entry.handler)();
      return true;
    }
  }
  return false;
}

// The window menu's stand-in: items the dialog appends are offered in its context menu,
// as window managers here do not let a program extend their own window menu.
class CSystemMenu {
 public:
  void AppendSeparator();
  void AppendItem(int commandId, const std::string& text);  // text in the active code page
  struct Item {
    int commandId;  // 0 for a separator
    std::string text;
  };
  const std::vector<Item>& Items() const { return m_items; }
  bool IsEmpty() const { return m_items.empty(); }

 private:
  std::vector<Item> m_items;
};

class CDialog : public QDialog {
 public:
  explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  // Builds the controls, runs OnInitDialog, shows the window and runs it modally.
  // Returns the code given to EndDialog, or -1 when the modal loop was ended by a quit.
  int DoModal();
  // Builds the controls, runs OnInitDialog and shows the window without a modal loop.
  void Create();
  void EndDialog(int result);

  // Control access by id; null / empty / no effect for an unknown id.
  QWidget* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const std::string& text);  // active code page
  std::string GetDlgItemText(int id) const;
  void ShowDlgItem(int id, bool show);
  void EnableDlgItem(int id, bool enable);

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  // The first icon given to a dialog becomes every window's that has none of its own.
  void SetIcon(const QIcon& icon);

  // The client area on the screen (the frame belongs to the window manager), a control's
  // rectangle on the screen, and a new client size that keeps the window where it is.
  QRect GetWindowRect() const;
  QRect GetDlgItemRect(int id) const;
  void SetWindowSize(int width, int height);

  // Copies members to controls (false) or controls to members with validation (true).
  // False when a value failed validation; the members after it keep their values.
  bool UpdateData(bool saveAndValidate = true);

  // Timers by id; setting an existing id restarts it with the new interval.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool HasTimer(int id) const { return m_timers.count(id) != 0; }

  CSystemMenu* GetSystemMenu() { return &m_systemMenu; }
  // The radio group holding button `id`, or null.
  QButtonGroup* RadioGroupOf(int id) const;

  // While busy (an upload runs inside a handler) no notification or menu of the user's
  // reaches the dialog, and no key or click but those that ask the step to stop: Esc, the
  // close box (the Cancel command) and a click of the IDOK button call OnBusyCancel. The
  // window keeps painting, and takes those requests, through ServiceWindow.
  void SetBusy(bool busy);
  bool IsBusy() const { return m_busy; }
  // Paints and handles pending events, the user's input only while busy, then returns.
  void ServiceWindow();
  // Waits `milliseconds` while servicing the window the same way.
  void WaitServicingWindow(int milliseconds);

  // Raises control `id`'s notification as the framework would; the Cancel command (Esc, the
  // close box) is Notify::kClicked of IDCANCEL.
  void SendNotify(int id, Notify code);

 protected:
  // Copies the members into the controls; derived dialogs call it first.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  virtual void OnOK();      // reads the members back; ends the dialog when they are valid
  virtual void OnCancel();  // ends the dialog
  virtual void OnTimer(int /*id*/) {}
  // The user asked the busy step to stop; see SetBusy.
  virtual void OnBusyCancel() {}
  virtual void OnSysCommand(int /*commandId*/) {}
  // A derived dialog's message map; true when it handled the notification.
  virtual bool OnNotify(int /*id*/, Notify /*code*/) { return false; }

  void timerEvent(QTimerEvent* event) override;
  void reject() override;
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The window-menu stand-in at `globalPos`: the right-click menu of the dialog, also opened
  // by Alt+Space and F1; nothing while the dialog is busy or the menu is empty.
  void ShowSystemMenu(const QPoint& globalPos);

 private:
  friend class CDataExchange;

// An icon made of XPM images of several sizes (the window manager picks the size it shows).
QIcon IconFromXpm(std::initializer_list<const char* const*> images);
  void BuildControls();
  QWidget* CreateControl(const ControlTemplate& control);
  void ConnectNotifications(int id, QWidget* widget);
  int IdOf(const QObject* widget) const;

  const DialogTemplate& m_template;
  DialogBaseUnits m_baseUnits{};
  bool m_built = false;
  int m_exchangeDepth = 0;
  bool m_busy = false;  // notifications are not dispatched while values are exchanged
  std::unique_ptr<BusyInputFilter> m_busyInput;  // while busy
  int m_focusedId = kNoControlId;  // the edit that was last told it has the focus
  std::map<int, QWidget*> m_controls;
  std::vector<QButtonGroup*> m_radioGroups;
  std::map<int, int> m_timers;  // id -> Qt timer id
  CSystemMenu m_systemMenu;
};

}  // namespace platform
