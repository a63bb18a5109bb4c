// Editing in place: the text edits produce, where they go, and an index that stays exactly
// what a fresh parse of the new text would build.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/active_code_page.h"
#include "tests/support/xml_doc_probe.h"
#include "xml/node_scanner.h"
#include "xml/xml_doc.h"

namespace {

constexpr int kNoLineBreak = 0x02;

TEST(Build, OneElementPerLine) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  ASSERT_TRUE(doc.AddElement("R x y"));
  ASSERT_TRUE(doc.AddChildElement("S"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.AddChildElement("V1", "1"));
  ASSERT_TRUE(doc.AddChildElement("V2", ""));
  ASSERT_TRUE(doc.LeaveElement());
  ASSERT_TRUE(doc.AddChildElement("T"));
  EXPECT_EQ(doc.GetText(), "<R x y>\r\n<S>\r\n<V1>1</V1>\r\n<V2/>\r\n</S>\r\n<T/>\r\n</R>\r\n");
  EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
  CXmlDoc reparsed;
  EXPECT_TRUE(reparsed.SetText(doc.GetText().c_str()));
}

TEST(Build, WherePlainAddsGo) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  ASSERT_TRUE(doc.AddElement("a"));
  EXPECT_EQ(doc.GetText(), "<a/>\r\n");
  ASSERT_TRUE(doc.AddElement("b"));  // behind the main element, at the top level
  EXPECT_EQ(doc.GetText(), "<a/>\r\n<b/>\r\n");
  CXmlDoc again;
  EXPECT_FALSE(again.SetText(doc.GetText().c_str()));
  EXPECT_EQ(again.GetResult(), "<root_has_sibling/>");
}

TEST(Build, ChildrenOfAnEmptyElementAndAfterTheChildPosition) {
  CXmlDoc doc;
  doc.SetText("<a/>\r\n");
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.AddChildElement("c", "1"));
  EXPECT_EQ(doc.GetText(), "<a>\r\n<c>1</c>\r\n</a>\r\n");
  ASSERT_TRUE(doc.AddChildElement("e", "3"));  // behind the child position
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindChildElement("c"));
  ASSERT_TRUE(doc.AddChildElement("d", "2"));  // right behind c
  EXPECT_EQ(doc.GetText(), "<a>\r\n<c>1</c>\r\n<d>2</d>\r\n<e>3</e>\r\n</a>\r\n");
  const XmlDocProbe probe(doc);
  EXPECT_EQ(probe.TagName(probe.Child()), "d");
  EXPECT_EQ(probe.Outline(), ReparsedOutline(doc));
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.AddChildElement("f"));  // no child position: behind the last child
  EXPECT_EQ(doc.GetText(), "<a>\r\n<c>1</c>\r\n<d>2</d>\r\n<e>3</e>\r\n<f/>\r\n</a>\r\n");
  EXPECT_EQ(probe.Outline(), ReparsedOutline(doc));
}

TEST(Build, AnOpenedEmptyElementsEndTagMatchesItsStartTag) {
  struct Case {
    std::string element;
    std::string opened;
  };
  const Case cases[] = {
      {"<R x y />", "<R x y ><c/></R>"},  // the first word of a name with blanks
      {"<a=b/>", "<a=b><c/></a>"},      // read back up to "=", which a parse still matches
      {"<n<n/>", "<n<n><c/></n<n>"},    // "n" would not match "n<n": the whole name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    CXmlDoc doc;
    doc.SetText(c.element.c_str());
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.AddChildElement("c", nullptr, kNoLineBreak));
    EXPECT_EQ(doc.GetText(), c.opened);
    EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
  }
}

// A text may end in a lead byte without its trail byte. An element added at the very end must
// not become that byte's trail on the next parse: a line break goes between them.
TEST(Build, GbkTrailingLeadByteSwallowsNoAppendedElement) {
  struct Case {
    int codePage;
    std::string text;
    int flags;
    std::string added;
  };
  const Case cases[] = {
      {936, "<p/>\xF3", 0, "<p/>\xF3\r\n<a/>\r\n"},
      {936, "<p/>\xF3", kNoLineBreak, "<p/>\xF3\r\n<a/>"},
      {936, "\xF3", 0, "\xF3\r\n<a/>\r\n"},
      {936, "<p/>\xB0\xA1\xF3", 0, "<p/>\xB0\xA1\xF3\r\n<a/>\r\n"},
      {936, "<p/>\xB0\xA1", 0, "<p/>\xB0\xA1<a/>\r\n"},  // a whole character
      {936, "<p/>\xA1\xF3", 0, "<p/>\xA1\xF3<a/>\r\n"},  // F3 is A1's trail byte
      {65001, "<p/>\xF3", 0, "<p/>\xF3<a/>\r\n"},          // no lead bytes in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.codePage));
    ActiveCodePage codePage(c.codePage);
    CXmlDoc doc;
    doc.SetText(c.text.c_str());
    ASSERT_TRUE(doc.AddElement("a", nullptr, c.flags));
    EXPECT_EQ(doc.GetText(), c.added);
    EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
  }
}

