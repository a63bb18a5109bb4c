// Conversions between active-code-page strings and QString, through UTF-16 directly.
#include "platform/dialog/qt_text.h"

#include "platform/codepage/codepage.h"

namespace platform {

// Two passes through the code-page layer: the first, given no buffer, returns the number of UTF-16
// units, which sizes the QString; the second fills it. Empty text returns before either call.
QString ToQString(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(kActiveCodePage, text.data(), length, nullptr, 0);
  QString result(units, Qt::Uninitialized);
  MultiByteToWideChar(kActiveCodePage, text.data(), length,
                      reinterpret_cast<char16_t*>(result.data()), units);
  return result;
}

// The same two passes in the other direction: the first sizes the byte string, the second writes
// into it. The length given is in UTF-16 units, not characters.
std::string FromQString(const QString& text) {
  if (text.isEmpty()) return {};
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(kActiveCodePage, units, length, nullptr, 0, nullptr);
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(kActiveCodePage, units, length, result.data(), bytes, nullptr);
  return result;
}

QString FromUtf8Literal(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace platform
