// Loading and saving documents: encodings, marks, zero units, findings, and files that are
// never left half-written.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"
#include "xml/declared_encoding.h"
#include "xml/xml_doc.h"
#include "xml/xml_file.h"

namespace {

const std::string kChinese = Utf8(u8"上传");  // E4 B8 8A E4 BC A0
const std::string kChineseGbk = "\xC9\xCF\xB4\xAB";

struct LoadCase {
  const char* what;
  int codePage;
  std::string file;
  bool wellFormed;
  std::string text;  // the document text after loading
  std::string findings;
  unsigned flags;
};

TEST(LoadFile, EncodingsMarksAndFindings) {
  const LoadCase cases[] = {
      {"empty file", 65001, "", false, "", R"(<read encoding="" length="0"/>)", 0},
      {"only a UTF-8 mark", 65001, "\xEF\xBB\xBF", false, "",
       R"(<bom/><read encoding="UTF-8" length="0"/>)", FlagUtf8Bom},
      {"UTF-8 mark", 936, "\xEF\xBB\xBF<a>" + kChinese + "</a>", true, "<a>" + kChineseGbk + "</a>",
       R"(<bom/><read encoding="UTF-8" length="13"/><converted_to encoding="" length="11"/>)",
       FlagUtf8Bom},
      {"UTF-16LE with mark", 936, std::string("\xFF\xFE<\0a\0/\0>\0\x0A\x4E", 12), true,
       "<a/>\xC9\xCF",
       R"(<bom/><read encoding="UTF-16LE" length="5"/><converted_to encoding="" length="6"/>)",
       FlagUtf16LE},
      {"UTF-16BE with mark", 65001, std::string("\xFE\xFF\0<\0a\0/\0>", 10), true, "<a/>",
       R"(<bom/><read encoding="UTF-16BE" length="4"/><endian_swap/><converted_to encoding="" length="4"/>)",
       FlagUtf16BE},
      {"first byte <: UTF-8 without a check", 936, "<a>" + kChinese + "</a>", true,
       "<a>" + kChineseGbk + "</a>",
       R"(<read encoding="UTF-8" length="13"/><converted_to encoding="" length="11"/>)", 0},
      {"first byte < on a UTF-8 system: nothing to convert", 65001, "<a>" + kChinese + "</a>", true,
       "<a>" + kChinese + "</a>", R"(<read encoding="UTF-8" length="13"/>)", 0},
      {"a blank line first: the UTF-8 check", 936, "\r\n<a>x</a>", true, "\r\n<a>x</a>",
       R"(<read encoding="UTF-8" length="10"/><utf8_detection/>)", 0},
      // GBK bytes can pass the lenient UTF-8 check; converted as UTF-8 they would all be lost.
      {"GBK that passes the lenient check stays GBK", 936, " <a>\xD6\xD0\xCE\xC4</a>", true,
       " <a>\xD6\xD0\xCE\xC4</a>", R"(<read encoding="" length="12"/><utf8_detection/>)", 0},
      {"UTF-8 found by the check", 936, " <a>" + kChinese + "</a>", true,
       " <a>" + kChineseGbk + "</a>",
       R"(<read encoding="UTF-8" length="14"/><converted_to encoding="" length="12"/><utf8_detection/>)",
       0},
      {"declared as the active code page", 936,
       "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xD6\xD0</a>", true,
       "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xD6\xD0</a>",
       R"(<read encoding="gb2312" length="48"/>)", 0},
      {"declared GBK on a UTF-8 system", 65001,
       "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0</a>", true,
       "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xE4\xB8\xAD</a>",
       R"(<read encoding="GBK" length="45"/><converted_to encoding="" length="46"/>)", 0},
      {"a declaration not at the start is not seen", 936,
       " <?xml version=\"1.0\" encoding=\"latin1\"?><a/>", true,
       " <?xml version=\"1.0\" encoding=\"latin1\"?><a/>",
       R"(<read encoding="UTF-8" length="44"/><utf8_detection/>)", 0},
      {"a mark wins over a declaration", 65001,
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xC3\xA9</a>", true,
       "<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xC3\xA9</a>",
       R"(<bom/><read encoding="UTF-8" length="48"/>)", FlagUtf8Bom},
      {"zero bytes are removed", 65001, std::string("<a>x\0\0y</a>", 11), true, "<a>xy</a>",
       R"(<read encoding="UTF-8" length="11"/><nulls_removed count="2"/>)", 0},
      {"UTF-16LE without a mark", 65001, std::string("<\0a\0/\0>\0", 8), true, "<a/>",
       R"(<read encoding="UTF-8" length="8"/><nulls_removed count="4"/>)", 0},
      // A declaration read as single bytes cannot be in a wide encoding; taking the bytes as
      // 16-bit units would read twice as many as there are.
      {"a single-byte file that claims UTF-16", 65001,
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", true,
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", R"(<read encoding="UTF-8" length="43"/>)",
       0},
      {"a declaration whose encoding has no value keeps the bytes", 936,
       "<?xml version=\"1.0\" encoding?><r>\xD6\xD0</r>", true,
       "<?xml version=\"1.0\" encoding?><r>\xD6\xD0</r>", R"(<read encoding="encoding" length="39"/>)",
       0},
      {"text that is no XML", 65001, "hello", false, "hello",
       R"(<read encoding="UTF-8" length="5"/><utf8_detection/><no_root_element/>)", 0},
  };
  TempDir dir;
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveCodePage active(c.codePage);
    CXmlDoc doc;
    EXPECT_EQ(doc.LoadFile(dir.Write("file.xml", c.file).c_str()), c.wellFormed);
    EXPECT_EQ(Hex(doc.GetText()), Hex(c.text));
    EXPECT_EQ(doc.GetResult(), c.findings);
    EXPECT_EQ(doc.GetDocFlags(), c.flags);
  }
}

