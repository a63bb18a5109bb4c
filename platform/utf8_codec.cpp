// Strict UTF-8 <-> UTF-16 conversion.
#include "platform/utf8_codec.h"

namespace platform::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `p`; an ill-formed sequence yields U+FFFD and consumes its
// longest valid prefix, so one bad sequence gives one replacement.
char32_t DecodeOne(const unsigned char*& p, const unsigned char* end) {
  // An ASCII byte returns at once. A lead of 0x80–0xC1 or above 0xF4 consumes only itself and
  // yields U+FFFD.
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int follow = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return kReplacement;
  }
  for (; follow > 0; --follow) {
    // A bad continuation byte is left unconsumed, so decoding resumes at it. E2 82 41 gives one
    // U+FFFD, then 'A'.
    if (p == end || *p < low || *p > high) return kReplacement;
    value = (value << 6) | (*p++ & 0x3F);
    low = 0x80, high = 0xBF;
  }
  return value;
}

}  // namespace

// Every unit is counted even when `out` is null or full. A call with null `out` therefore returns
// the size needed, and a result above `capacity` means the output was cut short.
std::int64_t Utf8ToUtf16(const unsigned char* in, std::int64_t length, char16_t* out,
                         std::int64_t capacity) {
  const unsigned char* end = in + length;
  std::int64_t count = 0;
  auto put = [&](char16_t unit) {
    if (out != nullptr && count < capacity) out[count] = unit;
    ++count;
  };
  while (in != end) {
    if (*in < 0x80) {
      put(*in++);
      continue;
    }
    const char32_t c = DecodeOne(in, end);
    if (c < 0x10000) {
      put(static_cast<char16_t>(c));
    } else {
      // U+1F600 gives (0xF600 >> 10) = 0x3D, so D83D, and 0x1F600 & 0x3FF = 0x200, so DE00.
      put(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
  }
  return count;
}

// The counting works as in Utf8ToUtf16. `*replaced` is only ever set to true, so the caller must
// clear it first.
std::int64_t Utf16ToUtf8(const char16_t* in, std::int64_t length, unsigned char* out,
                         std::int64_t capacity, bool* replaced) {
  const char16_t* end = in + length;
  std::int64_t count = 0;
  auto put = [&](unsigned value) {
    if (out != nullptr && count < capacity) out[count] = static_cast<unsigned char>(value);
    ++count;
  };
  while (in != end) {
    char32_t c = *in++;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone low surrogate, or a high one not followed by a low, becomes U+FFFD. The unit after
      // it is not consumed.
      const bool paired = c <= 0xDBFF && in != end && *in >= 0xDC00 && *in <= 0xDFFF;
      if (paired) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (*in++ - 0xDC00);
      } else {
        c = kReplacement;
        if (replaced != nullptr) *replaced = true;
      }
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
  }
  return count;
}

}  // namespace platform::detail
