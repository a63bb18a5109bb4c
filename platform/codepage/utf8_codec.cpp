// Strict UTF-8 decoding and encoding, and UTF-8 <-> UTF-16 conversion.
#include "platform/codepage/utf8_codec.h"

#include "platform/codepage/output_sink.h"

namespace platform::detail {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The general case: two- and four-byte sequences and every ill-formed one.
char32_t DecodeSlow(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p++;
  int follow = 0;
  char32_t value = 0;
  // The range the next continuation byte must fall in. Some leads narrow it for the first byte
  // only, which rules out overlong forms, surrogates and values above U+10FFFF before any bits are
  // combined.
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
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a well-formed sequence, so only this byte is
    // consumed.
    return kReplacementCharacter;
  }
  for (; follow > 0; --follow) {
    // A bad or missing byte is not consumed: p stays on it, so the valid prefix is what was taken
    // and the next call starts at that byte.
    if (p == end || *p < low || *p > high) return kReplacementCharacter;
    value = (value << 6) | (*p++ & 0x3F);
    // Only the first continuation byte is narrowed; the others take the full range.
    low = 0x80, high = 0xBF;
  }
  return value;
}

}  // namespace

char32_t DecodeUtf8Strict(const unsigned char*& p, const unsigned char* end) {
  const unsigned lead = *p;
  // Advances past the ASCII byte and returns it.
  if (lead < 0x80) return ++p, lead;
  // Well-formed three-byte sequences (most Chinese text) skip the general decoder.
  if ((lead & 0xF0) == 0xE0 && end - p >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
    const char32_t c = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    // An overlong value (below 0x800) or a surrogate falls through with p unmoved, so DecodeSlow
    // reads the same bytes again and turns them into one replacement.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return p += 3, c;
  }
  return DecodeSlow(p, end);
}

int EncodeUtf8Strict(char32_t c, unsigned char out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  const int follow = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  // For U+20AC, follow is 2, the lead is 0xE0 | 0x2 = 0xE2, and the loop adds 0x82 and 0xAC.
  out[0] = static_cast<unsigned char>(kLeadMarks[follow] | (c >> (6 * follow)));
  for (int i = 1; i <= follow; ++i) {
    out[i] = static_cast<unsigned char>(0x80 | ((c >> (6 * (follow - i))) & 0x3F));
  }
  return follow + 1;
}

std::int64_t Utf8ToUtf16(const unsigned char* in, std::int64_t length, char16_t* out,
                         std::int64_t capacity) {
  const unsigned char* end = in + length;
  OutputSink<char16_t> sink(out, capacity);
  while (in != end) {
    const char32_t c = DecodeUtf8Strict(in, end);
    if (c < 0x10000) {
      sink.Put(c);
    } else {
      // For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D, and the low ten bits 0x200 give 0xDE00.
      // Masking c directly works because subtracting 0x10000 leaves the low ten bits unchanged.
      sink.Put(0xD800 | ((c - 0x10000) >> 10));
      sink.Put(0xDC00 | (c & 0x3FF));
    }
  }
  return sink.Count();
}

std::int64_t Utf16ToUtf8(const char16_t* in, std::int64_t length, unsigned char* out,
                         std::int64_t capacity, bool* replaced) {
  const char16_t* end = in + length;
  OutputSink<unsigned char> sink(out, capacity);
  while (in != end) {
    char32_t c = *in++;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone low surrogate, or a high one without a low one after it, is unpaired and its
      // follower is not consumed: D800 0041 gives U+FFFD, then "A".
      const bool paired = c <= 0xDBFF && in != end && *in >= 0xDC00 && *in <= 0xDFFF;
      if (paired) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*in++ - 0xDC00);
      } else {
        c = kReplacementCharacter;
        if (replaced != nullptr) *replaced = true;
      }
    }
    unsigned char bytes[4];
    // The sink counts every byte even when the buffer is full, so the result is the whole size.
    sink.Append(bytes, EncodeUtf8Strict(c, bytes));
  }
  return sink.Count();
}

}  // namespace platform::detail
