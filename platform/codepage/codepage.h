// The system's active ANSI code page, its lead bytes, and conversions between code pages
// and UTF-16. Every byte string the program holds is in the active code page.
//
// The active code page follows the codeset of the user's LC_CTYPE locale: 65001 on UTF-8
// systems, 936 under a zh_CN.GBK locale. ASCII ("C"/"POSIX"), unknown codesets and codesets
// that cannot be converted count as UTF-8, so no text is ever squeezed through ASCII.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kActiveCodePage = 0;  // stands for GetACP() wherever a code page is taken
inline constexpr int kUtf16LeCodePage = 1200;
inline constexpr int kUtf8CodePage = 65001;

// The active code page; detected from the locale once, unless SetActiveCodePage chose one.
int GetACP();
// Makes `codePage` the active code page for the whole process (tests use 936 and 65001).
void SetActiveCodePage(int codePage);
// The code page a locale's codeset gives by the rules above ("" is the user's locale).
int CodePageOfLocale(const char* localeName);

// For each byte value, whether it starts a double-byte character.
using LeadByteTable = std::array<bool, 256>;
// Lead bytes of `codePage`; all false for single-byte code pages and UTF-8.
const LeadByteTable& LeadBytesOf(int codePage);
// Lead bytes of the active code page.
const LeadByteTable& ActiveLeadBytes();
// True when `codePage` has lead bytes at all; scans of other texts may go byte by byte.
bool HasLeadBytes(int codePage);
bool IsLeadByte(unsigned char byte);
// The bytes of the active-code-page character at `at` in `text`: 2 for a lead byte with a
// byte after it, else 1. A character of 1 byte is the only kind that can be a "\" or "/".
std::size_t CharacterLength(std::string_view text, std::size_t at);

// True when the conversions below support `codePage` (0 is the active code page).
bool IsConvertibleCodePage(int codePage);

// Converts `sourceLength` bytes in `codePage` to UTF-16. With capacity 0 nothing is written
// and the number of units needed is returned. Invalid input becomes U+FFFD.
// Returns the number of units, or 0 for an unsupported code page, a negative length or a
// destination too small for the result.
int MultiByteToWideChar(int codePage, const char* source, int sourceLength, char16_t* destination,
                        int capacity);

// Converts `sourceLength` UTF-16 units to `codePage`. With capacity 0 nothing is written and
// the number of bytes needed is returned. A character the code page lacks, or an unpaired
// surrogate, becomes "?" (U+FFFD for UTF-8) and sets *usedDefaultChar when it is given.
// Returns the number of bytes, or 0 as MultiByteToWideChar does.
int WideCharToMultiByte(int codePage, const char16_t* source, int sourceLength, char* destination,
                        int capacity, bool* usedDefaultChar);

// Converts `sourceLength` bytes from one code page to another with the results of
// MultiByteToWideChar followed by WideCharToMultiByte, counting when `capacity` is 0.
// Returns the number of bytes, or 0 as those do.
int MultiByteToMultiByte(int fromCodePage, const char* source, int sourceLength, int toCodePage,
                         char* destination, int capacity, bool* usedDefaultChar);

// The length of the active-code-page character at `at` in `text` (1 to 4 bytes), or 0 when
// the byte there starts no character: the conversions above would turn it into U+FFFD.
std::size_t ValidCharacterLength(std::string_view text, std::size_t at);

// `utf8` in the active code page, and back; what a code page lacks becomes "?". The
// program's own texts are written in UTF-8 and held in the active code page.
std::string Utf8ToActive(std::string_view utf8);
std::string ActiveToUtf8(std::string_view active);

}  // namespace platform
