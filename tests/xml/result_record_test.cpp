// Writing findings into a result text.
#include "xml/result_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AppendResult, ChoosesTheAttributesByFlags) {
  struct Case {
    const char* text;
    int flags;
    int number;
    int number2;
    std::string finding;
  };
  const Case cases[] = {
      {nullptr, 0, -1, -1, "<k/>"},
      {"t", 0, -1, -1, R"(<k tagname="t"/>)"},
      {"t", kResultType, -1, -1, R"(<k type="t"/>)"},
      {"t", kResultEncoding, -1, -1, R"(<k encoding="t"/>)"},
      {"t", kResultMsg, -1, -1, R"(<k msg="t"/>)"},
      {"t", kResultType | kResultEncoding | kResultMsg, -1, -1, R"(<k type="t"/>)"},
      {"t", kResultEncoding | kResultMsg, -1, -1, R"(<k encoding="t"/>)"},
      {"", 0, -1, -1, R"(<k tagname=""/>)"},
      {nullptr, 0, 5, -1, R"(<k offset="5"/>)"},
      {nullptr, kResultN, 2, -1, R"(<k n="2"/>)"},
      {nullptr, kResultCount, -1, -1, R"(<k count="-1"/>)"},
      {nullptr, kResultLength, 7, -1, R"(<k length="7"/>)"},
      {nullptr, kResultN | kResultCount | kResultLength, 1, -1, R"(<k n="1"/>)"},
      {nullptr, kResultCount | kResultLength, 1, -1, R"(<k count="1"/>)"},
      {nullptr, 0, -1, 9, R"(<k offset2="9"/>)"},
      {"b", 0, 3, 7, R"(<k tagname="b" offset="3" offset2="7"/>)"},
      {"a<b>&\"'", kResultMsg, -1, -1, R"(<k msg="a&lt;b&gt;&amp;&quot;&apos;"/>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    std::string result;
    AppendResult(result, "k", c.text, c.flags, c.number, c.number2);
    EXPECT_EQ(result, c.finding);
  }
}

TEST(AppendResult, AppendsWithoutLineBreaksAndUpdates) {
  std::string result;
  AppendResult(result, "read", "GBK", kResultEncoding, 10);
  AppendResult(result, "bom", "UTF-8", kResultEncoding);
  EXPECT_EQ(result, R"(<read encoding="GBK" offset="10"/><bom encoding="UTF-8"/>)");
  AppendResult(result, "read", "UTF-8", kResultEncoding | kResultUpdate);
  EXPECT_EQ(result, R"(<read encoding="UTF-8" offset="10"/><bom encoding="UTF-8"/>)");
  AppendResult(result, "missing", "x", kResultUpdate);
  EXPECT_EQ(result, R"(<read encoding="UTF-8" offset="10"/><bom encoding="UTF-8"/>)");
}

TEST(AppendResult, StopsGrowingAtAboutAThousandCharacters) {
  std::string result;
  while (result.size() < 999) result += "x";
  AppendResult(result, "long_finding", std::string(200, 'y').c_str(), kResultMsg);
  EXPECT_GT(result.size(), 1150u);  // one more finding, well past the limit
  const std::string full = result;
  AppendResult(result, "dropped", nullptr, 0);
  EXPECT_EQ(result, full);
}

}  // namespace
