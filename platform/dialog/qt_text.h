// Texts crossing into and out of Qt. The program holds its strings in the active code page;
// Qt holds UTF-16. Both directions go through the code-page layer, never through Qt's own
// assumption about the locale's 8-bit encoding.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// `text` in the active code page as a QString; invalid bytes become U+FFFD.
QString ToQString(std::string_view text);
// `text` in the active code page; characters it lacks become "?".
std::string FromQString(const QString& text);
// A UTF-8 literal of the program's own (a template caption, say) as a QString.
QString FromUtf8Literal(const char* utf8);

}  // namespace platform
