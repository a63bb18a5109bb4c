// Building a dialog's controls from its template, routing their notifications, the OK and
// Cancel commands, timers and the window-menu stand-in.
#include "platform/dialog/dialog.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimerEvent>
#include <algorithm>

#include "platform/dialog/data_exchange.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/qt_text.h"

namespace platform {
namespace {

// A label keeps the exact bytes passed to SetDlgItemText under this property, so GetDlgItemText
// returns them with their CR LF. Without it, only the LF display text would come back.
constexpr char kRawTextProperty[] = "quillarkRawText";

// The program's texts break lines with CR LF as often as with LF; Qt's plain text uses LF.
QString ToEditText(const std::string& text) {
  QString result = ToQString(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

Qt::WindowFlags WindowFlagsOf(unsigned style) {
  // CustomizeWindowHint drops the default decorations, so only the hints added here appear. A
  // close button comes only with kSystemMenu, and no style adds a maximize button.
  Qt::WindowFlags flags = (style & kToolWindow) ? Qt::Tool : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

QWidget* CreateButton(const ControlTemplate& control, QWidget* parent) {
  const QString caption = FromUtf8Literal(control.caption);
  // Group boxes are tested first, then radios; every other button style becomes a push button, and
  // kDefPushButton makes it the one Enter presses.
  if (control.style & kGroupBox) return new QGroupBox(caption, parent);
  if (control.style & kAutoRadio) return new QRadioButton(caption, parent);
  auto* button = new QPushButton(caption, parent);
  button->setDefault(control.style & kDefPushButton);
  // Flat buttons keep their frame: a frameless caption would not read as a button here.
  button->setFlat(false);
  return button;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
  // Multi-line edits ignore kBorder, kRightAlign and kPassword; only single-line edits use them.
  if (control.style & kMultiLine) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(control.style & kReadOnly);
    edit->setVerticalScrollBarPolicy((control.style & kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
    return edit;
  }
  auto* edit = new QLineEdit(parent);
  edit->setFrame(control.style & kBorder);
  edit->setReadOnly(control.style & kReadOnly);
  if (control.style & kRightAlign) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (control.style & kPassword) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent) {
  if (control.style & kEtchedFrame) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
  }
  // Plain text always: a file name in a status text is never taken for markup.
  auto* label = new QLabel(FromUtf8Literal(control.caption), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QWidget* CreateProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // The 0..100 range holds until a CProgressCtrl bound to the bar calls SetRange32.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* CreateIcon(const QWidget* dialog, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The pixmap is taken once, when the control is built, so an icon set later does not reach this
  // label.
  label->setPixmap(dialog->windowIcon().pixmap(32, 32));
  return label;
}

// Frames and group boxes are drawn behind the controls they surround and never take clicks.
bool IsBackdrop(const ControlTemplate& control) {
  return (control.controlClass == ControlClass::kButton && (control.style & kGroupBox)) ||
         (control.controlClass == ControlClass::kStatic && (control.style & kEtchedFrame));
}

}  // namespace

QIcon IconFromXpm(std::initializer_list<const char* const*> images) {
  QIcon icon;
  // Each image is added at its own size, and Qt picks the closest one for each place the icon is
  // drawn.
  for (const char* const* image : images) icon.addPixmap(QPixmap(image));
  return icon;
}

void CSystemMenu::AppendSeparator() {
  // Command id 0 marks a separator in ShowSystemMenu, so 0 cannot serve as a command.
  m_items.push_back({0, {}});
}

void CSystemMenu::AppendItem(int commandId, const std::string& text) {
  m_items.push_back({commandId, text});
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate) {
  setWindowFlags(WindowFlagsOf(dialogTemplate.style));
  setWindowTitle(FromUtf8Literal(dialogTemplate.caption));
  setFont(DialogFont(dialogTemplate.fontFace, dialogTemplate.pointSize));
  // The base units come from the font just set and map every dialog-unit rectangle to pixels, so
  // the font must be set first.
  m_baseUnits = BaseUnitsOf(font());
  // The window menu from the keyboard: Alt+Space as on the system the program comes from,
  // and F1, the help key, where the window manager keeps Alt+Space for its own menu.
  for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::Key_F1)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this,
            [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  }
}

CDialog::~CDialog() = default;

void CDialog::BuildControls() {
  // The flag keeps a second Create or DoModal from building every control twice.
  if (m_built) return;
  m_built = true;
  const QRect client = MapDialogRect(m_baseUnits, 0, 0, m_template.cx, m_template.cy);
  setFixedSize(client.size());
  QButtonGroup* group = nullptr;
  for (const ControlTemplate& control : m_template.controls) {
    QWidget* widget = CreateControl(control);
    widget->setGeometry(
        MapDialogRect(m_baseUnits, control.x, control.y, control.cx, control.cy));
    if (IsBackdrop(control)) {
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      // Lowered, a backdrop sits under the controls that are created after it.
      widget->lower();
    }
    // A kGroup control starts a new radio group, and radios without it join the current one.
    // Radios A (kGroup), B, C and then D (kGroup) give the groups {A, B, C} and {D}.
    if (control.style & kGroup) group = nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      if (group == nullptr) m_radioGroups.push_back(group = new QButtonGroup(this));
      group->addButton(radio, control.id);
    }
    // Controls without an id are built, but GetDlgItem cannot reach them and they raise no
    // notifications.
    if (control.id != kNoControlId) {
      m_controls[control.id] = widget;
      ConnectNotifications(control.id, widget);
    }
  }
}

QWidget* CDialog::CreateControl(const ControlTemplate& control) {
  switch (control.controlClass) {
    case ControlClass::kButton: return CreateButton(control, this);
    case ControlClass::kEdit: return CreateEdit(control, this);
    case ControlClass::kStatic: return CreateStatic(control, this);
    case ControlClass::kProgress: return CreateProgress(this);
    case ControlClass::kIcon: return CreateIcon(this, this);
  }
  // Any control class not listed gets a blank widget.
  return new QWidget(this);
}

void CDialog::ConnectNotifications(int id, QWidget* widget) {
  // Radios and push buttons report clicks. Single-line edits report text changes, and focus
  // through this dialog's eventFilter. Group boxes and multi-line edits report nothing.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { SendNotify(id, Notify::kClicked); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] { SendNotify(id, Notify::kChange); });
    edit->installEventFilter(this);
  }
}

void CDialog::SendNotify(int id, Notify code) {
  // While busy, a click on OK or Cancel reaches OnBusyCancel, then is dropped like every other
  // notification.
  if (m_busy && code == Notify::kClicked && (id == IDOK || id == IDCANCEL)) OnBusyCancel();
  // The exchange depth keeps text set by SetDlgItemText or UpdateData from coming back as kChange
  // notifications.
  if (m_exchangeDepth > 0 || m_busy) return;
  // When OnNotify returns true it has handled the notification; otherwise only clicks on IDOK and
  // IDCANCEL get the default handling.
  if (OnNotify(id, code) || code != Notify::kClicked) return;
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
  const bool focusIn = event->type() == QEvent::FocusIn;
  if (!focusIn && event->type() != QEvent::FocusOut) return QDialog::eventFilter(watched, event);
  const int id = IdOf(watched);
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  // m_focusedId keeps focus coming back to the same control from raising kSetFocus twice. A move
  // from edit 1001 to edit 1002 by Tab raises kKillFocus for 1001 and then kSetFocus for 1002.
  if (focusIn && id != m_focusedId) {
    m_focusedId = id;
    SendNotify(id, Notify::kSetFocus);
  } else if (!focusIn && reason != Qt::ActiveWindowFocusReason &&
             reason != Qt::PopupFocusReason) {
    // Focus that leaves with the whole window (another window, a menu or a message box
    // over this one) comes back to the same control: that is no move between controls.
    m_focusedId = kNoControlId;
    SendNotify(id, Notify::kKillFocus);
  }
  return QDialog::eventFilter(watched, event);
}

int CDialog::IdOf(const QObject* widget) const {
  // This is a linear search over the controls; widgets that are not controls give kNoControlId.
  for (const auto& [id, control] : m_controls) {
    if (control == widget) return id;
  }
  return kNoControlId;
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

int CDialog::DoModal() {
  // Create shows the dialog and returns; exec then blocks until EndDialog and returns its result.
  Create();
  return exec();
}

void CDialog::Create() {
  // The controls must exist before OnInitDialog's UpdateData looks them up.
  BuildControls();
  OnInitDialog();
  show();
}

void CDialog::EndDialog(int result) {
  QDialog::done(result);
}

QWidget* CDialog::GetDlgItem(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second;
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
  QWidget* widget = GetDlgItem(id);
  // The depth is raised so that setText's textChanged is not reported as kChange. An unknown id
  // matches no cast and changes nothing.
  ++m_exchangeDepth;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(ToQString(text));
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->setPlainText(ToEditText(text));
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Shown with LF line breaks; read back exactly as set.
    label->setText(ToEditText(text));
    label->setProperty(kRawTextProperty, QByteArray::fromStdString(text));
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(ToQString(text));
  if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(ToQString(text));
  --m_exchangeDepth;
}

std::string CDialog::GetDlgItemText(int id) const {
  QWidget* widget = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return FromQString(edit->text());
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    // Multi-line text is returned with CR LF breaks, the reverse of ToEditText.
    return FromQString(edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    const QVariant raw = label->property(kRawTextProperty);
    // A label whose text never went through SetDlgItemText gives its shown text instead.
    return raw.isValid() ? raw.toByteArray().toStdString() : FromQString(label->text());
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return FromQString(button->text());
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return FromQString(box->title());
  return {};
}

void CDialog::ShowDlgItem(int id, bool show) {
  if (QWidget* widget = GetDlgItem(id)) widget->setVisible(show);
}

void CDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* widget = GetDlgItem(id)) widget->setEnabled(enable);
}

void CDialog::SetWindowText(const std::string& text) {
  setWindowTitle(ToQString(text));
}

std::string CDialog::GetWindowText() const {
  return FromQString(windowTitle());
}

// The first icon a dialog is given is the program's: every other window (dialogs, message
// boxes, icon controls) shows it too, as a program's windows share its icon.
void CDialog::SetIcon(const QIcon& icon) {
  setWindowIcon(icon);
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(icon);
}

QRect CDialog::GetWindowRect() const {
  // The rectangle covers the client area only, without the window frame, in screen coordinates.
  return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QRect CDialog::GetDlgItemRect(int id) const {
  const QWidget* widget = GetDlgItem(id);
  if (widget == nullptr) return {};
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void CDialog::SetWindowSize(int width, int height) {
  setFixedSize(width, height);
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  // Notifications stay quiet during the whole exchange; the result is false once any DDX call has
  // failed.
  ++m_exchangeDepth;
  DoDataExchange(&exchange);
  --m_exchangeDepth;
  return !exchange.Failed();
}

void CDialog::SetTimer(int id, int milliseconds) {
  // Setting an id that already runs replaces its timer, so each id has at most one.
  KillTimer(id);
  m_timers[id] = startTimer(milliseconds, Qt::PreciseTimer);
}

void CDialog::KillTimer(int id) {
  const auto found = m_timers.find(id);
  if (found == m_timers.end()) return;
  killTimer(found->second);
  m_timers.erase(found);
}

void CDialog::timerEvent(QTimerEvent* event) {
  // The Qt timer id is mapped back to the dialog's id; timers not started through SetTimer go to
  // QDialog.
  for (const auto& [id, qtId] : m_timers) {
    if (qtId == event->timerId()) {
      OnTimer(id);
      return;
    }
  }
  QDialog::timerEvent(event);
}

void CDialog::OnOK() {
  // When validation fails, the dialog stays open and focus is in the failing field.
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

// Esc and the close box raise the Cancel command; what it does is the dialog's business.
void CDialog::reject() {
  // Routed through SendNotify, Esc and the close box call OnBusyCancel while busy, and the dialog
  // stays open.
  SendNotify(IDCANCEL, Notify::kClicked);
}

void CDialog::accept() {
  SendNotify(IDOK, Notify::kClicked);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  // A right click opens the window menu unless the menu is empty or the dialog is busy.
  if (m_systemMenu.IsEmpty() || m_busy) return QDialog::contextMenuEvent(event);
  ShowSystemMenu(event->globalPos());
}

void CDialog::ShowSystemMenu(const QPoint& globalPos) {
  if (m_systemMenu.IsEmpty() || m_busy) return;
  QMenu menu(this);
  for (const CSystemMenu::Item& item : m_systemMenu.Items()) {
    if (item.commandId == 0) {
      menu.addSeparator();
    } else {
      const int commandId = item.commandId;
      menu.addAction(ToQString(item.text), this, [this, commandId] { OnSysCommand(commandId); });
    }
  }
  // menu.exec blocks until an item is chosen or the menu is dismissed; a choice reaches
  // OnSysCommand.
  menu.exec(globalPos);
}

QButtonGroup* CDialog::RadioGroupOf(int id) const {
  for (QButtonGroup* group : m_radioGroups) {
    // Any button id of a group finds that group, not only its first.
    if (group->button(id) != nullptr) return group;
  }
  return nullptr;
}

}  // namespace platform

namespace platform {

void CDialog::SetBusy(bool busy) {
  m_busy = busy;
  // The OK button serves as the stop button. The reset deletes the previous filter, which removes
  // it from the application, so SetBusy(false) leaves no filter.
  m_busyInput.reset(busy ? new BusyInputFilter(this, GetDlgItem(IDOK)) : nullptr);
}

void CDialog::ServiceWindow() {
  // When the dialog is not busy, user input is not processed here at all. When it is busy, input
  // is processed and BusyInputFilter decides what passes.
  QCoreApplication::processEvents(m_busy ? QEventLoop::AllEvents
                                         : QEventLoop::ExcludeUserInputEvents);
}

void CDialog::WaitServicingWindow(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  // The wait runs in slices of at most 50 ms and wakes early for events. A 120 ms wait takes about
  // 50, 50 and 20; zero or less returns at once.
  for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
    const QEventLoop::ProcessEventsFlags input =
        m_busy ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(input | QEventLoop::WaitForMoreEvents,
                                    static_cast<int>(std::min<qint64>(left, 50)));
  }
}

}  // namespace platform
