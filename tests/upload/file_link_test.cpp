// The file's web link: its pieces as held, and what is percent-encoded so that the link
// names the file, in the UTF-8 and the GBK code page.
#include "upload/file_link.h"

#include <gtest/gtest.h>

#include "tests/support/active_code_page.h"

namespace {

TEST(FileLink, PiecesStayExactlyAsHeld) {
  EXPECT_EQ(FileLink("www.test", "pub/img", "图 1.png"), "http://www.test/pub/img/图 1.png");
  EXPECT_EQ(FileLink("www.test", "", "a"), "http://www.test//a");
  EXPECT_EQ(FileLink("http://www.test/", "d", "a"), "http://http://www.test//d/a");
  // The web address is the user's own link: its escapes and query keep their meaning.
  EXPECT_EQ(FileLink("www.test/%7Eme?x#", "d", "a"), "http://www.test/%7Eme?x#/d/a");
}

// "%", "#" and "?" in a name would start an escape, a fragment or a query; bytes that are no
// character of the code page would reach the clipboard as U+FFFD. Both are percent-encoded;
// Chinese (in either code page) and blanks stay as they are.
TEST(FileLink, NamesKeepTheirMeaningInEitherCodePage) {
  const struct {
    int codePage;
    std::string directory, name, link;
  } kCases[] = {
      {65001, "pub", "50%off #1?.txt", "http://www.test/pub/50%25off %231%3F.txt"},
      {65001, "a?b#/c%d", "x", "http://www.test/a%3Fb%23/c%25d/x"},
      {65001, "pub", "\xD6\xD0\xCE\xC4.txt", "http://www.test/pub/%D6%D0%CE%C4.txt"},
      {65001, "pub", "图\xFF \xE5\x9B.txt", "http://www.test/pub/图%FF %E5%9B.txt"},
      {65001, "pub", "\xEF\xBF\xBD", "http://www.test/pub/\xEF\xBF\xBD"},  // U+FFFD itself
      {936, "pub", "\xD6\xD0\xCE\xC4 1%?.txt", "http://www.test/pub/\xD6\xD0\xCE\xC4 1%25%3F.txt"},
      {936, "\xCD\xBC", "\xFF\x81\x30\x81", "http://www.test/\xCD\xBC/%FF%810%81"},
      {54936, "pub", "\x81\x30\x81\x30\xFF", "http://www.test/pub/\x81\x30\x81\x30%FF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link);
    ActiveCodePage codePage(c.codePage);
    EXPECT_EQ(FileLink("www.test", c.directory, c.name), c.link);
  }
}

}  // namespace
