// The desktop clipboard as plain text, kept alive after the program's window is gone: a
// link put there must still paste when the program has ended.
#pragma once

#include <string>

namespace platform {

// Puts `text` (active code page) on the clipboard as plain text, replacing what was there.
// True when this process then owns the clipboard as the X server has it: a claim the server
// ignored (one older than another program's) is tried again a few times first. Where there
// is no X server to ask, Qt holds the text and the answer is true.
bool SetClipboardText(const std::string& text);

// Called once the program's work is done. While this process still owns the clipboard and
// no clipboard manager will take the text over when the process ends, it keeps serving the
// text, without any window, until the X server names another owner of the clipboard.
void KeepClipboardUntilTaken();

}  // namespace platform
