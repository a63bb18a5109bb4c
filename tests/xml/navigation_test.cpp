// Navigation with the three positions and reading the text of elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/active_code_page.h"
#include "tests/support/xml_doc_probe.h"
#include "xml/xml_doc.h"

namespace {

// The root's start tag holds two words and only the part before the blank is its name, so the root
// reads as "Uploader". The CRLF breaks lie between elements, and Server's children come in the
// order Name[0], Name, Name[1], Host[0].
const char* const kConfig =
    "<Uploader Config>\r\n"
    "<Server>\r\n"
    "<Name[0]>first</Name[0]>\r\n"
    "<Name>plain</Name>\r\n"
    "<Name[1]>second</Name[1]>\r\n"
    "<Host[0]>ftp.example.com</Host[0]>\r\n"
    "</Server>\r\n"
    "<Delay>5</Delay>\r\n"
    "</Uploader Config>\r\n";

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_doc.SetText(kConfig)); }
  // Gives the tag name at the probe's child position, after a successful FindChildElement has
  // selected that child.
  std::string Child() const { return XmlDocProbe(m_doc).TagName(XmlDocProbe(m_doc).Child()); }
  CXmlDoc m_doc;
};

TEST_F(Navigation, ReadsValuesAsTheConfigurationLoaderDoes) {
  m_doc.ResetPosition();
  ASSERT_TRUE(m_doc.FindChildElement("Server"));  // selects the root first
  EXPECT_EQ(XmlDocProbe(m_doc).TagName(XmlDocProbe(m_doc).Main()), "Uploader");
  // Entering makes Server the main element, so the next searches run among Server's children;
  // LeaveElement below returns to the root, with Server as the child again.
  ASSERT_TRUE(m_doc.EnterElement());
  ASSERT_TRUE(m_doc.FindChildElement("Name[0]"));
  EXPECT_EQ(m_doc.GetChildText(), "first");
  // The index only takes part in the byte comparison: "Name" matches "Name[0]", "Name[1]"
  // does not.
  ASSERT_TRUE(m_doc.FindChildElement("Name[0]"));
  EXPECT_EQ(m_doc.GetChildText(), "plain");
  // The search resumes after "Name" and reaches only Name[1] and Host[0], and neither matches.
  EXPECT_FALSE(m_doc.FindChildElement("Name[0]"));
  EXPECT_EQ(m_doc.GetChildText(), "plain") << "a failed search keeps the previous child";
  ASSERT_TRUE(m_doc.FindChildElement("Host[0]"));
  EXPECT_EQ(m_doc.GetChildText(), "ftp.example.com");
  ASSERT_TRUE(m_doc.LeaveElement());
  ASSERT_TRUE(m_doc.FindChildElement("Delay"));
  EXPECT_EQ(m_doc.GetChildText(), "5");
}

TEST_F(Navigation, SearchesContinueAfterTheCurrentChild) {
  m_doc.ResetPosition();
  ASSERT_TRUE(m_doc.FindChildElement("Delay"));
  EXPECT_FALSE(m_doc.FindChildElement("Server")) << "values are found only in file order";
  m_doc.ResetPosition();
  std::vector<std::string> found;
  ASSERT_TRUE(m_doc.FindChildElement("Server"));
  ASSERT_TRUE(m_doc.EnterElement());
  while (m_doc.FindChildElement()) found.push_back(Child());
  EXPECT_EQ(found, (std::vector<std::string>{"Name[0]", "Name", "Name[1]", "Host[0]"}));
}

TEST_F(Navigation, PathsThatFindNothing) {
  m_doc.ResetPosition();
  ASSERT_TRUE(m_doc.FindChildElement("Server"));
  ASSERT_TRUE(m_doc.EnterElement());
  for (const char* path : {"Nam", "Names", "name", "Name[01]", "Name[x]", "Name[0", "Name[0]x",
                           "Name x", "Host[1]", "Name[]"}) {
    EXPECT_FALSE(m_doc.FindChildElement(path)) << path;
    // No search has succeeded yet, so the child position stays 0 after each miss.
    EXPECT_EQ(XmlDocProbe(m_doc).Child(), 0) << path;
  }
  // Name[0] is skipped because its index differs; the plain Name after it matches.
  EXPECT_TRUE(m_doc.FindChildElement("Name[10]"));  // a plain "Name" matches any index
  EXPECT_EQ(Child(), "Name");
  EXPECT_TRUE(m_doc.FindChildElement("Name[1]"));
  EXPECT_EQ(Child(), "Name[1]");
}

