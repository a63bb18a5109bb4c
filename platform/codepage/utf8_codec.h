// Strict UTF-8 for the code page 65001, written out because it is the conversion almost every
// text here takes and is far faster than a general converter. Internal to the platform layer.
#pragma once

#include <cstdint>

namespace platform::detail {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `p` (p < end) and advances past it. An ill-formed sequence
// (overlong, surrogate, above U+10FFFF, cut off) gives U+FFFD and consumes its longest valid
// prefix, so each bad sequence gives one replacement.
char32_t DecodeUtf8Strict(const unsigned char*& p, const unsigned char* end);

// Writes the 1 to 4 bytes of `c` (no surrogate) into `out` and returns their number.
int EncodeUtf8Strict(char32_t c, unsigned char out[4]);

// Decodes UTF-8 into UTF-16 units. Counts when `out` is null; writes at most `capacity`
// units. Returns the number of units the whole input needs.
std::int64_t Utf8ToUtf16(const unsigned char* in, std::int64_t length, char16_t* out,
                         std::int64_t capacity);

// Encodes UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD and sets *replaced.
// Counts when `out` is null; writes at most `capacity` bytes. Returns the bytes the whole
// input needs.
std::int64_t Utf16ToUtf8(const char16_t* in, std::int64_t length, unsigned char* out,
                         std::int64_t capacity, bool* replaced);

}  // namespace platform::detail
