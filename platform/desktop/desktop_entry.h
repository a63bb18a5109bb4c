// Writing values of desktop-entry style key files (service menus, actions) and the two ways
// file managers split a command line: the desktop-entry Exec rules and the POSIX shell.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A key's value with the key-file escapes: "\\", "\n", "\t", "\r", and "\s" for a leading
// blank. Line breaks in the value can then never start a new key or group.
std::string EscapeDesktopValue(std::string_view value);

// One Exec argument, always in double quotes with "\"", "`", "$" and "\\" escaped, and "%"
// doubled so that no field code can be formed. Apply EscapeDesktopValue to the whole line.
std::string QuoteExecArgument(std::string_view argument);

// One word for /bin/sh: single quotes, each "'" written as '\''. Nothing inside expands.
std::string ShellQuote(std::string_view argument);

// `text` with every "%" doubled, for command lines whose field codes start with "%".
std::string DoublePercents(std::string_view text);

}  // namespace platform