TEST(LoadFile, FilesThatCannotBeRead) {
  TempDir dir;
  CXmlDoc doc;
  doc.SetText("<old/>");
  EXPECT_FALSE(doc.LoadFile(dir.Path("missing.xml").c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<file_error msg="No such file or directory" n="2"/>)");
  EXPECT_EQ(doc.GetText(), "");
  EXPECT_FALSE(doc.FindElement()) << "no element is left from before";
  std::filesystem::create_directory(dir.Path("folder"));
  EXPECT_FALSE(doc.LoadFile(dir.Path("folder").c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<file_error msg="Is a directory" n="21"/>)");
  mkfifo(dir.Path("pipe").c_str(), 0600);
  EXPECT_FALSE(doc.LoadFile(dir.Path("pipe").c_str())) << "and does not wait for a writer";
  EXPECT_FALSE(doc.LoadFile(nullptr));
  if (geteuid() != 0) {  // permissions do not stop the superuser
    const std::string locked = dir.Write("locked.xml", "<a/>");
    chmod(locked.c_str(), 0);
    EXPECT_FALSE(doc.LoadFile(locked.c_str()));
    EXPECT_EQ(doc.GetResult(), R"(<file_error msg="Permission denied" n="13"/>)");
  }
}

TEST(SaveFile, EncodingFollowsMarkDeclarationOrUtf8) {
  struct Case {
    const char* what;
    int codePage;
    std::string text;
    unsigned flags;  // as a load would have left them
    std::string file;
    std::string findings;
  };
  const Case cases[] = {
      {"a fresh document on a GBK system", 936, "<a>" + kChineseGbk + "</a>", 0,
       "<a>" + kChinese + "</a>",
       R"(<converted_from encoding="" length="11"/><write encoding="UTF-8" length="13"/>)"},
      {"a fresh document on a UTF-8 system", 65001, "<a>" + kChinese + "</a>", 0,
       "<a>" + kChinese + "</a>", R"(<write encoding="UTF-8" length="13"/>)"},
      {"an empty document", 65001, "", 0, "", R"(<write encoding="" length="0"/>)"},
      {"declared in the active code page", 936, "<?xml encoding=\"gbk\"?><a>\xC9\xCF</a>", 0,
       "<?xml encoding=\"gbk\"?><a>\xC9\xCF</a>", R"(<write encoding="gbk" length="31"/>)"},
      {"declared latin1, with a loss", 65001,
       "<?xml encoding=\"latin1\"?><a>\xC3\xA9" + kChinese + "</a>", 0,
       "<?xml encoding=\"latin1\"?><a>\xE9?\?</a>",
       R"(<converted_from encoding="" length="40"/><conversion_loss/><write encoding="latin1" length="35"/>)"},
      // Declared UTF-16 without a mark: 16-bit units, led by the mark of their byte order, by
      // which a load reads them (it takes no declaration for a wide encoding).
      {"declared UTF-16", 65001, "<?xml encoding=\"utf-16\"?><a/>", 0,
       std::string("\xFF\xFE<\0?\0x\0m\0l\0 "
                   "\0e\0n\0c\0o\0d\0i\0n\0g\0=\0\"\0u\0t\0f\0-\0001\0006\0\"\0?\0>\0<\0a\0/\0>\0",
                   60),
       R"(<bom/><converted_from encoding="" length="29"/><write encoding="UTF-16LE" length="29"/>)"},
      {"declared UTF-16BE", 936, "<?xml encoding='UTF-16BE'?><a>\xD6\xD0</a>", 0,
       std::string("\xFE\xFF\0<\0?\0x\0m\0l\0 "
                   "\0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0001\0006\0B\0E\0'\0?\0>\0<\0a\0>"
                   "\x4E\x2D\0<\0/\0a\0>",
                   72),
       R"(<bom/><converted_from encoding="" length="36"/><endian_swap/><write encoding="UTF-16BE" length="35"/>)"},
      // Declared UTF-32, for which a load knows no mark: UTF-8, as without a declaration.
      {"declared UTF-32 on a UTF-8 system", 65001,
       "<?xml encoding=\"UTF-32\"?><a>" + kChinese + "</a>", 0,
       "<?xml encoding=\"UTF-32\"?><a>" + kChinese + "</a>",
       R"(<write encoding="UTF-8" length="38"/>)"},
      {"declared utf-32be on a GBK system", 936,
       "<?xml encoding=\"utf-32be\"?><a>" + kChineseGbk + "</a>", 0,
       "<?xml encoding=\"utf-32be\"?><a>" + kChinese + "</a>",
       R"(<converted_from encoding="" length="38"/><write encoding="UTF-8" length="40"/>)"},
      // UTF-7 writes "<" as "+ADw-": a load would not find the declaration. UTF-8 with its
      // mark is read back whatever the text declares.
      {"declared UTF-7", 65001, "<?xml encoding=\"utf-7\"?><a>+</a>", 0,
       "\xEF\xBB\xBF<?xml encoding=\"utf-7\"?><a>+</a>",
       R"(<bom/><write encoding="UTF-8" length="32"/>)"},
      {"UTF-8 mark", 65001, "<a/>", FlagUtf8Bom, "\xEF\xBB\xBF<a/>",
       R"(<bom/><write encoding="UTF-8" length="4"/>)"},
      {"UTF-16LE mark", 65001, "<a/>", FlagUtf16LE, std::string("\xFF\xFE<\0a\0/\0>\0", 10),
       R"(<bom/><converted_from encoding="" length="4"/><write encoding="UTF-16LE" length="4"/>)"},
      {"UTF-16BE mark", 65001, "<a/>", FlagUtf16BE, std::string("\xFE\xFF\0<\0a\0/\0>", 10),
       R"(<bom/><converted_from encoding="" length="4"/><endian_swap/><write encoding="UTF-16BE" length="4"/>)"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveCodePage active(c.codePage);
    // The flags come from loading a file with that mark.
    CXmlDoc doc;
    const std::string marks[] = {"", "\xEF\xBB\xBF", std::string("\xFF\xFE", 2), "\xFE\xFF"};
    const int mark = c.flags == FlagUtf8Bom   ? 1
                     : c.flags == FlagUtf16LE ? 2
                     : c.flags == FlagUtf16BE ? 3
                                              : 0;
    doc.LoadFile(dir.Write("in.xml", marks[mark]).c_str());
    ASSERT_EQ(doc.GetDocFlags(), c.flags);
    doc.SetText(c.text.empty() ? nullptr : c.text.c_str());
    EXPECT_TRUE(doc.SaveFile(dir.Path("out.xml").c_str()));
    EXPECT_EQ(Hex(dir.Read("out.xml")), Hex(c.file));
    EXPECT_EQ(doc.GetResult(), c.findings);
  }
}

TEST(SaveFile, RoundTripsUnderBothCodePages) {
  TempDir dir;
  for (int codePage : {936, 65001}) {
    ActiveCodePage active(codePage);
    const std::string value = codePage == 936 ? kChineseGbk + " <&> x" : kChinese + " <&> x";
    CXmlDoc doc;
    doc.SetText(nullptr);
    doc.AddElement("r");
    doc.AddChildElement("v", value.c_str());
    ASSERT_TRUE(doc.SaveFile(dir.Path("round.xml").c_str()));
    CXmlDoc read;
    ASSERT_TRUE(read.LoadFile(dir.Path("round.xml").c_str())) << read.GetResult();
    ASSERT_TRUE(read.FindChildElement("v"));
    EXPECT_EQ(read.GetChildText(), value) << codePage;
  }
}

// A file without a mark that declares a wide encoding is read as 8-bit text (the declaration
// is not taken); saved again it must come back with the same text, whatever the declaration
// and the active code page. UTF-16 is written with its mark, UTF-32 in UTF-8.
TEST(SaveFile, WideDeclarationsWithoutAMarkLoadBack) {
  struct Case {
    const char* declared;
    std::string start;  // of the saved file
  };
  const std::string le("\xFF\xFE<\0", 4), be("\xFE\xFF\0<", 4);
  const Case cases[] = {
      {"utf-16", le},     {"UTF-16", le},      {"UTF-16LE", le},   {"utf-16le", le},
      {"utf16", le},      {"unicode", le},     {"ucs-2", le},      {"utf-16be", be},
      {"UTF-16BE", be},   {"unicodefffe", be}, {"UTF-32", "<?"},   {"utf-32", "<?"},
      {"UTF-32LE", "<?"}, {"UTF-32BE", "<?"},  {"utf-32le", "<?"}, {"utf-32be", "<?"},
      {"utf32", "<?"},    {"Utf-32", "<?"},
  };
  TempDir dir;
  for (int codePage : {65001, 936}) {
    ActiveCodePage active(codePage);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.declared << " under " << codePage);
      const std::string declaration =
          std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?>\r\n";
      CXmlDoc doc;
      ASSERT_TRUE(doc.LoadFile(
          dir.Write("in.xml", declaration + "<r>A" + Utf8(u8"中\U0001F600") + "</r>").c_str()));
      // Read as UTF-8 into the active code page, which has no "😀" in GBK.
      EXPECT_EQ(
          Hex(doc.GetText()),
          Hex(declaration + "<r>A" +
              (codePage == 936 ? std::string("\xD6\xD0?") : Utf8(u8"中\U0001F600")) + "</r>"));
      ASSERT_TRUE(doc.SaveFile(dir.Path("out.xml").c_str())) << doc.GetResult();
      EXPECT_EQ(Hex(dir.Read("out.xml").substr(0, c.start.size())), Hex(c.start));
      CXmlDoc again;
      ASSERT_TRUE(again.LoadFile(dir.Path("out.xml").c_str())) << again.GetResult();
      EXPECT_EQ(Hex(again.GetText()), Hex(doc.GetText()));
      // A document built in memory with the same declaration, too.
      CXmlDoc built;
      built.SetText((declaration + "<r/>").c_str());
      built.AddChildElement("v", codePage == 936 ? "\xD6\xD0 <&>" : "\xE4\xB8\xAD <&>");
      ASSERT_TRUE(built.SaveFile(dir.Path("built.xml").c_str()));
      CXmlDoc builtAgain;
      ASSERT_TRUE(builtAgain.LoadFile(dir.Path("built.xml").c_str()));
      EXPECT_EQ(Hex(builtAgain.GetText()), Hex(built.GetText()));
    }
  }
}

// Any other declaration must be found where a load looks for it in the bytes written; where
// it would not be, the file is UTF-8 with its mark, which a load reads whatever is declared.
TEST(SaveFile, DeclarationsALoadWouldNotFindLoadBack) {
  TempDir dir;
  for (int codePage : {65001, 936}) {
    ActiveCodePage active(codePage);
    const std::string chinese = codePage == 936 ? kChineseGbk : kChinese;
    const std::string texts[] = {
        "<?xml encoding=\"utf-7\"?><a>1+1 &amp; ~" + chinese + "</a>",
        // Beyond the first 1024 bytes, which are all a load examines.
        "<?xml version=\"1.0\"" + std::string(1100, ' ') + "encoding=\"gbk\"?><a>" + chinese +
            "</a>",
        "<?xml version=\"1.0\"" + std::string(1100, ' ') + "encoding=\"latin1\"?><a>x</a>",
    };
    for (const std::string& text : texts) {
      SCOPED_TRACE(::testing::Message() << text.substr(0, 30) << " under " << codePage);
      CXmlDoc doc;
      ASSERT_TRUE(doc.SetText(text.c_str()));
      ASSERT_TRUE(doc.SaveFile(dir.Path("out.xml").c_str()));
      EXPECT_EQ(dir.Read("out.xml").substr(0, 3), "\xEF\xBB\xBF");
      CXmlDoc again;
      ASSERT_TRUE(again.LoadFile(dir.Path("out.xml").c_str())) << again.GetResult();
      EXPECT_EQ(Hex(again.GetText()), Hex(text));
    }
    // Found where a load looks: written in the declared encoding, without a mark.
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(("<?xml encoding=\"gbk\"?><a>" + chinese + "</a>").c_str()));
    ASSERT_TRUE(doc.SaveFile(dir.Path("out.xml").c_str()));
    EXPECT_EQ(dir.Read("out.xml"), "<?xml encoding=\"gbk\"?><a>" + kChineseGbk + "</a>");
  }
}

