// Opening an address (http:, mailto:, ftp:, ...) with the desktop's default handler, the way a
// click on a link does: through xdg-open, which picks the handler of the user's desktop.
#pragma once

#include <functional>
#include <string>

namespace platform {

// True when the handler took the address; false when it could not be started or refused it.
using OpenResult = std::function<void(bool opened)>;

// Hands `address` (active code page bytes, passed on unchanged) to xdg-open and returns at once.
// `done`, when given, runs later on this thread with the outcome: xdg-open's exit status, or
// true when it is still running after a moment (some handlers keep it waiting until the
// browser closes). An empty address, or one xdg-open would read as an option, is refused.
void OpenWithDefaultHandler(const std::string& address, OpenResult done = {});

}  // namespace platform
