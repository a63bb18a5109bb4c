// The fixed texts of the about window fit their statics at the dialog font (its links once
// read "http://" and "quillark@exampl").
#include <gtest/gtest.h>

#include "tests/support/text_fit.h"
#include "ui/about_dlg.h"

namespace {

TEST(DialogTexts, AboutWindowShowsEveryTextWhole) {
  CAboutDlg about;
  about.Create();
  ExpectNoTextCutOff(about);
}

}  // namespace
