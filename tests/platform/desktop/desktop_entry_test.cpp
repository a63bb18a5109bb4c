// Escapes of key-file values and command-line words, and words read back by /bin/sh.
#include "platform/desktop/desktop_entry.h"

#include <gtest/gtest.h>

#include "tests/support/menu_files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DesktopEntry, Escapes) {
  struct Case {
    std::string (*escape)(std::string_view);
    std::string input, expected;
  };
  const Case cases[] = {
      {platform::EscapeDesktopValue, "a\\b\nc\td\re", "a\\\\b\\nc\\td\\re"},
      {platform::EscapeDesktopValue, " lead and trail ", "\\slead and trail "},
      {platform::QuoteExecArgument, "/a b/\"$`\\%x", "\"/a b/\\\"\\$\\`\\\\%%x\""},
      {platform::QuoteExecArgument, "", "\"\""},
      {platform::ShellQuote, "it's $x", "'it'\\''s $x'"},
      {platform::DoublePercents, "%1 %%", "%%1 %%%%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.escape(c.input), c.expected);
  }
}

// Each word is passed through /bin/sh both ways; the recorded "1\n" + word shows a single argument
// arrived intact.
TEST(DesktopEntry, QuotedWordsReachTheProgramWhole) {
  TempDir dir;
  const std::string standIn = dir.Path("stand-in");
  WriteStandIn(standIn, dir.Path("arguments"));
  for (const std::string word :
       {"a b", "'\"", "$(touch pwned)", "`touch pwned`", "x\ny", "\\\\", "; touch pwned"}) {
    SCOPED_TRACE(word);
    const std::string exec = platform::QuoteExecArgument(word);
    const std::string lines[] = {ShellWord(standIn) + " " + platform::ShellQuote(word),
                                 ShellWord(standIn) + " " + ExpandFieldCodes(exec, "%f", "")};
    for (const std::string& line : lines) {
      ASSERT_EQ(RunIn({"/bin/sh", "-c", line}, dir.Path("")), 0);
      EXPECT_EQ(dir.Read("arguments"), "1\n" + word);
    }
  }
  // No file was created, so no command substitution or separator inside a word was ever run.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pwned")));
}

}  // namespace
