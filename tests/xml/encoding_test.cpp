// Encoding names, code pages and text conversion between encodings.
#include "xml/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"

namespace {

// The bucket the packed form of the table puts a name in; its spread is a checksum over
// every byte of every name.
unsigned Bucket(std::string_view name, unsigned buckets) {
  // Each byte is sign-extended through signed char before it is added, so bytes above 0x7F
  // subtract and wrap the unsigned sum. For "ab": 97 + 98 = 195, and 195 % 155 = 40.
  unsigned sum = 0;
  for (char c : name) sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
  return sum % buckets;
}

TEST(EncodingNameTable, HoldsEveryNameOnce) {
  std::set<std::string_view> names;
  std::set<int> codePages;
  // One counter per bucket. 155 must match the bucket count used in the call to Bucket below.
  std::vector<int> buckets(155);
  for (const platform::EncodingName& entry : EncodingNameTable) {
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(names.insert(entry.name).second) << "twice";
    codePages.insert(entry.codePage);
    ++buckets[Bucket(entry.name, 155)];
    // Table names hold no upper-case letter and never start with a digit. Mixed-case lookups such
    // as "GBK" still match, as the lookup test shows.
    EXPECT_FALSE(entry.name[0] >= '0' && entry.name[0] <= '9');
    for (char c : entry.name) EXPECT_FALSE(c >= 'A' && c <= 'Z');
  }
  EXPECT_EQ(names.size(), 365u);
  EXPECT_EQ(codePages.size(), 110u);
  // 17 of the 155 buckets stay empty, and no bucket holds more than 6 names.
  EXPECT_EQ(std::count(buckets.begin(), buckets.end(), 0), 17);
  EXPECT_EQ(*std::max_element(buckets.begin(), buckets.end()), 6);
}

TEST(EncodingNameTable, OneNameOfEveryCodePage) {
  // One sample name per code page. Names are used exactly as the table holds them, including
  // "shifft_jis-ms" and the trailing blank of "cp1256 ".
  const std::map<int, const char*> samples = {
      {154, "pt154"},
      {437, "cspc8codepage437"},
      {708, "asmo-708"},
      {720, "dos-720"},
      {737, "ibm737"},
      {775, "ebcdic-cp-ch"},
      {850, "cspc850multilingual"},
      {852, "cspcp852"},
      {853, "cp853"},
      {855, "csibm855"},
      {857, "ibm857"},
      {858, "pc-multilingual-850+euro"},
      {860, "csibm860"},
      {861, "cp-is"},
      {862, "dos-862"},
      {863, "ibm863"},
      {864, "csibm864"},
      {865, "cp865"},
      {866, "ibm866"},
      {869, "cp-gr"},
      {874, "tis-620"},
      {932, "shifft_jis-ms"},
      {936, "csiso58gb231280"},
      {949, "ks_c_5601-1987"},
      {950, "big5-hkscs"},
      {1125, "cp1125"},
      {1133, "ibm-cp1133"},
      {1200, "unicode"},
      {1201, "unicodefffe"},
      {1250, "x-cp1250"},
      {1251, "ms-cyrl"},
      {1252, "x-ansi"},
      {1253, "ms-greek"},
      {1254, "ms-turk"},
      {1255, "ms-hebr"},
      {1256, "cp1256 "},
      {1257, "winbaltrim"},
      {1258, "windows-1258"},
      {1361, "johab"},
      {10000, "csmacintosh"},
      {10001, "x-mac-japanese"},
      {10002, "x-mac-chinesetrad"},
      {10003, "x-mac-korean"},
      {10004, "x-mac-arabic"},
      {10005, "x-mac-hebrew"},
      {10006, "x-mac-greek"},
      {10007, "x-mac-cyrillic"},
      {10008, "x-mac-chinesesimp"},
      {10010, "x-mac-romanian"},
      {10017, "x-mac-ukrainian"},
      {10021, "x-mac-thai"},
      {10029, "x-mac-ce"},
      {10079, "x-mac-icelandic"},
      {10081, "x-mac-turkish"},
      {10082, "x-mac-croatian"},
      {12000, "utf32le"},
      {12001, "cp12001"},
      {20000, "x-chinese_cns"},
      {20001, "x-cp20001"},
      {20002, "x_chinese-eten"},
      {20003, "x-cp20003"},
      {20004, "x-cp20004"},
      {20005, "x-cp20005"},
      {20105, "x-ia5"},
      {20106, "x-ia5-german"},
      {20107, "x-ia5-swedish"},
      {20108, "x-ia5-norwegian"},
      {20127, "iso_646.irv:1991"},
      {20261, "x-cp20261"},
      {20269, "x-cp20269"},
      {20866, "koi"},
      {20932, "extended_unix_code_packed_format_for_japanese"},
      {20936, "x-cp20936"},
      {20949, "x-cp20949"},
      {21866, "koi8-ru"},
      {28591, "iso_8859-1:1987"},
      {28592, "l2"},
      {28593, "iso-ir-109"},
      {28594, "latin4"},
      {28595, "csisolatincyrillic"},
      {28596, "ecma-114"},
      {28597, "elot_928"},
      {28598, "visual"},
      {28599, "l5"},
      {28603, "iso8859-13"},
      {28605, "latin-9"},
      {29001, "x-europa"},
      {38598, "logical"},
      {50220, "iso-2022-jp"},
      {50221, "_iso-2022-jp"},
      {50222, "_iso-2022-jp$sio"},
      {50225, "csiso2022kr"},
      {50227, "x-cp50227"},
      {51932, "x-euc-jp"},
      {51936, "x-euc-cn"},
      {51949, "cseuckr"},
      {52936, "hz-gb-2312"},
      {54936, "iso-4873:1986"},
      {57002, "x-iscii-de"},
      {57003, "x-iscii-be"},
      {57004, "x-iscii-ta"},
      {57005, "x-iscii-te"},
      {57006, "x-iscii-as"},
      {57007, "x-iscii-or"},
      {57008, "x-iscii-ka"},
      {57009, "x-iscii-ma"},
      {57010, "x-iscii-gu"},
      {57011, "x-iscii-pa"},
      {65000, "x-unicode-2-0-utf-7"},
      {65001, "unicode-2-0-utf-8"},
  };
  // 110 keys equal the number of distinct code pages counted above, so every code page of the
  // table is looked up once and no duplicate key was lost.
  EXPECT_EQ(samples.size(), 110u);
  for (const auto& [codePage, name] : samples) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EncodingCodePage(name), codePage);
  }
}

