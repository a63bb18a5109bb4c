// The node scanner: tokens, their kinds and extents, and attributes inside a start tag.
#include "xml/node_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/active_code_page.h"

namespace {

// Every token of `text` as "kind:start+length", with "/" after empty elements.
std::string Tokens(const std::string& text) {
  NodeScanner scanner(text, 0);
  NodeInfo node;
  std::string tokens;
  while (scanner.NextNode(node) != kNodeEndOfText) {
    tokens += std::to_string(node.kind) + ":" + std::to_string(node.start) + "+" +
              std::to_string(node.length) + ((node.nodeFlags & kNodeEmptyElement) ? "/" : "") + " ";
  }
  return tokens;
}

TEST(NextNode, CutsTextIntoTokens) {
  struct Case {
    std::string text;
    std::string tokens;
  };
  const Case cases[] = {
      {"<a>x</a>", "1:0+3 2:3+1 0:4+4 "},
      {"<a/> \r\n<b />", "1:0+4/ 4:4+3 1:7+5/ "},
      {"a > b<c>", "2:0+3 2:3+2 1:5+3 "},  // text also ends just after ">"
      {" x ", "2:0+3 "},
      {"<?xml v='1'?><!-- - --><![CDATA[ <> ]]>", "16:0+13 32:13+10 8:23+16 "},
      {"<!-->", "32:0+5 "},  // the terminator may overlap the opening
      {"x<?>", "2:0+1 16:1+3 "},
      {"<!DOCTYPE r [ <!ELEMENT r ANY> <!ATTLIST r a CDATA '>'> ]>x", "64:0+58 2:58+1 "},
      {"<a b='>' c=\">\" d=>>", "1:0+18 2:18+1 "},
      {"<a b >'>", "1:0+6 2:6+2 "},  // a quote not after "=" is an ordinary character
      {"< a><b>", "-1:0+4 1:4+3 "},
      {"<<b>", "-1:0+1 1:1+3 "},        // an error token ends before the next "<"
      {"<!x '<' >", "-1:0+5 -1:5+4 "},  // even inside quotes
      {"</a b='>' >", "0:0+8 2:8+3 "},  // in end tags quotes mean nothing
      {"<a", "-1:0+2 "},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

TEST(NextNode, NamesAndFindingsOfTheToken) {
  NodeScanner scanner("<item id='1'><?pi x?></item>< x>", 0);
  NodeInfo node;
  scanner.NextNode(node);
  EXPECT_EQ(scanner.Token(), "item");
  scanner.NextNode(node);
  EXPECT_EQ(scanner.Token(), "pi");
  scanner.NextNode(node);
  EXPECT_EQ(scanner.Token(), "item");
  EXPECT_EQ(node.findings, "");
  EXPECT_EQ(scanner.NextNode(node), kNodeError);
  EXPECT_EQ(node.findings, R"(<first_tag_syntax offset="28"/>)");
  EXPECT_EQ(scanner.NextNode(node), kNodeEndOfText);
  EXPECT_EQ(node.findings, "");
  EXPECT_EQ(node.start, 0);
  EXPECT_EQ(node.length, 0);
}

TEST(NameEquals, ComparesUpToADelimiterOfTheName) {
  struct Case {
    const char* token;
    const char* name;
    bool equal;
  };
  const Case cases[] = {
      {"Name", "Name", true},  {"Name", "Name[0]", true},  {"Name", "Names", false},
      {"Name", "name", false}, {"Name[0]", "Name", false}, {"a", "a b", true},
      {"a", "a/b", true},      {"a", "a=b", true},         {"a", "a]", true},
      {"", "", true},          {"abc", "ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameEquals(c.token, c.name), c.equal) << c.token << " ~ " << c.name;
  }
}

TEST(FindAttribute, FindsValuesNamesAndTheTagsEnd) {
  struct Case {
    std::string tag;
    const char* name;
    bool found;
    std::string token;  // the value, or the name when it has none
    bool quoted;
  };
  const Case cases[] = {
      {"<a x=\"1\" y='2'>", "y", true, "2", true},
      {"<a x=\"1\" y='2'>", "x", true, "1", true},
      {"<a x = 1 y=2>", "x", true, "1", false},
      {"<a x=1/>", "x", true, "1/", false},
      {"<a x y=2>", "x", true, "x", false},  // no value: the name
      {"<a x>", "x", true, "x", false},
      {"<a y='x' x='3'>", "x", true, "3", true},  // values are not names
      {"<a xy='1'>", "x", false, "", false},
      {"<a/>", "a", false, "", false},  // the tag's name is no attribute
      {"<?xml version=\"1.0\" encoding=\"GBK\"?>", "encoding", true, "GBK", true},
      {"<a x='1' ", "z", false, "", false},
      // After "=", "/" and "?" begin a value in a start tag, as the parser reads it there,
      // except the slash of an empty element's "/>"; quotes make any token a value.
      {"<a x=/y z=1>", "x", true, "/y", false},
      {"<a x=/y z=1>", "z", true, "1", false},
      {"<a x=?y z=1>", "z", true, "1", false},
      {"<a x=/>", "x", true, "/", false},
      {"<a x= />", "x", true, "x", false},
      {"<a x= / z=1>", "z", true, "1", false},
      {"<a x='>' z=1>", "z", true, "1", false},
      {"<a x='>' z=1>", "x", true, ">", true},
      {"<a x=\"/\" y='?' z=1>", "z", true, "1", false},
      {"<a x=1 / z=2>", "z", false, "", false},  // "/" not after "=": the tag ends
      {"<a x=1 ?z=2>", "z", false, "", false},
      // In a processing instruction "?" ends it, after "=" too.
      {"<?xml version=\"1.0\" encoding=?>", "encoding", true, "encoding", false},
      {"<?xml encoding=/?>", "encoding", true, "encoding", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " " + c.name);
    NodeScanner scanner(c.tag, 0, 1);
    ASSERT_EQ(scanner.FindAttribute(c.name), c.found);
    if (!c.found) continue;
    EXPECT_EQ(scanner.Token(), c.token);
    EXPECT_EQ((scanner.Flags() & kScannerQuoted) != 0, c.quoted);
  }
}

TEST(FindAttribute, FailureLeavesThePositionBehindTheLastToken) {
  struct Case {
    std::string tag;
    int position;
  };
  const Case cases[] = {
      {"<a x='1'  />", 8},  // just after x='1', before the blanks
      {"<a x=y/>", 7},      // after the value "y/": the element is not empty
      // A "=" with nothing after it would take what is written behind it as its value.
      {"<a x= />", 4},
      {"<a x=>", 4},
      {"<a =>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    NodeScanner scanner(c.tag, 0, 1);
    EXPECT_FALSE(scanner.FindAttribute("z"));
    EXPECT_EQ(scanner.Position(), c.position);
  }
}

}  // namespace
