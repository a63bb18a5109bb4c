// Escapes for desktop-entry files and shell words, as tables of the bytes they replace.
#include "platform/desktop/desktop_entry.h"

#include <utility>

namespace platform {
namespace {

// Replaces each byte found in `table` by its escape; other bytes are copied as they are.
template <std::size_t N>
std::string Replace(std::string_view text, const std::pair<char, const char*> (&table)[N]) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    const char* escape = nullptr;
    for (const auto& [byte, replacement] : table) {
      if (c == byte) escape = replacement;
    }
    if (escape != nullptr) {
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

constexpr std::pair<char, const char*> kKeyFileEscapes[] = {
    {'\\', "\\\\"}, {'\n', "\\n"}, {'\t', "\\t"}, {'\r', "\\r"}};
constexpr std::pair<char, const char*> kExecQuotedEscapes[] = {
    {'"', "\\\""}, {'`', "\\`"}, {'$', "\\$"}, {'\\', "\\\\"}, {'%', "%%"}};
constexpr std::pair<char, const char*> kShellQuoteEscapes[] = {{'\'', "'\\''"}};
constexpr std::pair<char, const char*> kPercentEscapes[] = {{'%', "%%"}};

}  // namespace

std::string EscapeDesktopValue(std::string_view value) {
  std::string out = Replace(value, kKeyFileEscapes);
  if (!out.empty() && out[0] == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string QuoteExecArgument(std::string_view argument) {
  return "\"" + Replace(argument, kExecQuotedEscapes) + "\"";
}

std::string ShellQuote(std::string_view argument) {
  return "'" + Replace(argument, kShellQuoteEscapes) + "'";
}

std::string DoublePercents(std::string_view text) {
  return Replace(text, kPercentEscapes);
}

}  // namespace platform