TEST(EncodingCodePage, Lookups) {
  struct Case {
    std::string name;
    int codePage;
  };
  // Names match without regard to case. Any name starting with upper-case "UTF-32", trailing junk
  // or 200 extra bytes included, resolves to 65005 before the table is consulted. Lower- or
  // mixed-case "utf-32…" names take the table's rows, 12000 and 12001. The empty name gives 0.
  // Unknown names give -1, including those with an embedded NUL, a leading blank, a non-ASCII
  // byte, or a length of 99, 100 or 5000.
  const Case cases[] = {
      {"gbk", 936},
      {"GBK", 936},
      {"gb2312", 936},
      {"Shift_JIS", 932},
      {"SHIFT_JIS", 932},
      {"latin1", 28591},
      {"utf8", 65001},
      {"UTF-8", 65001},
      {"cp1256", 1256},
      {"cp1256 ", 1256},
      {"shifft_jis", 932},
      {"cp500", 775},
      {"iso-4873:1986", 54936},
      {"UTF-32", 65005},
      {"UTF-32LE", 65005},
      {"UTF-32BE", 65005},
      {"UTF-32junk", 65005},
      {"utf-32le", 12000},
      {"Utf-32", 12000},
      {"utf-32be", 12001},
      {"", 0},
      {"gbk2", -1},
      {"utf 8", -1},
      {" gbk", -1},
      {std::string("gbk\0", 4), -1},
      {"GB\xC3\x9F", -1},
      {std::string(99, 'a'), -1},
      {std::string(100, 'a'), -1},
      {"UTF-32" + std::string(200, 'x'), 65005},
      {std::string(5000, 'g'), -1},
  };
  for (const Case& c : cases) {
    // Only the first 20 bytes go into the trace, so the long names stay readable.
    SCOPED_TRACE(c.name.substr(0, 20));
    EXPECT_EQ(EncodingCodePage(c.name), c.codePage);
  }
}

