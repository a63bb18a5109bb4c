// The user's input to a window that is busy with a long step: dropped, except what can ask
// the step to stop (Esc, and the clicks of one stop button). The close box is no input and
// passes. Installed on the application for as long as the window is busy.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

class BusyInputFilter final : public QObject {
 public:
  // `window` and its children are guarded; `stopButton` (may be null) keeps its clicks.
  BusyInputFilter(QWidget* window, QWidget* stopButton);
  ~BusyInputFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_window;
  QPointer<QWidget> m_stopButton;
};

}  // namespace platform