TEST(Build, WithoutLineBreaks) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  ASSERT_TRUE(doc.AddElement("r", nullptr, kNoLineBreak));
  ASSERT_TRUE(doc.AddChildElement("a", "1", kNoLineBreak));
  ASSERT_TRUE(doc.AddChildElement("b", nullptr, kNoLineBreak));
  ASSERT_TRUE(doc.AddElement("s", nullptr, kNoLineBreak));
  EXPECT_EQ(doc.GetText(), "<r><a>1</a><b/></r><s/>");
  EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
}

TEST(Build, DataIsEscapedAndReadsBackUnchanged) {
  const char* values[] = {"a<b & c>d",  "it's \"quoted\"",          "&amp; stays literal",
                          "  spaced  ", "\xE4\xB8\x8A\xE4\xBC\xA0", "-1"};
  CXmlDoc doc;
  doc.SetText(nullptr);
  doc.AddElement("r");
  for (const char* value : values) ASSERT_TRUE(doc.AddChildElement("v", value));
  ASSERT_TRUE(doc.AddChildElement("n", -42));
  EXPECT_NE(doc.GetText().find("<v>a&lt;b &amp; c&gt;d</v>"), std::string::npos);
  CXmlDoc read;
  ASSERT_TRUE(read.SetText(doc.GetText().c_str()));
  for (const char* value : values) {
    ASSERT_TRUE(read.FindChildElement("v"));
    EXPECT_EQ(read.GetChildText(), value);
  }
  ASSERT_TRUE(read.FindChildElement("n"));
  EXPECT_EQ(read.GetChildText(), "-42");
}

TEST(Build, Refusals) {
  CXmlDoc doc;
  doc.SetText("<r><u></r>");  // u is unended
  const std::string before = doc.GetText();
  EXPECT_FALSE(doc.AddChildElement("x")) << "no main element";
  EXPECT_FALSE(doc.SetAttribute("a", "1")) << "no main element";
  ASSERT_TRUE(doc.FindChildElement("u"));
  ASSERT_TRUE(doc.EnterElement());
  // Into an unended element: it has no end tag to write before.
  EXPECT_FALSE(doc.AddChildElement("x"));
  EXPECT_FALSE(doc.AddElement(nullptr));
  EXPECT_EQ(doc.GetText(), before);
}