TEST_F(Navigation, MovesAndRefusals) {
  m_doc.ResetPosition();
  EXPECT_FALSE(m_doc.LeaveElement()) << "at the top level";
  EXPECT_FALSE(m_doc.EnterElement()) << "without a main element";
  EXPECT_TRUE(m_doc.FindElement());  // any name: the root, whose start tag holds two words
  const XmlDocProbe probe(m_doc);
  // Record 0 is the document itself, so the first element, the root, is at position 1.
  EXPECT_EQ(probe.Main(), 1);
  EXPECT_EQ(probe.NodeType(), 1);
  EXPECT_FALSE(m_doc.FindElement()) << "the root has no sibling";
  EXPECT_EQ(probe.Main(), 1);
  ASSERT_TRUE(m_doc.FindChildElement("Delay"));
  // Entering Delay makes the root the parent, as the next check shows.
  ASSERT_TRUE(m_doc.EnterElement());
  EXPECT_EQ(probe.Parent(), 1);
  EXPECT_FALSE(m_doc.FindChildElement()) << "Delay has no children";
  // Leaving restores parent 0, main root and child Delay, which is why the child text is "5"
  // again.
  ASSERT_TRUE(m_doc.LeaveElement());
  EXPECT_EQ(probe.Parent(), 0);
  EXPECT_EQ(probe.Main(), 1);
  EXPECT_EQ(m_doc.GetChildText(), "5");
  CXmlDoc fresh;
  // Without SetText there are no records, so every move fails and the child text is empty.
  EXPECT_FALSE(fresh.FindElement()) << "an index without records";
  EXPECT_FALSE(fresh.FindChildElement());
  EXPECT_EQ(fresh.GetChildText(), "");
}

// With no current element, a child search that finds no first element below the parent
// goes on at the top level instead of failing.
TEST(FindChildElement, WithoutAMainElementSearchesTheTopLevel) {
  CXmlDoc doc;
  doc.SetText("<r><s/></r>");
  ASSERT_TRUE(doc.FindChildElement("s"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.EnterElement());  // into s: no main element, s has no children
  const XmlDocProbe probe(doc);
  ASSERT_EQ(probe.Main(), 0);
  EXPECT_TRUE(doc.FindChildElement("r"));
  EXPECT_EQ(probe.Parent(), 0);
  EXPECT_EQ(probe.Main(), 0);
  EXPECT_EQ(probe.TagName(probe.Child()), "r");
  EXPECT_FALSE(doc.FindChildElement("r")) << "now below the root, which holds only s";
}

TEST(GetChildText, DecodesTheContent) {
  struct Case {
    std::string value;
    std::string text;
  };
  const Case cases[] = {
      {"<v>a &amp; b</v>", "a & b"},
      {"<v>a<!--x-->b</v>", "ab"},
      {"<v><![CDATA[<x>]]></v>", "<x>"},
      {"<v><w/></v>", ""},
      {"<v> <![CDATA[a]]> </v>", "a"},
      {"<v> a </v>", " a "},
      {"<v>a\r\nb</v>", "a\r\nb"},
      {"<v/>", ""},
      {"<v></v>", ""},
      {"<v>&lt;&#20013;&gt;<?pi?></v>", "<\xE4\xB8\xAD>"},
      {"<v>x<![CDATA[]]>y</v>", "xy"},
  };
  // Under code page 65001 the character reference comes out as its three UTF-8 bytes, the middle
  // of the last case's expected text.
  ActiveCodePage utf8(65001);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CXmlDoc doc;
    // Wrapping each value in r makes v the root's only child, which FindChildElement with no name
    // then selects.
    doc.SetText(("<r>" + c.value + "</r>").c_str());
    ASSERT_TRUE(doc.FindChildElement());
    EXPECT_EQ(doc.GetChildText(), c.text);
  }
}

TEST(GetChildText, StaysInsideAnUnendedElementsStartTag) {
  CXmlDoc doc;
  doc.SetText("<r><v>text</r>");  // v is unended
  ASSERT_TRUE(doc.FindChildElement("v"));
  // An unended element's extent is only its start tag, so nothing after ">" counts as its content.
  EXPECT_EQ(doc.GetChildText(), "");
}

}  // namespace
