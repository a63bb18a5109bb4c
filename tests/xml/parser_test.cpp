// Parsing: the findings, the verdict and the index the parser builds from a text.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/active_code_page.h"
#include "tests/support/xml_doc_probe.h"
#include "xml/node_scanner.h"
#include "xml/xml_doc.h"

namespace {

TEST(Parse, FindingsAndVerdict) {
  struct Case {
    std::string text;
    bool wellFormed;
    std::string findings;
  };
  const Case cases[] = {
      {"<a/>", true, ""},
      {"<r>\r\n<v>1</v>\r\n</r>\r\n", true, ""},
      {"<?xml version=\"1.0\"?>\r\n<!-- c --><r a='1' b=\"2\"/>", true, ""},
      {"<a><b></a>", false, R"(<unended_start_tag tagname="b" offset="3" offset2="7"/>)"},
      {"<a></b></a>", false, R"(<lone_end_tag tagname="b" offset="3"/>)"},
      {"<A></a>", false,
       R"(<lone_end_tag tagname="a" offset="3"/><unended_start_tag tagname="A" offset="0" offset2="7"/>)"},
      {"< a>", false, R"(<first_tag_syntax offset="0"/><no_root_element/>)"},
      {"<a><!x></a>", false, R"(<exclamation_tag_syntax offset="3"/>)"},
      {"<a><!-x></a>", false, R"(<comment_tag_syntax offset="3"/>)"},
      {"<a><![x]></a>", false, R"(<cdata_section_syntax offset="3"/>)"},
      {"<a><!-- x", false,
       R"(<unterminated_tag_syntax type="comment" offset="3"/><unended_start_tag tagname="a" offset="0" offset2="9"/>)"},
      {"<a", false, R"(<unterminated_tag_syntax type="start_tag" offset="0"/><no_root_element/>)"},
      {"<a/></a", false, R"(<unterminated_tag_syntax type="end_tag" offset="4"/>)"},
      {"<a/><?pi", false, R"(<unterminated_tag_syntax type="processing_instruction" offset="4"/>)"},
      {"<a/><![CDATA[x", false, R"(<unterminated_tag_syntax type="cdata_section" offset="4"/>)"},
      {"<a/><!DOCTYPE a [", false, R"(<unterminated_tag_syntax type="document_type" offset="4"/>)"},
      {"<a/><", false, R"(<unterminated_tag_syntax type="tag" offset="4"/>)"},
      {"", false, ""},
      {" \r\n ", false, "<no_root_element/>"},
      {"just text", false, "<no_root_element/>"},
      {"<a/><b/>", false, "<root_has_sibling/>"},
      {"<!DOCTYPE r [ <!ENTITY e \"x>y\"> <!-- > --> ]><r/>", true, ""},
      // A bad declaration inside the internal subset stays inside the declaration's token.
      {"<!DOCTYPE r [ <!Q> ]><r/>", true, ""},
      {"<r>a > b</r>", true, ""},
      {"<!--><r/>", true, ""},
      {"<r><?>?></r>", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDoc doc;
    EXPECT_EQ(doc.SetText(c.text.c_str()), c.wellFormed);
    EXPECT_EQ(doc.GetResult(), c.findings);
  }
}

TEST(Parse, TagsAndTheirExtents) {
  struct Case {
    std::string text;
    std::string outline;  // elements with their tag lengths, indented by depth
  };
  const Case cases[] = {
      {"<a/>", "<a/> 4/0\n"},
      {"<a />", "<a /> 5/0\n"},
      {"<a x=\"1\"/>", "<a x=\"1\"/> 10/0\n"},
      {"<a x='1'/>", "<a x='1'/> 10/0\n"},
      {"<a x=y/>", "<a x=y/> 8/0\n"},  // the slash belongs to the unquoted value: unended
      {"<a b=\">\"></a>", "<a b=\">\"></a> 9/4\n"},
      {"<a b = '>' >x</a >", "<a b = '>' >x</a > 12/5\n"},
      {"<a>x</a><!-- <b> -->", "<a>x</a> 3/4\n"},
      {"<r><v>1</v><w/></r>", "<r><v>1</v><w/></r> 3/4\n <v>1</v> 3/4\n <w/> 4/0\n"},
      {"<Name[0]>x</Name[0]>", "<Name[0]>x</Name[0]> 9/10\n"},
      {"<a x='/'/>", "<a x='/'/> 10/0\n"},
      {"<a/ >", "<a/ > 5/0\n"},  // "/" not right before ">": not empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDoc doc;
    doc.SetText(c.text.c_str());
    const std::string outline = XmlDocProbe(doc).Outline();
    EXPECT_EQ(outline.substr(0, outline.rfind("document")), c.outline);
  }
  CXmlDoc unended;
  unended.SetText("<a x=y/>");
  EXPECT_TRUE(XmlDocProbe(unended).Record(1).Has(kUnended));
}

TEST(Parse, UnendedElementHandsItsChildrenToItsParent) {
  CXmlDoc doc;
  EXPECT_FALSE(doc.SetText("<r><u><c1/><c2>t</c2></r>"));
  const XmlDocProbe probe(doc);
  EXPECT_EQ(probe.Outline(),
            "<r><u><c1/><c2>t</c2></r> 3/4\n"
            " <u> 3/0\n"
            " <c1/> 5/0\n"
            " <c2>t</c2> 4/5\n"
            "document 25\n");
  const ElementPos u = 2, c1 = 3, c2 = 4;
  EXPECT_TRUE(probe.Record(u).Has(kUnended));
  EXPECT_EQ(probe.Record(u).next, c1);
  EXPECT_EQ(probe.Record(c1).parent, 1);
  EXPECT_FALSE(probe.Record(c1).Has(kFirstChild));
  EXPECT_EQ(probe.Record(probe.Record(1).firstChild).previous, c2);  // last child of r
  EXPECT_EQ(doc.GetResult(), R"(<unended_start_tag tagname="u" offset="3" offset2="22"/>)");
}

TEST(Parse, NestedUnendedElementsFlattenInOrder) {
  CXmlDoc doc;
  EXPECT_FALSE(doc.SetText("<r><u1><a/><u2><b/><c/></r><z/>"));
  const XmlDocProbe probe(doc);
  EXPECT_EQ(probe.Outline(),
            "<r><u1><a/><u2><b/><c/></r> 3/4\n <u1> 4/0\n <a/> 4/0\n <u2> 4/0\n <b/> 4/0\n"
            " <c/> 4/0\n<z/> 4/0\ndocument 31\n");
  EXPECT_EQ(probe.Record(probe.Record(1).firstChild).previous, 6);  // c is r's last child
  EXPECT_EQ(doc.GetResult(),
            R"(<unended_start_tag tagname="u2" offset="11" offset2="24"/>)"
            R"(<unended_start_tag tagname="u1" offset="3" offset2="24"/><root_has_sibling/>)");
}

// End tags that close a tag far out, past many open ones, or none of them: the tag closed is
// the innermost whose name the end tag's equals (up to " /=[]"), and a closed tag is never
// found again.
TEST(Parse, EndTagsFindTheirStartTagsPastManyOpenOnes) {
  std::string open12;
  for (int i = 0; i < 12; ++i) open12 += "<u>";
  struct Case {
    std::string text;
    ElementPos element;  // the element the end tags close
    std::string markup;  // its extent
    int loneEndTags;
  };
  const Case cases[] = {
      {"<a=1><ab>" + open12 + "</a>", 1, "<a=1><ab>" + open12 + "</a>", 0},
      {"<a[0]><a>" + open12 + "</a[0]>", 1, "<a[0]><a>" + open12 + "</a[0]>", 0},
      {"<a><a>" + open12 + "</a></a>", 2, "<a>" + open12 + "</a>", 0},  // the inner one
      {"<r>" + open12 + "</b></a[>" + "</r>", 1, "<r>" + open12 + "</b></a[></r>", 2},
      // The first </a> closes a; the second finds it closed, past as many open tags again.
      {"<r><a>" + open12 + "</a>" + open12 + "</a></r>", 2, "<a>" + open12 + "</a>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDoc doc;
    doc.SetText(c.text.c_str());
    const XmlDocProbe probe(doc);
    EXPECT_EQ(probe.Markup(c.element), c.markup);
    EXPECT_FALSE(probe.Record(c.element).Has(kUnended));
    int lone = 0;
    for (std::size_t at = 0; (at = doc.GetResult().find("<lone_end_tag", at)) != std::string::npos;
         ++at) {
      ++lone;
    }
    EXPECT_EQ(lone, c.loneEndTags);
  }
}

// Random runs of start and end tags whose names share prefixes and delimiters, deep enough
// that many end tags search past the innermost eight open tags: each end tag must close what
// a search of every open tag from the innermost out finds, or none.
TEST(Parse, EndTagsCloseWhatASearchOfAllOpenTagsFinds) {
  const char* const startNames[] = {"a",   "a=", "a[", "a]",  "a[0]", "a[0]=x", "ab",
                                    "a=b", "b",  "b[", "a[[", "a[=",  "ab]",    "a[0"};
  const char* const endNames[] = {"a", "a[", "a[0", "a[0]", "a=", "b", "ab", "a]", "zz", "a[["};
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    struct Open {
      std::string name;
      ElementPos element;
    };
    std::vector<Open> open;
    std::vector<int> starts, ends;  // per element: offsets of its "<" and past its end tag
    std::string text;
    for (int token = 0; token < 200; ++token) {
      if (random() % 10 < 7) {
        const std::string name = startNames[random() % std::size(startNames)];
        starts.push_back(static_cast<int>(text.size())), ends.push_back(-1);
        open.push_back({name, static_cast<ElementPos>(starts.size())});
        text += "<" + name + ">";
        continue;
      }
      const std::string name = endNames[random() % std::size(endNames)];
      text += "</" + name + ">";
      for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!NameEquals(name, it->name)) continue;
        ends[it->element - 1] = static_cast<int>(text.size());
        open.erase(it.base() - 1, open.end());
        break;
      }
    }
    SCOPED_TRACE(text);
    CXmlDoc doc;
    doc.SetText(text.c_str());
    const XmlDocProbe probe(doc);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const ElementRecord& record = probe.Record(static_cast<ElementPos>(i + 1));
      ASSERT_EQ(record.start, starts[i]) << "element " << i + 1;
      EXPECT_EQ(record.Has(kUnended), ends[i] < 0) << "element " << i + 1;
      if (ends[i] >= 0) {
        EXPECT_EQ(record.start + record.length, ends[i]) << "element " << i + 1;
      }
    }
  }
}

