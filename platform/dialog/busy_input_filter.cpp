// Input events are told apart by type; the target must lie within the guarded window, so
// other windows of the program are left alone.
#include "platform/dialog/busy_input_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace platform {
namespace {

// Key presses, key releases and ShortcutOverride all count as keys, so a guarded window gets none
// of them, Esc aside.
bool IsKey(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

// Input-method text is in this list too. Any event type outside both lists, such as the close
// request, paint or resize, returns at once from eventFilter and always passes.
bool IsPointer(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Both the press and the release of Esc pass, so the dialog's own Esc handling, which raises
// Cancel, still sees the key.
bool IsEscape(const QEvent* event) {
  return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

}  // namespace

BusyInputFilter::BusyInputFilter(QWidget* window, QWidget* stopButton)
    : m_window(window), m_stopButton(stopButton) {
  // On the application, the filter sees every object's events before the objects do; it is removed
  // again when it is destroyed.
  QCoreApplication::instance()->installEventFilter(this);
}

BusyInputFilter::~BusyInputFilter() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!IsKey(event) && !IsPointer(event)) return false;
  // When the guarded window is gone, its QPointer reads null and nothing is dropped.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || m_window == nullptr ||
      (widget != m_window && !m_window->isAncestorOf(widget))) {
    return false;
  }
  if (IsEscape(event)) return false;
  // Returning true drops the event. Only pointer events keep the stop button usable: a Space press
  // on a focused stop button is still dropped.
  return !(IsPointer(event) && m_stopButton != nullptr && widget == m_stopButton);
}

}  // namespace platform