TEST(EncodingsDiffer, ComparesCodePagesOfKnownNames) {
  struct Case {
    int activeCodePage;
    const char* first;
    const char* second;
    bool differ;
  };
  // The empty name stands for the active code page. An unknown name on either side never counts as
  // differing. "UTF-32" (65005) and "utf-32" (12000) differ.
  const Case cases[] = {
      {936, "", "gbk", false},
      {1252, "", "gbk", true},
      {936, "", "UTF-8", true},
      {65001, "", "utf8", false},
      {936, "gb2312", "GBK", false},
      {936, "utf-16", "utf-16be", true},
      {936, "no-such", "UTF-8", false},
      {936, "UTF-8", "no-such", false},
      {936, "", "", false},
      {936, "UTF-32", "utf-32", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.activeCodePage << " '" << c.first << "' '" << c.second << "'");
    // Sets the code page the empty name resolves to while this case runs.
    ActiveCodePage active(c.activeCodePage);
    EXPECT_EQ(EncodingsDiffer(c.first, c.second), c.differ);
  }
}

TEST(NoLossReportCodePage, ExactlyTheListedCodePages) {
  // Ten listed pages plus 57002 through 57011. The loop from -1 to 69999 checks that every other
  // value reports false.
  std::set<int> expected = {50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
  for (int cp = 57002; cp <= 57011; ++cp) expected.insert(cp);
  for (int cp = -1; cp < 70000; ++cp) {
    if (NoLossReportCodePage(cp) != (expected.count(cp) == 1)) ADD_FAILURE() << cp;
  }
}

// The calling order: count without a destination, allocate, convert.
struct Converted {
  // Holds written * sizeof(Unit) bytes, so a failure message compares raw bytes whatever the unit
  // width.
  std::string bytes;  // the destination's bytes, whatever its units
  // Counted in destination units, not bytes.
  int length;
  // The converter's lossFlag after the writing call.
  int loss;
};

template <class Unit = char>
Converted Convert(const std::string& to, const std::string& from, const void* data, int length) {
  // Counting with a null destination must leave toLength equal to the returned count. Before
  // writing, toLength is set to the buffer's capacity in units, and the writing call must return
  // the same count and store it back in toLength.
  TextConverter converter(to, from, data, length);
  const int counted = ConvertText(converter, nullptr);
  EXPECT_EQ(converter.toLength, counted);
  // One spare unit beyond the count.
  std::vector<Unit> destination(counted + 1);
  converter.toLength = counted;
  const int written = ConvertText(converter, destination.data());
  EXPECT_EQ(written, counted) << "counting and converting disagree";
  EXPECT_EQ(converter.toLength, written);
  return {std::string(reinterpret_cast<const char*>(destination.data()), written * sizeof(Unit)),
          written, converter.lossFlag};
}

Converted ConvertBytes(const std::string& to, const std::string& from, const std::string& text) {
  // For byte sources the length is the byte count.
  return Convert(to, from, text.data(), static_cast<int>(text.size()));
}

TEST(ConvertText, BetweenByteEncodings) {
  ActiveCodePage gbk(936);
  struct Case {
    const char* to;
    const char* from;
    std::string source;
    std::string result;
    int loss;
  };
  const Case cases[] = {
      {"gbk", "UTF-8", Utf8(u8"中文"), "\xD6\xD0\xCE\xC4", 0},
      {"", "utf-8", Utf8(u8"中文"), "\xD6\xD0\xCE\xC4", 0},  // "" is the active code page
      {"UTF-8", "", "\xD6\xD0", Utf8(u8"中"), 0},
      {"gbk", "UTF-8", Utf8(u8"aกb"), "a?b", 1},                  // Thai is not in GBK
      {"UTF-8", "gbk", "\xD6\xD0\x81 ", Utf8(u8"中\uFFFD "), 0},  // never a loss into UTF-8
      {"gbk", "gbk", "\xD6\xD0", "\xD6\xD0", 0},                  // equal pages round-trip
      {"no-such", "UTF-8", Utf8(u8"中"), "\xD6\xD0", 0},          // unknown is the active page
      {"latin1", "UTF-8", Utf8(u8"café"), "caf\xE9", 0},
      {"gb18030", "UTF-8", Utf8(u8"ก"), "\x81\x32\xCE\x39", 0},  // no loss report for 54936
      {"x-iscii-de", "UTF-8", "abc", "", 0},                     // unsupported: result 0
  };
  for (const Case& c : cases) {
    // Hex forms make failing bytes readable in the message.
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << ": " << Hex(c.source));
    const Converted converted = ConvertBytes(c.to, c.from, c.source);
    EXPECT_EQ(Hex(converted.bytes), Hex(c.result));
    EXPECT_EQ(converted.loss, c.loss);
  }
}

