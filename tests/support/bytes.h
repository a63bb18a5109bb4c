// Byte strings and UTF-16 strings spelled out in tests.
#pragma once

#include <string>

// The bytes of a UTF-8 literal as the program's char strings hold them.
inline std::string Utf8(const char8_t* text) {
  return std::string(reinterpret_cast<const char*>(text));
}

// Two-digit hexadecimal dump, for readable failure messages on binary strings.
inline std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
