// Keeps the window painting while a transfer blocks the handler that runs it: at most one
// round of paint and timer events every kIntervalMs, however often the transfer reports.
#pragma once

#include <QElapsedTimer>

#include "platform/dialog.h"

class WindowService {
 public:
  static constexpr int kIntervalMs = 40;

  explicit WindowService(platform::CDialog& dialog) : m_dialog(dialog) { m_clock.start(); }

  void Tick() {
    if (m_clock.elapsed() < kIntervalMs) return;
    m_dialog.ServiceWindow();
    m_clock.restart();
  }

 private:
  platform::CDialog& m_dialog;
  QElapsedTimer m_clock;
};
