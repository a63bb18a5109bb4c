// Loading and saving documents: encodings, marks, zero units, findings, and files that are
// never left half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
      // Declared UTF-16 without a mark: 16-bit units, every byte of them written.
      {"declared UTF-16", 65001, "<?xml encoding=\"utf-16\"?><a/>", 0,
       std::string("<\0?\0x\0m\0l\0 "
                   "\0e\0n\0c\0o\0d\0i\0n\0g\0=\0\"\0u\0t\0f\0-\0001\0006\0\"\0?\0>\0<\0a\0/\0>\0",
                   58),
       R"(<converted_from encoding="" length="29"/><write encoding="utf-16" length="58"/>)"},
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