TEST(ConvertText, ThroughSixteenAndThirtyTwoBitUnits) {
  ActiveCodePage utf8(65001);
  const std::u16string smile16 = u"a\U0001F600";
  const std::int32_t smile32[] = {'a', 0x1F600};
  const std::u16string lone = u"a\xD83D";

  // Two 32-bit units become 5 UTF-8 bytes: 'a' and a four-byte sequence.
  Converted c = Convert("UTF-8", "UTF-32", smile32, 2);
  EXPECT_EQ(Hex(c.bytes), Hex("a\xF0\x9F\x98\x80"));
  // The code point above 0xFFFF becomes a surrogate pair: 3 units, 6 bytes.
  c = Convert<char16_t>("utf-16", "UTF-32", smile32, 2);
  EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(smile16.data()), 6));
  // From UTF-32 into GBK, and below from GBK into UTF-32, nothing converts and the count is 0.
  EXPECT_EQ(Convert("gbk", "UTF-32", smile32, 2).length, 0);
  EXPECT_EQ(Convert("", "UTF-32", smile32, 2).bytes, "a\xF0\x9F\x98\x80");  // "" is UTF-8 here

  // Three UTF-16 units give 2 code points. The second, 0x1F600, is stored little-endian as 00 F6
  // 01 00.
  c = Convert<std::int32_t>("UTF-32", "utf-16", smile16.data(), 3);
  EXPECT_EQ(c.length, 2);
  EXPECT_EQ(std::string(c.bytes, 4, 4), std::string("\x00\xF6\x01\x00", 4));
  c = Convert<std::int32_t>("UTF-32", "utf-16", lone.data(), 2);
  EXPECT_EQ(std::string(c.bytes, 4, 4), std::string("?\0\0\0", 4));  // invalid becomes "?"
  // A valid three-byte sequence, then 0xFF, which becomes "?" as a whole 32-bit unit.
  c = Convert<std::int32_t>("UTF-32", "UTF-8", "\xE4\xB8\xAD\xFF", 4);
  EXPECT_EQ(c.bytes, std::string("\x2D\x4E\x00\x00?\0\0\0", 8));
  EXPECT_EQ(Convert<std::int32_t>("UTF-32", "gbk", "ab", 2).length, 0);

  c = Convert("gbk", "utf-16", smile16.data(), 3);
  EXPECT_EQ(c.bytes, "a?");
  EXPECT_EQ(c.loss, 1);
  c = Convert<char16_t>("utf-16", "gbk", "\xD6\xD0", 2);
  EXPECT_EQ(c.bytes, std::string("\x2D\x4E", 2));
  // Big-endian UTF-16 goes through the byte path, so its length counts 2 bytes rather than 1 unit.
  c = Convert("UTF-8", "utf-16be", "\x4E\x2D", 2);  // big-endian bytes are a byte encoding
  EXPECT_EQ(c.bytes, Utf8(u8"中"));
}