// The address space the process has mapped so far.
long MappedBytes() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// 40,000 open tags of 1002-byte names, each with a thousand "[", and one end tag closing
// none of them: a parse with little more memory than the text takes must give its findings,
// not run out of memory.
TEST(Parse, ManyLongOpenNamesNeedLittleMemoryBesideTheText) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "<a" + std::string(1001, '[') + ">";
  text += "</zz>";
  const pid_t child = fork();
  if (child == 0) {
    // Room for the document's copy of the text and twice as much again.
    const rlim_t limit = MappedBytes() + 3 * text.size();
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    int status = 2;  // an exception escaped
    try {
      CXmlDoc doc;
      const bool wellFormed = doc.SetText(text.c_str());
      const std::string lone = "<lone_end_tag tagname=\"zz\" offset=\"40160000\"/>";
      const std::string innermost = "<unended_start_tag tagname=\"a" + std::string(1001, '[') +
                                    "\" offset=\"40158996\" offset2=\"40160005\"/>";
      const bool unended = XmlDocProbe(doc).Record(40000).Has(kUnended);
      status = !wellFormed && doc.GetResult() == lone + innermost && unended ? 0 : 1;
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "1: other findings, 2: an exception, else a signal (status " << status << ")";
}

TEST(Parse, SyntaxProblemsMarkTheInnermostOpenElement) {
  CXmlDoc doc;
  doc.SetText("<r><a>< x></a><b></b></r>");
  const XmlDocProbe probe(doc);
  EXPECT_TRUE(probe.Record(0).Has(kIllFormed));
  EXPECT_TRUE(probe.Record(2).Has(kSyntaxProblem));   // a
  EXPECT_FALSE(probe.Record(3).Has(kSyntaxProblem));  // b
  // On an unended element the mark moves to its parent.
  doc.SetText("<r><u>< x></r>");
  EXPECT_FALSE(XmlDocProbe(doc).Record(2).Has(kSyntaxProblem));
  EXPECT_TRUE(XmlDocProbe(doc).Record(1).Has(kSyntaxProblem));
}

TEST(Parse, LinksLevelsAndTheDocumentRecord) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.SetText("<r>\r\n<a><b/></a>\r\n<c/>\r\n</r>\r\n"));
  const XmlDocProbe probe(doc);
  const ElementRecord& document = probe.Record(0);
  EXPECT_EQ(document.start, 0);
  EXPECT_EQ(document.length, static_cast<int>(doc.GetText().size()));
  EXPECT_EQ(document.firstChild, 1);
  const ElementPos r = 1, a = 2, b = 3, c = 4;
  EXPECT_EQ(probe.Record(r).Level(), 0);
  EXPECT_EQ(probe.Record(a).Level(), 1);
  EXPECT_EQ(probe.Record(b).Level(), 2);
  EXPECT_EQ(probe.Record(a).next, c);
  EXPECT_EQ(probe.Record(a).previous, c);  // a first child points back to the last one
  EXPECT_EQ(probe.Record(c).previous, a);
  EXPECT_TRUE(probe.Record(a).Has(kFirstChild));
  EXPECT_EQ(probe.Record(b).previous, b);  // an only child is its own last
  EXPECT_EQ(probe.Main(), 0);
}

TEST(Parse, TrailBytesAreNeverMarkup) {
  // Johab trail bytes may be "<", ">" and quotes; under that code page they are text.
  ActiveCodePage johab(1361);
  CXmlDoc doc;
  EXPECT_TRUE(doc.SetText("<r a=\"\x88\"\" b=\x88>>\x88<</r>"));
  ActiveCodePage utf8(65001);
  EXPECT_FALSE(doc.SetText("<r a=\"\x88\"\" b=\x88>>\x88<</r>"));
}

}  // namespace
