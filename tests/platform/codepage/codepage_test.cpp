// The active code page: detection from locales, the override, and lead bytes.
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/active_code_page.h"

namespace {

namespace fs = std::filesystem;

TEST(ActiveCodePage, PlainAndUnknownLocalesCountAsUtf8) {
  // C, POSIX, UTF-8 locales and names that do not exist all yield 65001.
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", "no-such-locale"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(platform::CodePageOfLocale(locale), 65001);
  }
}

// Builds real locales into a private folder (LOCPATH) so the system stays untouched.
class GeneratedLocale : public ::testing::Test {
 protected:
  // LOCPATH is set once for the suite so locales built by Generate are found by name; the folder
  // name includes the process id so that parallel runs use separate folders.
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("quillark-locales-" + std::to_string(getpid()));
    fs::create_directories(s_dir);
    setenv("LOCPATH", s_dir.c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    fs::remove_all(s_dir);
  }
  // Builds the locale with localedef into s_dir under the name source.charmap; the output is
  // discarded, and only an exit status of 0 counts as success.
  static bool Generate(const std::string& source, const std::string& charmap) {
    const std::string command = "localedef -i " + source + " -f " + charmap + " '" +
                                (s_dir / (source + "." + charmap)).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  // An inline static member, so it needs no definition outside the class.
  static inline fs::path s_dir;
};

TEST_F(GeneratedLocale, CodesetGivesTheCodePage) {
  struct Case {
    const char* source;
    const char* charmap;
    int codePage;
  };
  // GB2312 also maps to 936, and ISO-8859-15 maps to 28605.
  const Case cases[] = {
      {"zh_CN", "GBK", 936},           {"zh_CN", "GB2312", 936},   {"zh_TW", "BIG5", 950},
      {"de_DE", "ISO-8859-15", 28605}, {"zh_TW", "EUC-TW", 65001},  // a codeset the name table does
                                                                    // not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + "." + c.charmap);
    // GTEST_SKIP inside the loop ends the whole test, so the cases after one that cannot be built
    // are not checked.
    if (!Generate(c.source, c.charmap)) GTEST_SKIP() << "localedef cannot build it here";
    const std::string name = std::string(c.source) + "." + c.charmap;
    EXPECT_EQ(platform::CodePageOfLocale(name.c_str()), c.codePage);
  }
}

TEST(ActiveCodePage, OverrideWinsAndRestores) {
  const int detected = platform::GetACP();
  {
    // The override lasts for its scope; afterwards GetACP must return the detected page again.
    ActiveCodePage gbk(936);
    EXPECT_EQ(platform::GetACP(), 936);
    // IsLeadByte follows the override: 0xD6 is a GBK lead byte.
    EXPECT_TRUE(platform::IsLeadByte(0xD6));
  }
  EXPECT_EQ(platform::GetACP(), detected);
}

TEST(LeadBytes, RangesOfTheDoubleByteCodePages) {
  struct Case {
    int codePage;
    unsigned char byte;
    bool lead;
  };
  // Each range is probed at its edges: 932 has leads 81 to 9F and E0 to FC, 936 has 81 to FE, and
  // 1361 has 84 to D3, D8 to DE and E0 to F9; UTF-8 and single-byte pages have none, and 0x41 is
  // never a lead byte.
  const Case cases[] = {
      {932, 0x80, false},  {932, 0x81, true},    {932, 0x9F, true},   {932, 0xA0, false},
      {932, 0xDF, false},  {932, 0xE0, true},    {932, 0xFC, true},   {932, 0xFD, false},
      {936, 0x80, false},  {936, 0x81, true},    {936, 0xFE, true},   {936, 0xFF, false},
      {949, 0x81, true},   {949, 0xFE, true},    {950, 0x81, true},   {950, 0xFF, false},
      {1361, 0x83, false}, {1361, 0x84, true},   {1361, 0xD3, true},  {1361, 0xD4, false},
      {1361, 0xD8, true},  {1361, 0xDE, true},   {1361, 0xDF, false}, {1361, 0xE0, true},
      {1361, 0xF9, true},  {1361, 0xFA, false},  {54936, 0x81, true}, {65001, 0xE4, false},
      {1252, 0xD6, false}, {28591, 0x81, false}, {936, 0x41, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.codePage << " byte " << int(c.byte));
    EXPECT_EQ(platform::LeadBytesOf(c.codePage)[c.byte], c.lead);
  }
}

TEST(LeadBytes, FollowTheActiveCodePage) {
  {
    ActiveCodePage gbk(936);
    EXPECT_TRUE(platform::ActiveLeadBytes()[0x81]);
    // Both ActiveLeadBytes and LeadBytesOf(kActiveCodePage) give GBK's table while the override
    // holds.
    EXPECT_TRUE(platform::LeadBytesOf(platform::kActiveCodePage)[0x81]);
  }
  ActiveCodePage utf8(65001);
  // Under a UTF-8 override, 0x81 is no longer a lead byte.
  EXPECT_FALSE(platform::IsLeadByte(0x81));
}

}  // namespace