TEST(ConvertText, RecordAndTargetHandling) {
  ActiveCodePage gbk(936);
  const std::string text = Utf8(u8"中ก");
  // The constructor starts with both toLength and lossFlag at 0.
  TextConverter converter("latin1", "UTF-8", text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(converter.toLength, 0);
  EXPECT_EQ(converter.lossFlag, 0);
  // 中 takes 2 GBK bytes and ก becomes "?" (1 byte), so the count is 3 and the loss flag is set.
  EXPECT_EQ(ConvertText(converter, nullptr, "gbk"), 3);  // the new name replaces the target
  EXPECT_EQ(converter.toEncoding, "gbk");
  EXPECT_EQ(converter.lossFlag, 1);
  // Into UTF-8 each character takes 3 bytes, giving 6.
  EXPECT_EQ(ConvertText(converter, nullptr, "UTF-8"), 6);
  EXPECT_EQ(converter.lossFlag, 0) << "cleared at the start of every conversion";

  // Empty input, or null data with a non-zero length, counts 0.
  TextConverter empty("gbk", "UTF-8", "", 0);
  EXPECT_EQ(ConvertText(empty, nullptr), 0);
  TextConverter missing("gbk", "UTF-8", nullptr, 5);
  EXPECT_EQ(ConvertText(missing, nullptr), 0);
}

TEST(EncodingUnitSize, FollowsTheRowTheTargetTakes) {
  // The answers must not depend on the active code page.
  for (int codePage : {65001, 936}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    EXPECT_EQ(EncodingUnitSize("UTF-32"), 4);
    EXPECT_EQ(EncodingUnitSize("UTF-32BE"), 4);
    EXPECT_EQ(EncodingUnitSize("utf-16"), 2);
    EXPECT_EQ(EncodingUnitSize("UCS-2LE"), 2);
    // Bytes through the platform: big-endian UTF-16 and the table's UTF-32 names.
    EXPECT_EQ(EncodingUnitSize("utf-16be"), 1);
    EXPECT_EQ(EncodingUnitSize("utf-32"), 1);
    EXPECT_EQ(EncodingUnitSize(""), 1) << "the active code page is a byte code page";
    EXPECT_EQ(EncodingUnitSize("UTF-8"), 1);
    EXPECT_EQ(EncodingUnitSize("gbk"), 1);
    EXPECT_EQ(EncodingUnitSize("no-such"), 1);
  }
}

// Every row, the empty name (the active code page) on either side included, under both
// active code pages: counting and converting agree, and the result fills exactly its units
// of EncodingUnitSize bytes. On a UTF-8 system the empty name takes the UTF-8 rows, so
// "UTF-32" from it gives 32-bit units, which a buffer sized in bytes could not hold.
TEST(ConvertText, RowsFitTheirUnitsUnderBothCodePages) {
  // Both case forms of each UTF-32 name appear, since they take different rows.
  const std::string names[] = {"",       "UTF-8",  "gbk",      "latin1",   "utf-16", "utf-16be",
                               "UTF-32", "utf-32", "UTF-32BE", "utf-32be", "no-such"};
  // Units that every source reads as some text: as 32-bit units "A中😀<", as bytes also "A中"
  // in UTF-8 (41 E4 B8 AD) and "中" in GBK (D6 D0).
  const std::int32_t source[] = {0x41, 0x4E2D, 0x1F600, 0x3C, -0x52471BBF, 0xD0D6, 0x20};
  for (int codePage : {65001, 936}) {
    ActiveCodePage active(codePage);
    for (const std::string& to : names) {
      for (const std::string& from : names) {
        SCOPED_TRACE(::testing::Message()
                     << "'" << from << "' -> '" << to << "' under " << codePage);
        // 28 source bytes read as 28, 14 or 7 units, depending on the source's unit size.
        const int length = static_cast<int>(sizeof source) / EncodingUnitSize(from);
        TextConverter converter(to, from, source, length);
        const int count = ConvertText(converter, nullptr);
        if (count == 0) continue;  // no row converts these
        const std::size_t bytes = static_cast<std::size_t>(count) * EncodingUnitSize(to);
        // 64 guard bytes of 0xA5 follow the exact size, so any write past count units shows up as
        // a changed guard.
        std::vector<unsigned char> destination(bytes + 64, 0xA5);
        // The capacity is exactly the count, with no spare unit.
        converter.toLength = count;
        EXPECT_EQ(ConvertText(converter, destination.data()), count);
        for (std::size_t i = bytes; i < destination.size(); ++i) {
          ASSERT_EQ(destination[i], 0xA5) << "written past the units at byte " << i;
        }
      }
    }
    // The row of the empty name into UTF-32: code points from UTF-8, nothing from GBK.
    const std::string chinese = codePage == 936 ? "\xD6\xD0" : "\xE4\xB8\xAD";
    TextConverter converter("UTF-32", "", chinese.data(), static_cast<int>(chinese.size()));
    // Under GBK the empty name gives no UTF-32 row, so the count is 0. Under UTF-8 it decodes one
    // code point.
    EXPECT_EQ(ConvertText(converter, nullptr), codePage == 936 ? 0 : 1);
  }
}

TEST(ConvertText, NeverWritesPastTheCapacity) {
  ActiveCodePage gbk(936);
  const std::string text = Utf8(u8"中文中文");
  const std::int32_t points[] = {0x4E2D, 0x4E2D, 0x4E2D};
  struct Case {
    const char* to;
    const char* from;
    const void* data;
    int length;
  };
  const Case cases[] = {
      {"gbk", "UTF-8", text.data(), 12},    {"UTF-8", "UTF-8", text.data(), 12},
      {"utf-16", "UTF-8", text.data(), 12}, {"UTF-8", "UTF-32", points, 3},
      {"utf-16", "UTF-32", points, 3},      {"UTF-32", "UTF-8", text.data(), 12},
  };
  for (const Case& c : cases) {
    TextConverter converter(c.to, c.from, c.data, c.length);
    const int needed = ConvertText(converter, nullptr);
    // With needed > 1, capacity needed - 1 is at least 1. When needed is 2, both capacities are 1.
    ASSERT_GT(needed, 1);
    // Far too small, and one unit short (the size a conversion must not round up to).
    for (int capacity : {1, needed - 1}) {
      SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " capacity " << capacity);
      // 256 bytes of 0xFF, enough for any capacity at any unit size.
      std::vector<std::int32_t> guarded(64, -1);  // room for any unit size
      const auto* bytes = reinterpret_cast<const unsigned char*>(guarded.data());
      converter.toLength = capacity;
      // A capacity too small for the whole result writes nothing counted and returns 0.
      EXPECT_EQ(ConvertText(converter, guarded.data()), 0);
      // Unit widths of the three target names used here, matching what EncodingUnitSize reports
      // for them.
      const int unitSize = std::string(c.to) == "UTF-32"   ? 4
                           : std::string(c.to) == "utf-16" ? 2
                                                           : 1;
      for (std::size_t i = capacity * unitSize; i < guarded.size() * 4; ++i) {
        ASSERT_EQ(bytes[i], 0xFF) << "written past the capacity at byte " << i;
      }
    }
  }
}

}  // namespace
