// The lookup tables convert exactly as iconv does, for every byte pair and every BMP unit.
#include "platform/codepage/codepage_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/iconv_converter.h"

namespace {

using platform::detail::CodePageTable;
using platform::detail::IconvHandle;

// Pairs a code page number with the name iconv knows it by.
struct Page {
  int codePage;
  const char* iconvName;
};

// Lets gtest print a Page as its number in failure messages.
void PrintTo(const Page& page, std::ostream* os) {
  *os << page.codePage;
}

// For each Page, both iconv handles are opened by member initializers before SetUp runs; SetUp
// then builds the table from them and the page's lead bytes.
class TableAgainstIconv : public ::testing::TestWithParam<Page> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_toWide.Valid() && m_fromWide.Valid());
    m_table = CodePageTable::Build(m_toWide.Get(), m_fromWide.Get(),
                                   platform::LeadBytesOf(GetParam().codePage));
    ASSERT_NE(m_table, nullptr) << "no table, so this code page would convert slowly";
  }

  // The buffer holds one unit per input byte and is cut down to the count the table returns.
  std::u16string TableToWide(const std::string& bytes) {
    std::u16string wide(bytes.size(), u'\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    wide.resize(m_table->ToWide(in, bytes.size(), wide.data(), wide.size()));
    return wide;
  }
  // Four extra units give iconv room of its own; the result is cut to its count.
  std::u16string IconvToWide(const std::string& bytes) {
    std::u16string wide(bytes.size() + 4, u'\0');
    wide.resize(platform::detail::ToWideByIconv(m_toWide.Get(), bytes.data(), bytes.size(),
                                                wide.data(), wide.size()));
    return wide;
  }
  // Two bytes per unit for the table; iconv gets four per unit plus eight, and both are cut to the
  // returned length.
  std::string TableToNarrow(const std::u16string& wide, bool& used) {
    std::string bytes(wide.size() * 2, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    bytes.resize(m_table->FromWide(wide.data(), wide.size(), out, bytes.size(), &used));
    return bytes;
  }
  std::string IconvToNarrow(const std::u16string& wide, bool& used) {
    std::string bytes(wide.size() * 4 + 8, '\0');
    bytes.resize(platform::detail::FromWideByIconv(m_fromWide.Get(), wide.data(), wide.size(),
                                                   bytes.data(), bytes.size(), &used));
    return bytes;
  }

  IconvHandle m_toWide{platform::detail::kWideName, GetParam().iconvName};
  IconvHandle m_fromWide{GetParam().iconvName, platform::detail::kWideName};
  std::unique_ptr<CodePageTable> m_table;
};

// glibc's UHC decoder reports A2 E8 as refused only after consuming it, so iconv resumes
// one byte later than for any other refused pair; the table treats it like the others.
bool IconvMisreports(int codePage, int first, int second) {
  return codePage == 949 && first == 0xA2 && second == 0xE8;
}

TEST_P(TableAgainstIconv, DecodesEveryByteAndPairAlike) {
  // Each pair stands alone and in a stream after "x", and with a byte after it.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      if (IconvMisreports(GetParam().codePage, first, second)) continue;
      const std::string bytes = {static_cast<char>(first), static_cast<char>(second), 'x'};
      // The first byte alone checks a lead byte cut off at the end, the pair checks it complete,
      // and the trailing "x" checks that decoding resumes at the right place.
      for (const std::string& text : {bytes.substr(0, 1), bytes.substr(0, 2), bytes}) {
        // FAIL returns from the test at the first mismatch, so only the first differing input is
        // reported.
        if (TableToWide(text) != IconvToWide(text)) {
          FAIL() << "bytes " << first << " " << second << " length " << text.size();
        }
      }
    }
  }
}

TEST_P(TableAgainstIconv, EncodesEveryUnitAlike) {
  // Every BMP unit, lone surrogates D800 to DFFF included, is followed by "x" so that the state
  // after it is compared too.
  for (int unit = 0; unit < 0x10000; ++unit) {
    const std::u16string wide = {static_cast<char16_t>(unit), u'x'};
    bool tableUsed = false, iconvUsed = false;
    const std::string table = TableToNarrow(wide, tableUsed);
    const std::string iconv = IconvToNarrow(wide, iconvUsed);
    if (table != iconv || tableUsed != iconvUsed) FAIL() << "unit " << unit;
  }
  // A complete pair outside the BMP, and a high surrogate left alone at the end of the text.
  for (const std::u16string& pair : {std::u16string(u"\U0001F600x"), std::u16string(u"\xDBFF")}) {
    bool tableUsed = false, iconvUsed = false;
    EXPECT_EQ(TableToNarrow(pair, tableUsed), IconvToNarrow(pair, iconvUsed));
    EXPECT_EQ(tableUsed, iconvUsed);
  }
}

// The name generator makes each instance's name its code page number.
INSTANTIATE_TEST_SUITE_P(CodePages, TableAgainstIconv,
                         ::testing::Values(Page{932, "WINDOWS-31J"}, Page{936, "CP936"},
                                           Page{949, "UHC"}, Page{950, "CP950"},
                                           Page{1361, "JOHAB"}, Page{1252, "CP1252"},
                                           Page{437, "IBM437"}, Page{866, "IBM866"},
                                           Page{28591, "ISO-8859-1"}, Page{20866, "KOI8-R"},
                                           Page{874, "CP874"}),
                         [](const auto& info) { return std::to_string(info.param.codePage); });

}  // namespace