TEST(SetAttribute, WritesDoubleQuotedEscapedValues) {
  struct Case {
    std::string element;
    const char* name;
    const char* value;
    std::string result;
  };
  const Case cases[] = {
      {"<a/>", "n", "v", "<a n=\"v\"/>"},
      {"<a />", "n", "v", "<a n=\"v\" />"},
      {"<a></a>", "n", "v", "<a n=\"v\"></a>"},
      {"<a x='1'/>", "x", "2", "<a x=\"2\"/>"},
      {"<a x=1 y=\"2\">t</a>", "x", "3", "<a x=\"3\" y=\"2\">t</a>"},
      {"<a x=\"1\"/>", "y", "2", "<a x=\"1\" y=\"2\"/>"},  // in the order first set
      {"<a n=\"\"/>", "n", "it's <\"&\">", "<a n=\"it&apos;s &lt;&quot;&amp;&quot;&gt;\"/>"},
      {"<a x/>", "x", "1", "<a x=\"1\"/>"},  // a name without value gets one
      {"<a x y='2'/>", "x", "1", "<a x=\"1\" y='2'/>"},
      {"<a  b = '1'  >x</a>", "b", "22", "<a  b = \"22\"  >x</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    CXmlDoc doc;
    doc.SetText(("<r>" + c.element + "<z/></r>").c_str());
    ASSERT_TRUE(doc.FindChildElement());
    ASSERT_TRUE(doc.EnterElement());  // the element is main now
    ASSERT_TRUE(doc.SetAttribute(c.name, c.value));
    EXPECT_EQ(doc.GetText(), "<r>" + c.result + "<z/></r>");
    EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
  }
}

// The value of attribute `name` in the start tag at the beginning of `text`, or "-" when
// the tag has none.
std::string ValueIn(const std::string& text, const char* name) {
  NodeScanner scanner(text, 0, 1);
  return scanner.FindAttribute(name) ? std::string(scanner.Token()) : "-";
}

// Tags whose values begin with a character that may end a tag, whose slash before ">" is
// part of a value, or that end in a "=" with no value: the attribute set reads back, the
// other one keeps its value, and the element stays as it was parsed (empty, unended or not).
TEST(SetAttribute, OddTagEndsKeepTheTagAndTheOtherValues) {
  struct Case {
    std::string element;
    const char* name;
    const char* other;
    std::string result;
  };
  const Case cases[] = {
      {"<a x=y/>", "z", "x", "<a x=y/ z=\"v\">"},  // unended: the slash is part of x's value
      {"<a x=y/>", "x", "z", "<a x=\"v\">"},
      {"<a x=/>", "z", "x", "<a x=/ z=\"v\">"},
      {"<a x=/></a>", "x", "z", "<a x=\"v\"></a>"},
      {"<a x= />", "z", "x", "<a x z=\"v\"= />"},  // empty: "/>" ends it, x has no value
      {"<a x= />", "x", "z", "<a x=\"v\"= />"},
      {"<a x=>", "z", "x", "<a x z=\"v\"=>"},
      {"<a x=/y z=1></a>", "z", "x", "<a x=/y z=\"v\"></a>"},
      {"<a x=?y z=1></a>", "z", "x", "<a x=?y z=\"v\"></a>"},
      {"<a x='>' z=1></a>", "z", "x", "<a x='>' z=\"v\"></a>"},
      {"<a x='>' z=1></a>", "x", "z", "<a x=\"v\" z=1></a>"},
      // With an end tag, the slash before ">" is a stray byte the parser read as nothing;
      // text written in front of it would make the tag an empty element's, so it goes.
      {"<a b/><c/></a>", "z", "b", "<a b z=\"v\"><c/></a>"},
      {"<a b/><c/></a>", "b", "z", "<a b=\"v\"><c/></a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element + " " + c.name);
    CXmlDoc doc;
    doc.SetText(c.element.c_str());
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.SetAttribute(c.name, "v"));
    EXPECT_EQ(doc.GetText(), c.result);
    EXPECT_EQ(ValueIn(doc.GetText(), c.name), "v");
    EXPECT_EQ(ValueIn(doc.GetText(), c.other), ValueIn(c.element, c.other));
    EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
  }
}

TEST(SetAttribute, ReplacesAndKeepsThePositions) {
  CXmlDoc doc;
  doc.SetText("<r>\r\n<a/>\r\n<b>x</b>\r\n</r>");
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.EnterElement());
  const XmlDocProbe probe(doc);
  const ElementPos main = probe.Main();
  ASSERT_TRUE(doc.SetAttribute("n", 7));
  ASSERT_TRUE(doc.SetAttribute("n", -12345));
  ASSERT_TRUE(doc.SetAttribute("m", "v"));
  EXPECT_EQ(doc.GetText(), "<r>\r\n<a n=\"-12345\" m=\"v\"/>\r\n<b>x</b>\r\n</r>");
  EXPECT_EQ(probe.Main(), main);
  EXPECT_EQ(probe.Outline(), ReparsedOutline(doc));
  doc.LeaveElement();
  ASSERT_TRUE(doc.FindChildElement("b"));
  EXPECT_EQ(doc.GetChildText(), "x");
}

// Edits in many places of a parsed document, each checked against a fresh parse.
TEST(Edits, KeepTheIndexExact) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.SetText(
      "<?xml version=\"1.0\"?>\r\n<r a='1'>\r\n  <s>\r\n    <v>1</v>\r\n    <w/>\r\n  </s>\r\n"
      "  <t>text</t>\r\n  <u><x/><y/></u>\r\n</r>\r\n<!-- tail -->\r\n"));
  const XmlDocProbe probe(doc);
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(probe.Outline(), ReparsedOutline(doc));
  };
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindChildElement("s"));
  ASSERT_TRUE(doc.AddChildElement("s2", "after s"));
  check("a child after s");
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.SetAttribute("long", std::string(300, 'q').c_str()));
  check("an attribute on s2");
  ASSERT_TRUE(doc.AddChildElement("deep", "1"));
  check("a child of s2");
  ASSERT_TRUE(doc.LeaveElement());
  ASSERT_TRUE(doc.FindChildElement("u"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindChildElement("x"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.AddChildElement("inside x", nullptr, kNoLineBreak));
  check("a child of the empty x");
  ASSERT_TRUE(doc.SetAttribute("k", "v"));
  check("an attribute on x");
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.SetAttribute("a", "2"));
  check("the root's attribute");
  ASSERT_TRUE(doc.AddChildElement("last"));
  check("the root's last child");
  EXPECT_NE(doc.GetText().find("<y/></u>\r\n<last/>\r\n</r>\r\n<!-- tail -->"), std::string::npos);
}

}  // namespace
