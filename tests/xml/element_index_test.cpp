// The element index: growth by segments, stable positions, and the limits of its fields.
#include "xml/element_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/xml_doc_probe.h"
#include "xml/xml_doc.h"

namespace {

// Grow adds at most one segment per call and still returns true when the target is not reached.
// Segments hold 65536 records: from 8 the first call fills block 0 up to 65536 and adds one
// segment (131072), the next adds one more (196608), and the last stops at the requested 200000.
TEST(ElementIndex, GrowsOneSegmentAStepAndKeepsRecords) {
  ElementIndex index;
  ASSERT_TRUE(index.Grow(8));
  EXPECT_EQ(index.Count(), 8);
  // Each record stores its own position, so the check after growing shows the old records kept
  // their positions.
  for (ElementPos pos = 0; pos < 8; ++pos) index[pos].start = pos;
  const int expected[] = {131072, 196608, 200000};  // a partial block is filled up first
  for (int count : expected) {
    ASSERT_TRUE(index.Grow(200000));
    EXPECT_EQ(index.Count(), count);
  }
  for (ElementPos pos = 0; pos < 8; ++pos) EXPECT_EQ(index[pos].start, pos);
  // 199999 is the last record of the final, partial segment.
  EXPECT_EQ(index[199999].start, 0) << "new records are zeroed";
  // Asking for fewer records than Count() is refused.
  EXPECT_FALSE(index.Grow(100)) << "never shrinks";
  index.Clear();
  EXPECT_EQ(index.Count(), 0);
}

// A null text fails to parse but still leaves eight records. The OR of all fields of record 0 is
// zero only if every field is zero, and no error element is reported.
TEST(ElementIndex, EmptyTextReservesEightRecords) {
  CXmlDoc doc;
  EXPECT_FALSE(doc.SetText(nullptr));
  const XmlDocProbe probe(doc);
  EXPECT_EQ(probe.Count(), 8);
  const ElementRecord& document = probe.Record(0);
  EXPECT_EQ(document.start | document.length | static_cast<int>(document.tagLengths) |
                static_cast<int>(document.levelFlags) | document.parent | document.firstChild |
                document.next | document.previous,
            0);
  EXPECT_EQ(doc.GetResult(), "");
}

// 70000 children push the index past the first 65536-record segment.
TEST(ElementIndex, PositionsStayValidAcrossSegments) {
  std::string text = "<r>";
  for (int i = 0; i < 70000; ++i) text += "<e" + std::to_string(i) + "/>";
  text += "</r>";
  CXmlDoc doc;
  ASSERT_TRUE(doc.SetText(text.c_str()));
  const XmlDocProbe probe(doc);
  // 70000 children, the root and record 0. Record 1 is the root and e0 is record 2, so record k
  // holds e(k-2), and 65536 holds e65534.
  EXPECT_GE(probe.Count(), 70002);
  // Position 65536 is record 0 of segment 1: the element after 65535 others and the root.
  EXPECT_EQ(probe.Markup(65536), "<e65534/>");
  // The root and its 70000 children; record 0 is not among them.
  EXPECT_EQ(probe.InOrder().size(), 70001u);
  doc.ResetPosition();
  // Eight ascending lookups, 0 to 69993, falling in both segments.
  for (int i = 0; i < 70000; i += 9999) {
    ASSERT_TRUE(doc.FindChildElement(("e" + std::to_string(i)).c_str())) << i;
  }
}

// The end tag "</a", 1100 blanks and ">" is 1104 bytes, over the 1023 an end tag may take. It
// begins at offset 7, right after "<r><a>x".
TEST(Limits, TagsLongerThanTheirFieldsAreNotIndexed) {
  CXmlDoc doc;
  const std::string longEndTag = "<r><a>x</a" + std::string(1100, ' ') + "></r>";
  EXPECT_FALSE(doc.SetText(longEndTag.c_str()));
  EXPECT_EQ(
      doc.GetResult(),
      R"(<tag_not_indexed offset="7"/><unended_start_tag tagname="a" offset="3" offset2="1112"/>)");
  EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));

  // A value of 5 << 20 bytes is too long for a start tag's field. Only one element is left in
  // order.
  const std::string longStartTag = "<r><a x=\"" + std::string(5 << 20, 'v') + "\"/></r>";
  EXPECT_FALSE(doc.SetText(longStartTag.c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<tag_not_indexed offset="3"/>)");
  EXPECT_EQ(XmlDocProbe(doc).InOrder().size(), 1u);
}

TEST(Limits, EditsThatWouldOverflowAFieldAreRefused) {
  CXmlDoc doc;
  doc.SetText("<r/>");
  ASSERT_TRUE(doc.FindElement());
  // A 1020-byte name gives an end tag of "</", 1020 and ">", 1023 bytes. One more byte makes 1024,
  // which is refused.
  EXPECT_TRUE(doc.AddChildElement(std::string(1020, 'n').c_str(), "x"));  // end tag of 1023
  EXPECT_FALSE(doc.AddChildElement(std::string(1021, 'n').c_str(), "x"));
  const std::string before = doc.GetText();
  // A refused attribute leaves the text byte for byte as it was.
  EXPECT_FALSE(doc.SetAttribute("big", std::string(5 << 20, 'v').c_str()));
  EXPECT_EQ(doc.GetText(), before);
  EXPECT_EQ(XmlDocProbe(doc).Outline(), ReparsedOutline(doc));
}

// Each level takes 7 bytes: "<a>" once and "</a>" once.
TEST(Limits, AMillionLevelsWithoutRecursion) {
  constexpr int kDepth = 1000000;
  std::string nested;
  nested.reserve(kDepth * 7);
  for (int i = 0; i < kDepth; ++i) nested += "<a>";
  const std::string opened = nested;
  for (int i = 0; i < kDepth; ++i) nested += "</a>";
  CXmlDoc doc;
  EXPECT_TRUE(doc.SetText(nested.c_str()));
  const XmlDocProbe probe(doc);
  // Record kDepth is the innermost element. Its level is capped, but its parent link stays exact.
  EXPECT_EQ(probe.Record(kDepth).Level(), kMaxLevel) << "deeper levels are recorded as the largest";
  EXPECT_EQ(probe.Record(kDepth).parent, kDepth - 1);
  // Never closed: every element becomes unended and a sibling of the one before.
  EXPECT_FALSE(doc.SetText(opened.c_str()));
  EXPECT_EQ(probe.Record(1).next, 2);
  EXPECT_EQ(probe.Record(kDepth).parent, 0);
  // A million unended elements still give a short result.
  EXPECT_LT(doc.GetResult().size(), 1200u);
}

// INT_MAX bytes plus the terminator. The text begins with a well-formed "<a/>", so only its length
// makes it fail, and the text is left empty.
TEST(Limits, TextsOfTwoGibibytesAreRefused) {
  std::string huge(static_cast<std::size_t>(INT_MAX), 'x');
  huge[0] = '<', huge[1] = 'a', huge[2] = '/', huge[3] = '>';
  CXmlDoc doc;
  EXPECT_FALSE(doc.SetText(huge.c_str()));
  EXPECT_EQ(doc.GetText(), "");
  EXPECT_EQ(doc.GetResult(), "<text_too_long/>");
}

}  // namespace
