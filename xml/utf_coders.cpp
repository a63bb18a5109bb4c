// The lenient UTF-8 and the UTF-16 coders.
#include "xml/utf_coders.h"

namespace {

// Continuation bytes a lead byte announces, told by its bits 0x20, 0x10 and 0x08 alone;
// -1 when it announces none that can be decoded.
int FollowingBytes(unsigned lead) {
  if ((lead & 0x20) == 0) return 1;
  if ((lead & 0x10) == 0) return 2;
  if ((lead & 0x08) == 0) return 3;
  return -1;
}

}  // namespace

int DecodeUtf8Char(const unsigned char*& cursor, const unsigned char* end) {
  if (cursor >= end) return -1;
  const unsigned lead = *cursor++;
  if (lead < 0x80) return static_cast<int>(lead);
  int follow = FollowingBytes(lead);
  if (follow < 0) return -1;
  // Keeps the lead's payload bits, 0x1F, 0x0F or 0x07 for one to three followers; for C3 A9 it
  // gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  unsigned value = lead & (0x3Fu >> follow);
  for (; follow > 0; --follow) {
    // Only the top bit is tested; returning before the increment leaves an ASCII byte for the
    // caller to read next.
    if (cursor == end || (*cursor & 0x80) == 0) return -1;
    value = (value << 6) | (*cursor++ & 0x3Fu);
  }
  return static_cast<int>(value);
}

void EncodeUtf8Char(int codePoint, unsigned char* out, int& pos) {
  const auto c = static_cast<unsigned>(codePoint);
  auto put = [&](unsigned byte) {
    if (out != nullptr) out[pos] = static_cast<unsigned char>(byte);
    ++pos;
  };
  if (c < 0x80) {
    put(c);
    return;
  }
  int follow = c < 0x800 ? 1 : c <= 0xFFFF ? 2 : 3;
  static constexpr unsigned kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  // The lead holds the highest bits: for U+20AC, follow is 2 and the lead is 0xE0 | 0x02 = 0xE2,
  // then 0x82 and 0xAC follow.
  put(kLeadMarks[follow] | ((c >> (6 * follow)) & (0x3Fu >> follow)));
  while (follow-- > 0) put(0x80 | ((c >> (6 * follow)) & 0x3F));
}

void EncodeUtf16Char(int codePoint, char16_t* out, int& pos) {
  const auto c = static_cast<unsigned>(codePoint);
  auto put = [&](unsigned unit) {
    if (out != nullptr) out[pos] = static_cast<char16_t>(unit);
    ++pos;
  };
  if (c < 0x10000) {
    put(c);
  } else {
    // For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D and the low ten bits give 0xDE00; subtracting
    // 0x10000 does not change those low bits.
    put(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
    put(0xDC00 | (c & 0x3FF));
  }
}

int DecodeUtf16Char(const char16_t*& cursor, const char16_t* end) {
  if (cursor >= end) return -1;
  const unsigned first = *cursor++;
  // Any unit outside the surrogate range stands for itself.
  if (first < 0xD800 || first > 0xDFFF) return static_cast<int>(first);
  if (cursor == end || *cursor == 0) return -1;
  const unsigned second = *cursor++;
  return static_cast<int>((((first & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000);
}

bool IsValidUtf8(const unsigned char* data, int length, int* multiByteCount, bool* cutOff) {
  int count = 0;
  bool valid = true, stoppedAtEnd = false;
  const unsigned char* cursor = data;
  // A length of zero or less scans nothing.
  const unsigned char* end = data + (length > 0 ? length : 0);
  while (cursor < end && *cursor != 0) {
    if (*cursor < 0x80) {
      ++cursor;
      continue;
    }
    ++count;
    if (DecodeUtf8Char(cursor, end) < 0) {
      valid = false;
      // Set when the failed sequence left the cursor at the end of the buffer.
      stoppedAtEnd = cursor == end;
      break;
    }
  }
  if (multiByteCount != nullptr) *multiByteCount = count;
  if (cutOff != nullptr) *cutOff = stoppedAtEnd;
  return valid;
}
