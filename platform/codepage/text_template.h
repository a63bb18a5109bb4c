// The program's texts with values put in: a UTF-8 template converted to the active code page,
// then each "%s" or "%d" replaced by the next value, so that a name or a reason is inserted as
// it is held and never interpreted.
#pragma once

#include <initializer_list>
#include <string>

namespace platform {

// `utf8Template` in the active code page with each "%d" or "%s" replaced by the next value, in
// order, and "%%" by "%". ("%" is never the second byte of a character.)
std::string FormatText(const char* utf8Template, std::initializer_list<std::string> values);

}  // namespace platform
