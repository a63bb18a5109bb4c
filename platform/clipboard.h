// The desktop clipboard as plain text, kept alive after the program's window is gone: a
// link put there must still paste when the program has ended.
#pragma once

#include <string>

namespace platform {

// Puts `text` (active code page) on the clipboard as plain text, replacing what was there.
// Failures are not reported.
void SetClipboardText(const std::string& text);

// Called once the program's work is done. While this process still owns the clipboard and
// no clipboard manager will take the text over when the process ends, it keeps serving the
// text, without any window, until another program takes the clipboard.
void KeepClipboardUntilTaken();

}  // namespace platform