TEST(SaveFile, KeepsPermissionsAndWritesThroughLinks) {
  TempDir dir;
  const std::string target = dir.Write("kept.xml", "<old/>");
  chmod(target.c_str(), 0640);
  CXmlDoc doc;
  doc.SetText("<new/>");
  ASSERT_TRUE(doc.SaveFile(target.c_str()));
  struct stat status {};
  stat(target.c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  std::filesystem::create_symlink(target, dir.Path("link.xml"));
  doc.SetText("<linked/>");
  ASSERT_TRUE(doc.SaveFile(dir.Path("link.xml").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.xml")));
  EXPECT_EQ(dir.Read("kept.xml"), "<linked/>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 2)
      << "no temporary file is left behind";
}

TEST(SaveFile, AFailedWriteLeavesTheOldFileAsItWas) {
  TempDir dir;
  const std::string target = dir.Write("config.xml", "<old>precious</old>");
  // The child process may write no more than 64 bytes per file, as on a full disk.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    CXmlDoc doc;
    doc.SetText(("<new>" + std::string(100000, 'x') + "</new>").c_str());
    const bool saved = doc.SaveFile(target.c_str());
    const bool reported =
        doc.GetResult().find("<file_error msg=\"File too large\" n=\"27\"/>") != std::string::npos;
    _exit(!saved && reported ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail cleanly";
  EXPECT_EQ(dir.Read("config.xml"), "<old>precious</old>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
}

// Runs `body` in a child process, as an unprivileged user when the test runs as root (to
// whom permissions do not apply); true when it returned true.
template <class Body>
bool InChildWithoutPrivileges(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(2);
    }
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t EntriesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Where a temporary file and a rename cannot replace the file, it is written in place, as a
// plain write would: nothing that could be saved before fails now.
TEST(SaveFile, WritesInPlaceWhereARenameCannotReplaceTheFile) {
  TempDir dir;
  CXmlDoc doc;
  doc.SetText("<new/>");

  // A file of several names: all of them show the new text.
  const std::string first = dir.Write("first.xml", "<old/>");
  ASSERT_EQ(link(first.c_str(), dir.Path("second.xml").c_str()), 0);
  ASSERT_TRUE(doc.SaveFile(first.c_str()));
  EXPECT_EQ(dir.Read("first.xml"), "<new/>");
  EXPECT_EQ(dir.Read("second.xml"), "<new/>");
  struct stat status {};
  stat(first.c_str(), &status);
  EXPECT_EQ(status.st_nlink, 2u);

  // A symbolic link to a file not there yet: the file is created, the link stays a link.
  std::filesystem::create_symlink(dir.Path("target.xml"), dir.Path("dangling.xml"));
  ASSERT_TRUE(doc.SaveFile(dir.Path("dangling.xml").c_str())) << doc.GetResult();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("dangling.xml")));
  EXPECT_EQ(dir.Read("target.xml"), "<new/>");
  // One whose target folder is missing fails as a plain write does, the link kept.
  std::filesystem::create_symlink(dir.Path("none/target.xml"), dir.Path("nowhere.xml"));
  EXPECT_FALSE(doc.SaveFile(dir.Path("nowhere.xml").c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<file_error msg="No such file or directory" n="2"/>)");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("nowhere.xml")));

  // A name too long for the temporary file's name beside it.
  const std::string longName(250, 'n');
  dir.Write(longName, "<old/>");
  ASSERT_TRUE(doc.SaveFile(dir.Path(longName).c_str())) << doc.GetResult();
  EXPECT_EQ(dir.Read(longName), "<new/>");

  // A pipe stays a pipe; its reader gets the text.
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = dir.Read("pipe"); });
  EXPECT_TRUE(doc.SaveFile(pipe.c_str()));
  reader.join();
  EXPECT_EQ(received, "<new/>");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(EntriesIn(dir.Path("")), 7u) << "no temporary file is left behind";
}

TEST(SaveFile, WritesInPlaceInAFolderItMayNotCreateFilesIn) {
  TempDir dir;
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
  const uid_t user = geteuid() == 0 ? 65534 : geteuid();
  const std::string folder = dir.Path("locked");
  std::filesystem::create_directory(folder);
  const std::string file = dir.Write("locked/config.xml", "<old/>");
  ASSERT_EQ(chown(file.c_str(), user, static_cast<gid_t>(-1)), 0);
  chmod(folder.c_str(), 0555);
  // A file that may not be written is refused, though a rename could replace it.
  const std::string open = dir.Path("open");
  std::filesystem::create_directory(open);
  ASSERT_EQ(chown(open.c_str(), user, static_cast<gid_t>(-1)), 0);
  const std::string readOnly = dir.Write("open/read-only.xml", "<old/>");
  ASSERT_EQ(chown(readOnly.c_str(), user, static_cast<gid_t>(-1)), 0);
  chmod(readOnly.c_str(), 0444);
  EXPECT_TRUE(InChildWithoutPrivileges([&] {
    CXmlDoc doc;
    doc.SetText("<new/>");
    const bool saved = doc.SaveFile(file.c_str());
    // A new file cannot be created there, in place or not.
    const bool refused = !doc.SaveFile((folder + "/other.xml").c_str()) &&
                         doc.GetResult() == R"(<file_error msg="Permission denied" n="13"/>)";
    const bool readOnlyRefused =
        !doc.SaveFile(readOnly.c_str()) &&
        doc.GetResult() == R"(<file_error msg="Permission denied" n="13"/>)";
    return saved && refused && readOnlyRefused;
  }));
  EXPECT_EQ(dir.Read("locked/config.xml"), "<new/>");
  EXPECT_EQ(EntriesIn(folder), 1u);
  EXPECT_EQ(dir.Read("open/read-only.xml"), "<old/>");
  EXPECT_EQ(EntriesIn(open), 1u);
  chmod(folder.c_str(), 0755);  // for the clean-up
}

// In a folder with the sticky bit (as /tmp), another user's file cannot be renamed over, but
// may be written when its mode allows: it is written in place, keeping its owner.
TEST(SaveFile, WritesAnotherUsersFileInAStickyFolderInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs the superuser to set up";
  TempDir dir;
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
  const std::string folder = dir.Path("shared");
  std::filesystem::create_directory(folder);
  chmod(folder.c_str(), 01777);
  const std::string file = dir.Write("shared/config.xml", "<old/>");
  chmod(file.c_str(), 0666);
  EXPECT_TRUE(InChildWithoutPrivileges([&] {
    CXmlDoc doc;
    doc.SetText("<new/>");
    return doc.SaveFile(file.c_str());
  }));
  EXPECT_EQ(dir.Read("shared/config.xml"), "<new/>");
  struct stat status {};
  stat(file.c_str(), &status);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(EntriesIn(folder), 1u);
}

// A file that is a mount point cannot be renamed over: its text is copied into it instead.
TEST(SaveFile, WritesAMountedFileInPlace) {
  TempDir dir;
  const std::string source = dir.Write("source.xml", "<old/>");
  const std::string target = dir.Write("target.xml", "<under/>");
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(3);
    }
    CXmlDoc doc;
    doc.SetText("<new/>");
    const bool saved = doc.SaveFile(target.c_str(), 0600);
    struct stat status {};
    stat(target.c_str(), &status);
    const bool clean = doc.GetResult() == R"(<write encoding="UTF-8" length="6"/>)";
    _exit(saved && clean && (status.st_mode & 07777) == 0600 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.Read("source.xml"), "<new/>") << "written into the file mounted there";
  EXPECT_EQ(dir.Read("target.xml"), "<under/>");
  EXPECT_EQ(EntriesIn(dir.Path("")), 2u) << "no temporary file is left behind";
}

// The file keeps its owner and group, as a plain write keeps them.
TEST(SaveFile, KeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can save a file another user owns";
  TempDir dir;
  const std::string file = dir.Write("owned.xml", "<old/>");
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  chmod(file.c_str(), 0640);
  CXmlDoc doc;
  doc.SetText("<new/>");
  ASSERT_TRUE(doc.SaveFile(file.c_str()));
  struct stat status {};
  stat(file.c_str(), &status);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("owned.xml"), "<new/>");
}

// Permission bits asked for hold from before the file holds any text, whatever the umask and
// the old file's mode, on either way of writing; a save that fails changes no mode.
TEST(SaveFile, AModeAskedForHoldsFromTheStart) {
  TempDir dir;
  const mode_t previousMask = umask(0);
  CXmlDoc doc;
  doc.SetText("<secret/>");
  ASSERT_TRUE(doc.SaveFile(dir.Path("new.xml").c_str(), 0600));
  struct stat status {};
  stat(dir.Path("new.xml").c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string open = dir.Write("open.xml", "<old/>");
  chmod(open.c_str(), 0644);
  ASSERT_TRUE(doc.SaveFile(open.c_str(), 0600));
  stat(open.c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  link(open.c_str(), dir.Path("open-link.xml").c_str());
  chmod(open.c_str(), 0644);
  ASSERT_TRUE(doc.SaveFile(dir.Path("open-link.xml").c_str(), 0600));  // in place
  stat(open.c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.Read("open.xml"), "<secret/>");
  doc.SetText("<a/>");
  ASSERT_TRUE(doc.SaveFile(dir.Path("plain.xml").c_str()));
  stat(dir.Path("plain.xml").c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0666u) << "without a mode: what a plain create gives";
  umask(previousMask);

  // Killed while writing (the file-size limit's signal), on either way: what was written
  // so far is never more open than the mode asked for.
  std::filesystem::create_directory(dir.Path("killed"));
  const std::string replaced = dir.Write("killed/replaced.xml", "<old/>");
  const std::string linked = dir.Write("killed/linked.xml", "<old/>");
  link(linked.c_str(), dir.Path("killed/linked-2.xml").c_str());
  chmod(replaced.c_str(), 0644);
  chmod(linked.c_str(), 0644);
  for (const std::string& target : {replaced, linked}) {
    const pid_t child = fork();
    if (child == 0) {
      umask(0);
      const rlimit noCore{0, 0}, limit{64, 64};
      setrlimit(RLIMIT_CORE, &noCore);
      setrlimit(RLIMIT_FSIZE, &limit);
      CXmlDoc big;
      big.SetText(("<secret>" + std::string(100000, 'x') + "</secret>").c_str());
      big.SaveFile(target.c_str(), 0600);
      _exit(0);
    }
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGXFSZ);
  }
  EXPECT_EQ(dir.Read("killed/replaced.xml"), "<old/>") << "replaced only by a rename";
  stat(replaced.c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("killed"))) {
    SCOPED_TRACE(entry.path().string());
    stat(entry.path().c_str(), &status);
    if (entry.path() == replaced) continue;
    // The temporary file beside the replaced one, and the file of two names written in place.
    EXPECT_EQ(std::filesystem::file_size(entry.path()), 64u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ++written;
  }
  EXPECT_EQ(written, 3);

  // A failed save changes no mode.
  std::filesystem::create_directory(dir.Path("folder"));
  chmod(dir.Path("folder").c_str(), 0755);
  EXPECT_FALSE(doc.SaveFile(dir.Path("folder").c_str(), 0600));
  stat(dir.Path("folder").c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST(SaveFile, PlacesItCannotWrite) {
  TempDir dir;
  const std::string file = dir.Write("plain", "x");
  CXmlDoc doc;
  doc.SetText("<a/>");
  EXPECT_FALSE(doc.SaveFile((file + "/inside.xml").c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<file_error msg="Not a directory" n="20"/>)");
  std::filesystem::create_directory(dir.Path("folder"));
  EXPECT_FALSE(doc.SaveFile(dir.Path("folder").c_str()));
  EXPECT_EQ(doc.GetResult(), R"(<file_error msg="Is a directory" n="21"/>)");
  EXPECT_FALSE(doc.SaveFile(nullptr));
}

TEST(DetectDeclaredEncoding, DeclarationsAndMetaTags) {
  struct Case {
    std::string text;
    std::string encoding;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a/>", "gb2312"},
      {"<?XML Encoding='UTF-16'?>", "UTF-16"},
      {"<?xml version=\"1.0\"?><a/>", ""},
      {" <?xml encoding=\"gbk\"?>", ""},
      {"<?other encoding=\"gbk\"?><?xml encoding=\"x\"?>", ""},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
       "gb2312"},
      {"<HTML><HEAD><META HTTP-EQUIV='content-type' CONTENT='text/html;CHARSET = big5'>", "big5"},
      {"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", ""},
      {"<html><head><meta http-equiv=\"Content-Type\">", ""},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">", ""},
      {"<html><head><meta name=\"x\" content=\"charset=gbk\">", ""},
      {"<body><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", ""},
      {std::string("<\0?xml encoding='x'?>", 21), ""},
      // An encoding without a value names no known encoding: the bytes are kept.
      {"<?xml version=\"1.0\" encoding?><r/>", "encoding"},
      {"<?xml encoding version=\"1.0\"?><r/>", "encoding"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectDeclaredEncoding(c.text), c.encoding) << c.text;
}

}  // namespace
