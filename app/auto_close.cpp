// The auto-close countdown after a successful upload: one status text per second, then the
// program ends.
#include <string>

#include "app/uploader_dlg.h"
#include "platform/codepage/text_template.h"
#include "platform/dialog/win_app.h"
#include "res/resource.h"
#include "res/texts.h"

std::string g_strFinalMessage;
int g_nCountdown = 0;

namespace {

// The result text over the seconds left.
std::string CountdownText(const std::string& finalMessage, int secondsLeft) {
  return platform::FormatText(kCountdownFormat, {finalMessage, std::to_string(secondsLeft)});
}

}  // namespace

// Reached after a successful upload only: from here the program ends with status 0, also
// when the user closes it during the countdown.
void CUploaderDlg::StartAutoClose(const std::string& text, int delaySeconds) {
  platform::SetExitCode(0);
  if (delaySeconds == 0) platform::PostQuitMessage(0);
  g_nCountdown = delaySeconds;
  g_strFinalMessage = text;
  SetTimer(kCountdownTimer, 1000);
}

void CUploaderDlg::CountDownOneStep() {
  if (g_nCountdown >= 1) {
    --g_nCountdown;
  } else {
    KillTimer(kCountdownTimer);
    platform::PostQuitMessage(0);
  }
  SetDlgItemText(IDC_STATUS, CountdownText(g_strFinalMessage, g_nCountdown));
}
