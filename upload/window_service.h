// Keeps the window painting while a transfer blocks the handler that runs it: at most one
// round of paint and timer events every kIntervalMs, however often the transfers report. The
// interval is shared by every WindowService, so that a folder of many small files, each
// reporting its own texts, costs no more rounds than one big file.
#pragma once

#include <QElapsedTimer>

#include "platform/dialog/dialog.h"

class WindowService {
 public:
  static constexpr int kIntervalMs = 40;

  explicit WindowService(platform::CDialog& dialog) : m_dialog(dialog) {}

  void Tick() {
    QElapsedTimer& lastRound = LastRound();
    if (lastRound.isValid() && lastRound.elapsed() < kIntervalMs) return;
    m_dialog.ServiceWindow();
    lastRound.start();
  }

 private:
  // One window uploads at a time; a new upload may start with a round at once.
  static QElapsedTimer& LastRound() {
    static QElapsedTimer clock;
    return clock;
  }

  platform::CDialog& m_dialog;
};
