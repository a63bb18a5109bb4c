// Conversions between code pages and UTF-16: counting, results, replacement and loss report.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/codepage/encoding_names.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"

namespace {

// Calls once with a null destination and size 0 to count the units, then converts into a buffer of
// exactly that size; if the two counts differ, the counting and converting paths disagree.
std::u16string ToWide(int codePage, const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  const int needed = platform::MultiByteToWideChar(codePage, bytes.data(), size, nullptr, 0);
  std::u16string wide(needed, u'\0');
  const int written =
      platform::MultiByteToWideChar(codePage, bytes.data(), size, wide.data(), needed);
  EXPECT_EQ(written, needed) << "counting and converting disagree";
  return wide;
}

// Pairs the converted bytes with whether the conversion had to substitute a default character.
struct Narrow {
  std::string bytes;
  bool usedDefault;
};

// Counts and converts in the same two passes as ToWide, and also requires both passes to report
// the same usedDefault flag.
Narrow ToNarrow(int codePage, const std::u16string& wide) {
  const int size = static_cast<int>(wide.size());
  // Both flags start false, so a true result can only come from the conversion setting it.
  bool counted = false, converted = false;
  const int needed =
      platform::WideCharToMultiByte(codePage, wide.data(), size, nullptr, 0, &counted);
  std::string bytes(needed, '\0');
  const int written =
      platform::WideCharToMultiByte(codePage, wide.data(), size, bytes.data(), needed, &converted);
  EXPECT_EQ(written, needed) << "counting and converting disagree";
  EXPECT_EQ(counted, converted);
  return {bytes, converted};
}

TEST(ToWide, DecodesEachSupportedKindOfCodePage) {
  struct Case {
    int codePage;
    std::string bytes;
    std::u16string wide;
  };
  // The cases cover a four-byte UTF-8 form that becomes a surrogate pair, GBK's single byte 0x80
  // for the euro sign, a GB18030 four-byte form for U+10000, ISO-2022-JP escape sequences in
  // 50220, and big-endian UTF-16 in 1201, where 4E 2D is U+4E2D.
  const Case cases[] = {
      {65001, Utf8(u8"中文 ok"), u"中文 ok"},
      {65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
      {936, "\xD6\xD0\xCE\xC4", u"中文"},
      {936, "\x80", u"€"},
      {54936, "\x90\x30\x81\x30", u"\U00010000"},
      {932, "\x93\xFA\x96\x7B", u"日本"},
      {950, "\xA4\xA4", u"中"},
      {1252, "caf\xE9 \x80", u"café €"},
      {28591, "\xE9", u"é"},
      {20866, "\xC1", u"а"},
      {50220, "\x1B$BF|K\\\x1B(B", u"日本"},
      {1201, std::string("\x4E\x2D", 2), u"中"},
      {20127, "plain", u"plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code page " << c.codePage);
    EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide);
  }
}

TEST(ToWide, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    int codePage;
    std::string bytes;
    std::u16string wide;
  };
  // In 936, a lead byte 0x81 followed by a space gives one U+FFFD and keeps the space, so the byte
  // after a bad lead byte is not swallowed; a lone lead byte at the end gives one U+FFFD.
  const Case cases[] = {
      {65001, "a\xE4\xB8", u"a\uFFFD"},                          // cut off at the end
      {65001, "\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong
      {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {65001,
       "\xFF"
       "a",
       u"\uFFFDa"},
      {936, "\x81 a", u"\uFFFD a"},
      {936, "a\xD6", u"a\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide);
  }
}

TEST(ToNarrow, EncodesAndReportsMissingCharacters) {
  struct Case {
    int codePage;
    std::u16string wide;
    std::string bytes;
    bool usedDefault;
  };
  // GBK holds the euro sign at 0x80; a lone low surrogate in 936 becomes "?"; an unpaired
  // surrogate in UTF-8 becomes EF BF BD (U+FFFD) and still counts as a default used.
  const Case cases[] = {
      {936, u"中文", "\xD6\xD0\xCE\xC4", false},
      {936, u"€", "\x80", false},
      {936, u"aกb", "a?b", true},         // Thai is not in GBK
      {936, u"\U0001F600!", "?!", true},  // one "?" for a whole surrogate pair
      {54936, u"\U0001F600", "\x94\x39\xFC\x36", false},
      {1252, u"中", "?", true},
      {1252, u"café", "caf\xE9", false},
      {65001, u"中\U0001F600", Utf8(u8"中\U0001F600"), false},
      {65001,
       u"a\xD800"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       true},  // an unpaired surrogate
      {936, u"a\xDC00", "a?", true},
      {50220, u"日本a", "\x1B$BF|K\\\x1B(Ba", false},
      {50220, u"日\u0E01", "\x1B$BF|\x1B(B?", true},  // shifts back before the "?"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "code page " << c.codePage << " expecting " << Hex(c.bytes));
    const Narrow narrow = ToNarrow(c.codePage, c.wide);
    // The bytes are compared as hex so a failure prints readable values.
    EXPECT_EQ(Hex(narrow.bytes), Hex(c.bytes));
    EXPECT_EQ(narrow.usedDefault, c.usedDefault);
  }
}

TEST(Conversion, ActiveCodePageStandsInForZero) {
  ActiveCodePage gbk(936);
  // kActiveCodePage resolves to the page set by the override, here 936, in both directions.
  EXPECT_EQ(ToWide(platform::kActiveCodePage, "\xD6\xD0"), u"中");
  EXPECT_EQ(ToNarrow(platform::kActiveCodePage, u"中").bytes, "\xD6\xD0");
}

TEST(Conversion, RefusesWhatItCannotDo) {
  // Eight units and eight bytes are room enough for "abc", so the zero results below come from the
  // code page, not from a lack of space.
  char16_t wide[8];
  char narrow[8];
  bool used = true;
  const char* text = "abc";
  for (int codePage : {720, 57002, 65005, 29001, -1, 123456}) {
    SCOPED_TRACE(codePage);
    EXPECT_FALSE(platform::IsConvertibleCodePage(codePage));
    EXPECT_EQ(platform::MultiByteToWideChar(codePage, text, 3, wide, 8), 0);
    EXPECT_EQ(platform::WideCharToMultiByte(codePage, u"abc", 3, narrow, 8, &used), 0);
  }
  // Negative lengths, a destination too small for the result, a missing destination.
  EXPECT_EQ(platform::MultiByteToWideChar(65001, text, -1, wide, 8), 0);
  // UTF-8 "abc" needs 3 units and only 2 are given; the result is 0, not a partial count.
  EXPECT_EQ(platform::MultiByteToWideChar(65001, text, 3, wide, 2), 0);
  EXPECT_EQ(platform::MultiByteToWideChar(936, text, 3, wide, 2), 0);
  // A null destination with a nonzero size fails; only a null destination with size 0 counts.
  EXPECT_EQ(platform::MultiByteToWideChar(936, text, 3, nullptr, 8), 0);
  // The character is two bytes in GBK and three in UTF-8, each one more than the space given.
  EXPECT_EQ(platform::WideCharToMultiByte(936, u"中", 1, narrow, 1, &used), 0);
  EXPECT_EQ(platform::WideCharToMultiByte(65001, u"中", 1, narrow, 2, &used), 0);
  // Empty input also gives 0, so a zero result alone does not tell an empty text from a failure.
  EXPECT_EQ(platform::MultiByteToWideChar(65001, text, 0, wide, 8), 0);
}

TEST(Conversion, EveryConvertibleCodePageRoundTripsAscii) {
  const std::string ascii = "Quillark 2.0 <a href='x'>&amp;</a>";
  const std::u16string wide(ascii.begin(), ascii.end());
  std::set<int> codePages;
  // A set is used so that a code page named more than once in the table is tried only once.
  for (const platform::EncodingName& entry : platform::EncodingNameTable) {
    codePages.insert(entry.codePage);
  }
  int convertible = 0;
  for (int codePage : codePages) {
    // 1200 and 1201 are UTF-16 little- and big-endian; 12000 and 12001 are UTF-32.
    const bool wideEncoding =
        codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
    if (!platform::IsConvertibleCodePage(codePage) || wideEncoding || codePage == 65000) {
      continue;  // wide encodings and UTF-7 spell ASCII differently
    }
    SCOPED_TRACE(codePage);
    ++convertible;
    const Narrow narrow = ToNarrow(codePage, wide);
    EXPECT_FALSE(narrow.usedDefault);
    EXPECT_EQ(ToWide(codePage, narrow.bytes), wide);
  }
  // The floor of 60 keeps the test from passing trivially if almost every code page were refused.
  EXPECT_GE(convertible, 60);
}

TEST(Conversion, LongTextsCountBeyondTheScratchBuffer) {
  std::string gbk;
  std::u16string expected;
  // 50000 repeats give 150000 GBK bytes and 100000 UTF-16 units in each direction.
  for (int i = 0; i < 50000; ++i) gbk += "\xD6\xD0x", expected += u"中x";
  EXPECT_EQ(ToWide(936, gbk), expected);
  EXPECT_EQ(ToNarrow(936, expected).bytes, gbk);
}

}  // namespace

namespace {

TEST(MultiByteToMultiByte, AgreesWithGoingThroughUtf16) {
  // The second text is invalid UTF-8: it has a cut-off sequence, a stray FF and an overlong form;
  // the empty text is included as well.
  const std::string utf8Texts[] = {
      Utf8(u8"上传到我的FTP服务器 <ok> & café"),
      "a\xE4\xB8"
      "b\xFF\xC0\x80",
      Utf8(u8"\U0001F600กx"),
      "",
  };
  for (int codePage : {936, 1252, 932, 949, 54936, 50220, 28591, 65001}) {
    for (const std::string& utf8 : utf8Texts) {
      SCOPED_TRACE(::testing::Message() << codePage << " " << Hex(utf8));
      // The expected result goes through UTF-16 in two steps; the direct conversion must match
      // both its bytes and its usedDefault flag.
      const Narrow expected = ToNarrow(codePage, ToWide(65001, utf8));
      const int size = static_cast<int>(utf8.size());
      bool used = false;
      const int needed =
          platform::MultiByteToMultiByte(65001, utf8.data(), size, codePage, nullptr, 0, &used);
      std::string bytes(needed, '\0');
      EXPECT_EQ(platform::MultiByteToMultiByte(65001, utf8.data(), size, codePage, bytes.data(),
                                               needed, &used),
                needed);
      EXPECT_EQ(Hex(bytes), Hex(expected.bytes));
      EXPECT_EQ(used, expected.usedDefault);
      // And back again.
      const std::string back = ToNarrow(65001, ToWide(codePage, bytes)).bytes;
      const int backNeeded =
          platform::MultiByteToMultiByte(codePage, bytes.data(), needed, 65001, nullptr, 0, &used);
      std::string direct(backNeeded, '\0');
      platform::MultiByteToMultiByte(codePage, bytes.data(), needed, 65001, direct.data(),
                                     backNeeded, &used);
      EXPECT_EQ(Hex(direct), Hex(back));
    }
  }
}

}  // namespace
