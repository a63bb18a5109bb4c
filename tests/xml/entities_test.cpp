// Escaping text and attribute values, and decoding references into the active code page.
#include "xml/entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "xml/entity_table.h"

namespace {

TEST(EscapeText, TextAndAttributeModes) {
  struct Case {
    std::string text;
    int options;
    std::string escaped;
  };
  const Case cases[] = {
      {"a<b & c>d", 0, "a&lt;b &amp; c&gt;d"},
      {"it's \"x\"", 0, "it's \"x\""},
      {"it's \"x\"", kEscapeAttribute, "it&apos;s &quot;x&quot;"},
      {"<&>\"'", kEscapeAttribute, "&lt;&amp;&gt;&quot;&apos;"},
      {"it's", 0x1 | 0x200, "it's"},  // other option bits change nothing
      {"it's", 0x1 | kEscapeAttribute, "it&apos;s"},
      {"&amp;", 0, "&amp;amp;"},
      {"", 0, ""},
      {"", kEscapeAttribute, ""},
      {Utf8(u8"中文<名>"), 0, Utf8(u8"中文&lt;名&gt;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeText(c.text.c_str(), c.options), c.escaped);
  }
  EXPECT_EQ(EscapeText(nullptr), "");
}

TEST(EscapeText, GrowsForTextsOfNothingButSpecials) {
  const std::string ampersands(100000, '&');
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "&amp;";
  EXPECT_EQ(EscapeText(ampersands.c_str()), expected);
}

TEST(EscapeText, DoubleByteCharactersAreCopiedWhole) {
  // In Johab a trail byte may be "<" or ">"; in UTF-8 the same bytes are separate characters.
  ActiveCodePage johab(1361);
  EXPECT_EQ(Hex(EscapeText("\x88<\x88>a<")), Hex("\x88<\x88>a&lt;"));
  EXPECT_EQ(Hex(EscapeText("a\x88")), Hex("a\x88"));  // a lone lead byte at the end
  ActiveCodePage utf8(65001);
  EXPECT_EQ(Hex(EscapeText("\x88<")), Hex("\x88&lt;"));
}

TEST(UnescapeText, DecodesNamedAndNumericReferences) {
  ActiveCodePage utf8(65001);
  struct Case {
    std::string text;
    std::string plain;
  };
  const Case cases[] = {
      {"&lt;&amp;&gt;&quot;&apos;", "<&>\"'"},
      {"&LT;&Amp;&GT;", "<&>"},
      {"&#60;&#x3C;&#X3c;", "<<<"},
      {"&#65abc;", "A"},  // read as strtol reads a number
      {"&# 65;&#+66;", "AB"},
      {"&#00000065;", "A"},  // a name of 9 bytes, the longest collected
      {"&#20013;", "\xE4\xB8\xAD"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&nbsp;&diams;", "\xC2\xA0\xE2\x99\xA6"},
      {"&Agrave;&agrave;&AGRAVE;", "\xC3\x80\xC3\xA0\xC3\xA0"},
      {"&Dagger;&dagger;", "\xE2\x80\xA1\xE2\x80\xA0"},
      {"&thetasym;", "\xCF\x91"},
      {"a&lt;b&gt;&#99;", "a<b>c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Hex(UnescapeText(c.text.c_str())), Hex(c.plain));
  }
  EXPECT_EQ(UnescapeText(nullptr), "");
}

TEST(UnescapeText, LeavesWhatItCannotDecodeAsWritten) {
  ActiveCodePage utf8(65001);
  const std::string unchanged[] = {
      "&#0;",
      "&#x;",
      "&#;",
      "&;",
      "&nosuch;",
      "&toolongname;",
      "&amp",
      "a & b",
      "&&lt",
      "&\xB0;",
      "&a\xB0;",
      // Values that are no Unicode character are not wrapped into another one.
      "&#-60;",
      "&#x110000;",
      "&#xD800;",
      "&#xDFFF;",
      "&#99999999999999999999;",
  };
  for (const std::string& text : unchanged) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Hex(UnescapeText(text.c_str())), Hex(text));
  }
  EXPECT_EQ(UnescapeText("&&lt;"), "&<");  // after a stray "&" the text is read on
  EXPECT_EQ(UnescapeText("&x&lt;"), "&x<");
}

TEST(UnescapeText, StopsAtTheGivenLength) {
  EXPECT_EQ(UnescapeText("&lt;x", 3), "&lt");
  EXPECT_EQ(UnescapeText("&lt;x", 4), "<");
  EXPECT_EQ(UnescapeText("ab\0&lt;", 7), std::string("ab\0<", 4));
  // Exactly sized heap buffers without a terminating zero, so a sanitizer sees overreads.
  for (const std::string& text : {std::string("&lt"), std::string("&#6"), std::string("\xD6")}) {
    std::vector<char> exact(text.begin(), text.end());
    ActiveCodePage gbk(936);
    EXPECT_EQ(UnescapeText(exact.data(), static_cast<int>(exact.size())), text);
  }
}

TEST(UnescapeText, DecodesIntoTheActiveCodePage) {
  ActiveCodePage gbk(936);
  EXPECT_EQ(Hex(UnescapeText("&#20013;&#x6587;")), Hex("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(Hex(UnescapeText("&euro;")), Hex("\x80"));
  EXPECT_EQ(UnescapeText("&#x0E01;&thetasym;"), "&#x0E01;&thetasym;");  // not in GBK
  EXPECT_EQ(UnescapeText("&#x1F600;"), "&#x1F600;");  // GBK has no four-byte forms
  // A lead byte takes the byte after it, even an ampersand.
  EXPECT_EQ(Hex(UnescapeText("\x81&lt;")), Hex("\x81&lt;"));
  ActiveCodePage utf8(65001);
  EXPECT_EQ(Hex(UnescapeText("\x81&lt;")), Hex("\x81<"));
}

TEST(EscapeAndUnescape, RoundTrip) {
  const std::string texts[] = {
      "plain",
      "a<b & c>d",
      "it's \"quoted\"",
      "&amp; is literal",
      "&#60; too",
      "",
      Utf8(u8"上传到 <我的FTP服务器> & 'x'"),
  };
  for (int codePage : {65001, 936}) {
    ActiveCodePage active(codePage);
    for (const std::string& text : texts) {
      for (int options : {0, kEscapeAttribute}) {
        SCOPED_TRACE(::testing::Message() << codePage << " " << options << " " << text);
        EXPECT_EQ(UnescapeText(EscapeText(text.c_str(), options).c_str()), text);
      }
    }
  }
}

TEST(EntityTable, HtmlReferencesAndApos) {
  EXPECT_EQ(EntityTable.size(), 253u);
  int pairs = 0;
  for (const Entity& e : EntityTable) {
    std::string lower(e.name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != e.name && EntityCodePoint(lower) != e.codePoint) ++pairs;
  }
  EXPECT_EQ(pairs, 64);
  struct Case {
    const char* name;
    int codePoint;
  };
  const Case cases[] = {{"nbsp", 160},  {"diams", 9830}, {"apos", 39},   {"euro", 8364},
                        {"darr", 8595}, {"dArr", 8659},  {"DARR", 8595}, {"nosuch", 0},
                        {"", 0},        {"thetasymx", 0}};
  for (const Case& c : cases) EXPECT_EQ(EntityCodePoint(c.name), c.codePoint) << c.name;
}

}  // namespace
