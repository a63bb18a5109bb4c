// The template walk: one pass, the values copied in whole.
#include "platform/codepage/text_template.h"

#include "platform/codepage/codepage.h"

namespace platform {

std::string FormatText(const char* utf8Template, std::initializer_list<std::string> values) {
  const std::string pattern = Utf8ToActive(utf8Template);
  std::string text;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      text += pattern[i];
    } else if (pattern[++i] == '%') {
      text += '%';
    } else if (value != values.end()) {
      text += *value++;
    }
  }
  return text;
}

}  // namespace platform
