// A static text of a dialog made into a link: blue while untouched, red under the pointer,
// purple once its target has been opened, with the pointing-hand pointer. A click hands the
// target to the desktop's default handler; a beep says when that failed.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QObject>
#include <string>

#include "platform/desktop/desktop_open.h"

namespace platform {
class CDialog;
}
class QLabel;

// What a click opens: an address in the active code page.
class LinkTarget {
 public:
  explicit LinkTarget(std::string target = {}) : m_strTarget(std::move(target)) {}
  virtual ~LinkTarget() = default;

  // Opens the target with the desktop's default handler; `done` learns whether that
  // worked. An empty target is not opened.
  virtual void Open(platform::OpenResult done) const;

  std::string m_strTarget;
};

class CStaticLink : public QObject {
 public:
  static inline const QColor kUnvisitedColor{0, 0, 255};
  static inline const QColor kVisitedColor{128, 0, 128};
  static inline const QColor kHoverColor{255, 0, 0};

  explicit CStaticLink(std::string target = {});

  // Takes over the static `id` of `dialog`; false when the dialog has no such text control.
  bool SubclassDlgItem(int id, platform::CDialog* dialog);

  QColor Color() const { return m_color; }
  bool IsHovered() const { return m_bHover; }

  LinkTarget m_link;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  static constexpr int kHoverCheckMs = 100;

  void OnPointerOver();
  void OnPointerAway();
  void OnClick();
  void SetColor(const QColor& color);

  platform::CDialog* m_dialog = nullptr;
  QLabel* m_label = nullptr;
  int m_id = 0;
  QColor m_color = kUnvisitedColor;
  bool m_bHover = false;
  QBasicTimer m_hoverTimer;
};
