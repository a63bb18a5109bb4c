// The lenient UTF-8 decoder, the UTF-8 and UTF-16 encoders and the UTF-8 check.
#include "xml/utf_coders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace {

TEST(DecodeUtf8Char, ClassesLeadBytesByTheirBitsAlone) {
  struct Case {
    std::string bytes;
    int codePoint;
    int consumed;
  };
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE4\xB8\xAD", 0x4E2D, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xD6\xD0", 0x590, 2},       // GBK bytes that happen to decode
      {"\xD6\x41", -1, 1},          // the byte without its top bit stays unconsumed
      {"\xE4\xB8", -1, 2},          // cut off by the end
      {"\x85\x80", 0x140, 2},       // bit 0x40 of the lead is not tested
      {"\xB0\x80\x80\x80", 0, 4},   // nor is the pattern of a continuation byte
      {"\xC0\x80", 0, 2},           // overlong forms pass
      {"\xED\xA0\x80", 0xD800, 3},  // and so do surrogates
      {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
      {"\xF8\x80", -1, 1},
      {"\xFF", -1, 1},
      {"\xBF\x80", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const auto* begin = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const unsigned char* cursor = begin;
    EXPECT_EQ(DecodeUtf8Char(cursor, begin + c.bytes.size()), c.codePoint);
    EXPECT_EQ(cursor - begin, c.consumed);
  }
}

TEST(EncodeUtf8Char, WritesOrCountsBytes) {
  struct Case {
    int codePoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x4E2D, "\xE4\xB8\xAD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePoint);
    unsigned char out[8] = {};
    int pos = 1, counted = 1;
    EncodeUtf8Char(c.codePoint, out, pos);
    EncodeUtf8Char(c.codePoint, nullptr, counted);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out) + 1, pos - 1)), Hex(c.bytes));
    EXPECT_EQ(counted, pos);
  }
}

TEST(Utf16Coders, EncodeAndDecode) {
  struct Case {
    int codePoint;
    std::u16string units;
  };
  const Case cases[] = {
      {0x41, u"A"},
      {0x4E2D, u"中"},
      {0xFFFF, u"\xFFFF"},
      {0x10000, u"\xD800\xDC00"},
      {0x1F600, u"\xD83D\xDE00"},
      {0x10FFFF, u"\xDBFF\xDFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePoint);
    char16_t out[2] = {};
    int pos = 0, counted = 0;
    EncodeUtf16Char(c.codePoint, out, pos);
    EncodeUtf16Char(c.codePoint, nullptr, counted);
    EXPECT_EQ(std::u16string(out, pos), c.units);
    EXPECT_EQ(counted, pos);
    const char16_t* cursor = c.units.data();
    EXPECT_EQ(DecodeUtf16Char(cursor, c.units.data() + c.units.size()), c.codePoint);
    EXPECT_EQ(cursor, c.units.data() + c.units.size());
  }
}

TEST(DecodeUtf16Char, LoneSurrogates) {
  struct Case {
    std::u16string units;
    int codePoint;
    int consumed;
  };
  const Case cases[] = {
      {u"\xD83D", -1, 1},                                    // last unit
      {std::u16string(u"\xD83D\0x", 3), -1, 1},              // followed by a zero unit
      {u"\xDE00\xD83D", 0x10000 + (0x200 << 10) + 0x3D, 2},  // order is not checked
  };
  for (const Case& c : cases) {
    const char16_t* cursor = c.units.data();
    EXPECT_EQ(DecodeUtf16Char(cursor, c.units.data() + c.units.size()), c.codePoint);
    EXPECT_EQ(cursor - c.units.data(), c.consumed);
  }
}

TEST(IsValidUtf8, VerdictCountAndCutOff) {
  struct Case {
    std::string bytes;
    bool valid;
    int multiByte;
    bool cutOff;
  };
  const Case cases[] = {
      {"", true, 0, false},
      {"plain ascii", true, 0, false},
      {Utf8(u8"中文 and é"), true, 3, false},
      {"\xD6\xD0\xCE\xC4", true, 2, false},  // lenient: these GBK bytes pass
      {"ab\xE4\xB8", false, 1, true},
      {"\xD6\x41\xE4\xB8\xAD", false, 1, false},
      {std::string("a\0\xFF", 3), true, 0, false},  // nothing after a zero byte is examined
      {"\xFF"
       "a",
       false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    int multiByte = -1;
    bool cutOff = !c.cutOff;
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(IsValidUtf8(data, static_cast<int>(c.bytes.size()), &multiByte, &cutOff), c.valid);
    EXPECT_EQ(multiByte, c.multiByte);
    EXPECT_EQ(cutOff, c.cutOff);
    EXPECT_EQ(IsValidUtf8(data, static_cast<int>(c.bytes.size())), c.valid);
  }
}

TEST(IsValidUtf8, NeverReadsPastTheLength) {
  // Exactly sized heap buffers, so a sanitizer sees any read beyond them.
  for (const std::string& bytes :
       {std::string("\xE4"), std::string("\xF0\x9F\x98"), std::string("a")}) {
    std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    bool cutOff = false;
    IsValidUtf8(exact.data(), static_cast<int>(exact.size()), nullptr, &cutOff);
    EXPECT_EQ(cutOff, bytes != "a");
  }
}

}  // namespace
