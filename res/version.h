// The program's version block: numeric version, language, code page and the version strings.
#pragma once

#include <array>
#include <span>

// The maker named in the about dialog and in the version strings.
inline constexpr char kMakerName[] = "Quillark 开发者";

struct VersionString {
  const char* key;
  const char* value;  // UTF-8
};

struct VersionBlock {
  std::array<int, 4> fileVersion;  // major, minor, patch, build
  std::array<int, 4> productVersion;
  unsigned language;           // 0x0804: Chinese (Simplified, PRC)
  unsigned codePage;           // 1200: the strings are kept as UTF-16
  const char* stringBlockKey;  // language and code page as eight hex digits
  std::span<const VersionString> strings;
};

const VersionBlock& ProgramVersion();
