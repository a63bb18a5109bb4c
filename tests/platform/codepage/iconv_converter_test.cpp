// The iconv pass: replacement of refused input without ever stepping past the input.
#include "platform/codepage/iconv_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::detail::IconvHandle;

std::u16string Decode(const char* iconvName, const std::string& bytes) {
  IconvHandle toWide(platform::detail::kWideName, iconvName);
  EXPECT_TRUE(toWide.Valid());
  std::vector<char> exact(bytes.begin(), bytes.end());  // no terminator for a sanitizer to miss
  std::u16string wide(bytes.size() + 2, u'\0');
  const std::int64_t counted =
      platform::detail::ToWideByIconv(toWide.Get(), exact.data(), exact.size(), nullptr, 0);
  const std::int64_t written = platform::detail::ToWideByIconv(
      toWide.Get(), exact.data(), exact.size(), wide.data(), wide.size());
  EXPECT_EQ(counted, written);
  wide.resize(written < 0 ? 0 : written);
  return wide;
}

TEST(ToWideByIconv, RefusedSequenceConsumedByTheDecoderAtTheEnd) {
  // UHC consumes A2 E8 before refusing it; skipping one more byte ran past the input.
  EXPECT_EQ(Decode("UHC", "A\xA2\xE8"), u"A\uFFFD");
}

TEST(ToWideByIconv, ReplacesRefusedAndCutOffSequences) {
  EXPECT_EQ(Decode("GB18030", "a\x81\x30"), u"a\uFFFD");  // a four-byte form cut off
  EXPECT_EQ(Decode("GB18030",
                   "\xFF"
                   "b"),
            u"\uFFFD"
            "b");
  EXPECT_EQ(Decode("ISO-2022-JP", "\x1B$BF|\x1B(Bx"), u"日x");
}

}  // namespace
