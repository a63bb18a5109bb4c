// Whether the fixed texts of a window fit their statics at the dialog font: a static that
// shows only the start of its text is a fault a person sees at once.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <climits>
#include <string>

// The text of `label` when it does not fit the label, wrapped as the label wraps it; empty
// when it fits.
inline std::string CutOffText(const QLabel* label) {
  const int flags =
      static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), INT_MAX / 2),
                                                         flags, label->text());
  const bool fits = needed.width() <= label->width() && needed.height() <= label->height();
  return fits ? std::string() : label->text().toStdString();
}

// Expects every non-empty static of `window` to show its whole text.
inline void ExpectNoTextCutOff(const QWidget& window) {
  int checked = 0;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    ++checked;
    EXPECT_EQ(CutOffText(label), "") << label->width() << "x" << label->height() << " px";
  }
  EXPECT_GT(checked, 0) << "a window without texts";
}
