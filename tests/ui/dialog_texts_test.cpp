// The fixed texts of the auxiliary windows fit their controls at the dialog font: no static
// shows only the start of its text (the about window's links once read "http://" and
// "quillark@exampl").
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <climits>

#include "ui/about_dlg.h"
#include "ui/error_list_dlg.h"

namespace {

// What of the label's text does not fit it, wrapped as the label wraps it; empty when all fits.
QString CutOff(const QLabel* label) {
  const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed =
      label->fontMetrics().boundingRect(QRect(0, 0, label->width(), INT_MAX / 2), flags, label->text());
  const bool fits = needed.width() <= label->width() && needed.height() <= label->height();
  return fits ? QString() : label->text();
}

void ExpectNoTextCutOff(platform::CDialog& dialog) {
  dialog.Create();
  int checked = 0;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    ++checked;
    EXPECT_EQ(CutOff(label).toStdString(), "") << label->width() << "x" << label->height() << " px";
  }
  EXPECT_GT(checked, 0);
}

TEST(DialogTexts, AboutWindowShowsEveryTextWhole) {
  CAboutDlg about;
  ExpectNoTextCutOff(about);
}

}  // namespace
