// Strict UTF-8 <-> UTF-16 conversion for the code page 65001, written out because it is the
// conversion almost every text here takes and is far faster than a general converter.
// Internal to the platform layer.
#pragma once

#include <cstdint>

namespace platform::detail {

// Decodes UTF-8 into UTF-16 units; each ill-formed sequence (overlong, surrogate, above
// U+10FFFF, cut off) becomes one U+FFFD. Writes at most `capacity` units when `out` is
// non-null. Returns the number of units the whole input needs.
std::int64_t Utf8ToUtf16(const unsigned char* in, std::int64_t length, char16_t* out,
                         std::int64_t capacity);

// Encodes UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD and sets *replaced.
// Writes at most `capacity` bytes when `out` is non-null. Returns the bytes the whole input
// needs.
std::int64_t Utf16ToUtf8(const char16_t* in, std::int64_t length, unsigned char* out,
                         std::int64_t capacity, bool* replaced);

}  // namespace platform::detail
