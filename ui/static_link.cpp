// The link's colours, hover tracking and click, attached to an existing label by an event
// filter, so the dialog built from its template keeps its own control.
#include "ui/static_link.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "platform/codepage/codepage.h"
#include "platform/dialog/dialog.h"
#include "res/strings.h"

void LinkTarget::Open(platform::OpenResult done) const {
  if (m_strTarget.empty()) {
    if (done) done(false);
    return;
  }
  platform::OpenWithDefaultHandler(m_strTarget, std::move(done));
}

CStaticLink::CStaticLink(std::string target) : m_link(std::move(target)) {}

bool CStaticLink::SubclassDlgItem(int id, platform::CDialog* dialog) {
  auto* label = qobject_cast<QLabel*>(dialog->GetDlgItem(id));
  if (label == nullptr) return false;
  m_dialog = dialog;
  m_label = label;
  m_id = id;
  m_label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  m_label->setCursor(Qt::PointingHandCursor);
  m_label->installEventFilter(this);
  SetColor(m_color);
  return true;
}

bool CStaticLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_label) return false;
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
      OnPointerOver();
      return false;
    case QEvent::Leave:
      OnPointerAway();
      return false;
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OnClick();
      return true;  // the click is the link's alone
    default:
      return false;
  }
}

// The pointer is checked every kHoverCheckMs: a window manager may swallow the leave event
// when the pointer jumps to another window.
void CStaticLink::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_hoverTimer.timerId()) return QObject::timerEvent(event);
  if (!m_label->rect().contains(m_label->mapFromGlobal(QCursor::pos()))) OnPointerAway();
}

void CStaticLink::OnPointerOver() {
  if (m_bHover) return;
  m_bHover = true;
  SetColor(kHoverColor);
  m_hoverTimer.start(kHoverCheckMs, this);
}

// Back to blue, also after a visit.
void CStaticLink::OnPointerAway() {
  if (!m_bHover) return;
  m_bHover = false;
  m_hoverTimer.stop();
  SetColor(kUnvisitedColor);
}

// Without a target of its own, the link opens the string of its id, else its own text.
void CStaticLink::OnClick() {
  if (m_link.m_strTarget.empty()) {
    const char* text = LoadResourceString(m_id);
    m_link.m_strTarget =
        text != nullptr ? platform::Utf8ToActive(text) : m_dialog->GetDlgItemText(m_id);
  }
  if (m_link.m_strTarget.empty()) return;
  m_link.Open([self = QPointer<CStaticLink>(this)](bool opened) {
    if (self.isNull()) return;
    if (opened) {
      self->SetColor(kVisitedColor);
    } else {
      QApplication::beep();
    }
  });
}

void CStaticLink::SetColor(const QColor& color) {
  m_color = color;
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText, color);
  m_label->setPalette(palette);
}
