// The configuration file: the exact file the defaults give, round trips, the lookups' order
// rules, and bad files that must lead to the first-run path without harm.
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets its own fixture and so its own TempDir, in which Path and Write name one file.
class ConfigFile : public ::testing::Test {
 protected:
  // UploaderConfig and g_bFirstRun are globals that the functions under test read and write. They
  // are reset before each test so that one test's load or defaults cannot leak into the next.
  void SetUp() override {
    UploaderConfig = UploaderConfigRecord{};
    g_bFirstRun = 0;
  }
  // Path only names the file and does not create it. Write creates it with the given bytes and
  // returns the same path, so LoadConfigurationFrom(Write(...)) loads exactly the bytes just
  // written.
  std::string Path() const { return m_dir.Path("VuzeveduRuz.xml"); }
  std::string Write(const std::string& bytes) const {
    return m_dir.Write("VuzeveduRuz.xml", bytes);
  }

  TempDir m_dir;
};

// These are the exact bytes a first-run save must produce: CRLF line ends, one server entry with
// index [0], and the global values 2, 10 and 1. The test compares the saved file with this UTF-8
// text under both code pages, so the file's encoding does not follow the active code page.
const std::string kDefaultFile = Utf8(
    u8"<XML Quillark Software Configuration>\r\n"
    u8"<ServerInformationConfig>\r\n"
    u8"<FTPServerName[0]>我的FTP服务器</FTPServerName[0]>\r\n"
    u8"<FTPServerAddr[0]>ftp.example.com</FTPServerAddr[0]>\r\n"
    u8"<DefaultDirectory[0]>MyImg</DefaultDirectory[0]>\r\n"
    u8"<UserName[0]>Username</UserName[0]>\r\n"
    u8"<Password[0]>Kdnbjlxa</Password[0]>\r\n"
    u8"<HTTPAddr[0]>ftp.example.com</HTTPAddr[0]>\r\n"
    u8"</ServerInformationConfig>\r\n"
    u8"<GlobalConfig>\r\n"
    u8"<FileFinishDelayTime>2</FileFinishDelayTime>\r\n"
    u8"<FolderFinishDelayTime>10</FolderFinishDelayTime>\r\n"
    u8"<ServerNum>1</ServerNum>\r\n"
    u8"</GlobalConfig>\r\n"
    u8"</XML>\r\n");

// Runs under GBK (936) and UTF-8 (65001). With no file, the load fails and the record is unusable.
// The defaults set the first-run flag, and the save must match kDefaultFile byte for byte with
// mode 0600. A reload then gives the name back in the active code page.
TEST_F(ConfigFile, FirstRunDefaultsGiveTheFifteenLines) {
  for (int codePage : {936, 65001}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    // The reset is inside the loop because the first pass leaves its loaded record behind.
    UploaderConfig = UploaderConfigRecord{};
    EXPECT_FALSE(LoadConfigurationFrom(Path()));  // no file yet
    EXPECT_FALSE(IsConfigUsable(false));
    StoreFirstRunDefaults();
    EXPECT_EQ(g_bFirstRun, 1);
    ASSERT_TRUE(SaveConfigurationTo(Path()));
    EXPECT_EQ(m_dir.Read("VuzeveduRuz.xml"), kDefaultFile);
    struct stat status {};
    stat(Path().c_str(), &status);
    // The mask 0777 keeps only the permission bits, so the file type bits do not affect the
    // comparison.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "it holds a password";
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(Path()));
    EXPECT_TRUE(IsConfigUsable(true));
    // The record holds text in the active code page, so the name is converted back to UTF-8 before
    // it is compared with the literal.
    EXPECT_EQ(platform::ActiveToUtf8(UploaderConfig.servers[0].FTPServerName),
              Utf8(u8"我的FTP服务器"));
    EXPECT_EQ(UploaderConfig.FolderFinishDelayTime, 10);
    // The file is removed so that the second code page's pass again starts with no file.
    std::filesystem::remove(Path());
  }
}

// Every field is written and read back under both code pages: a negative delay, INT_MAX, and text
// holding markup characters, quotes and an already escaped "&amp;", which must come back as
// written and not unescaped a second time.
TEST_F(ConfigFile, EveryFieldRoundTrips) {
  for (int codePage : {936, 65001}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    // The text is built in the active code page, like the record's other text, so under 936 the
    // Chinese characters are GBK bytes.
    const std::string tricky = platform::Utf8ToActive(Utf8(u8"中文 <a&b> \"'x'\" &amp;"));
    UploaderConfig.ServerNum = 2;
    UploaderConfig.FileFinishDelayTime = -3;
    UploaderConfig.FolderFinishDelayTime = 2147483647;
    // std::ref makes the initializer list hold references to the two entries, so the loop's
    // ServerEntry& edits the record itself rather than copies.
    for (ServerEntry& server :
         {std::ref(UploaderConfig.servers[0]), std::ref(UploaderConfig.servers[1])}) {
      server.FTPServerName = tricky + "n";
      server.FTPServerAddr = tricky + "a";
      server.UserName = tricky + "u";
      server.Password = tricky + "p";
      server.DefaultDirectory = "";
      server.HTTPAddr = tricky + "h";
    }
    ASSERT_TRUE(SaveConfigurationTo(Path()));
    // This copy, taken after the save, is what the reload must reproduce field by field.
    const UploaderConfigRecord saved = UploaderConfig;
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(Path()));
    EXPECT_EQ(UploaderConfig.ServerNum, 2);
    EXPECT_EQ(UploaderConfig.FileFinishDelayTime, -3);
    EXPECT_EQ(UploaderConfig.FolderFinishDelayTime, 2147483647);
    for (int entry = 0; entry < 2; ++entry) {
      const ServerEntry& a = saved.servers[entry];
      const ServerEntry& b = UploaderConfig.servers[entry];
      EXPECT_EQ(b.FTPServerName, a.FTPServerName);
      EXPECT_EQ(b.FTPServerAddr, a.FTPServerAddr);
      EXPECT_EQ(b.UserName, a.UserName);
      EXPECT_EQ(b.Password, a.Password);
      EXPECT_EQ(b.DefaultDirectory, "");
      EXPECT_EQ(b.HTTPAddr, a.HTTPAddr);
    }
    // The second entry's empty directory is written as a self-closing element that keeps its
    // index.
    EXPECT_NE(m_dir.Read("VuzeveduRuz.xml").find("<DefaultDirectory[1]/>"), std::string::npos);
  }
}

// Builds a file of the same shape as kDefaultFile from the given server and global lines. The end
// tag uses the root only up to its first space, so "XML Quillark Software Configuration" closes as
// "</XML>" and "Other" closes as "</Other>".
std::string Config(const std::string& global, const std::string& servers,
                   const std::string& root = "XML Quillark Software Configuration") {
  return "<" + root + ">\r\n<ServerInformationConfig>\r\n" + servers +
         "</ServerInformationConfig>\r\n<GlobalConfig>\r\n" + global + "</GlobalConfig>\r\n</" +
         root.substr(0, root.find(' ')) + ">\r\n";
}

// Entry 0 has six distinct short values in the written order: name, address, directory, user,
// password, web address.
const std::string kEntry0 =
    "<FTPServerName[0]>name</FTPServerName[0]>\r\n<FTPServerAddr[0]>host</FTPServerAddr[0]>\r\n"
    "<DefaultDirectory[0]>dir</DefaultDirectory[0]>\r\n<UserName[0]>user</UserName[0]>\r\n"
    "<Password[0]>pw</Password[0]>\r\n<HTTPAddr[0]>web</HTTPAddr[0]>\r\n";
// The folder delay " +7x" loads as 7 (checked at the end of the next test), so a leading space, a
// sign and trailing characters are accepted.
const std::string kGlobal =
    "<FileFinishDelayTime>4</FileFinishDelayTime>\r\n"
    "<FolderFinishDelayTime> +7x</FolderFinishDelayTime>\r\n";

TEST_F(ConfigFile, LookupsFollowTheWrittenOrder) {
  struct Case {
    const char* what;
    std::string file;
    bool usable;
    std::string entry0;  // name, address, directory, user, password, web address
    std::string entry1;
  };
  // An entry with all six fields empty joins to five spaces. With ServerNum 2, each lookup for
  // entry 1 finds nothing and repeats the last value read, entry 0's "web". With unindexed names,
  // the directory repeats "a", and the password and web address repeat "u". When the address comes
  // before the name, it is not found after the name and repeats "name".
  const Case cases[] = {
      {"ServerNum 1", Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0), true,
       "name host dir user pw web", "     "},
      {"ServerNum 0 reads no entry", Config(kGlobal + "<ServerNum>0</ServerNum>\r\n", kEntry0),
       false, "     ", "     "},
      {"ServerNum 2 with only entry 0", Config(kGlobal + "<ServerNum>2</ServerNum>\r\n", kEntry0),
       true, "name host dir user pw web", "web web web web web web"},
      {"another root name", Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0, "Other"),
       true, "name host dir user pw web", "     "},
      {"names without the index",
       Config("<ServerNum>1</ServerNum>\r\n",
              "<FTPServerName>n</FTPServerName>\r\n"
              "<FTPServerAddr>a</FTPServerAddr>\r\n"
              "<UserName>u</UserName>\r\n"),
       true, "n a a u u u", "     "},
      {"out of order: an earlier value repeats the last one found",
       Config("<ServerNum>1</ServerNum>\r\n",
              "<FTPServerAddr[0]>host</FTPServerAddr[0]>\r\n<FTPServerName[0]>name</"
              "FTPServerName[0]>\r\n"
              "<UserName[0]>user</UserName[0]>\r\n"),
       true, "name name name user user user", "     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record is reset per case, so each expected string depends only on that case's file.
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(Write(c.file)));
    auto fields = [](const ServerEntry& s) {
      return s.FTPServerName + " " + s.FTPServerAddr + " " + s.DefaultDirectory + " " + s.UserName +
             " " + s.Password + " " + s.HTTPAddr;
    };
    EXPECT_EQ(fields(UploaderConfig.servers[0]), c.entry0);
    EXPECT_EQ(fields(UploaderConfig.servers[1]), c.entry1);
    EXPECT_EQ(IsConfigUsable(true), c.usable);
  }
  // The record was reset before the last case, whose file has no FileFinishDelayTime, so the field
  // reads 0.
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 0) << "the last file had no such value";
  // This load has no reset before it. The file's 4 and " +7x" give 4 and 7.
  LoadConfigurationFrom(Write(Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0)));
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 4);
  EXPECT_EQ(UploaderConfig.FolderFinishDelayTime, 7);
}

// ServerNum is clamped into 0..255 when read. 300 and a value past int's range give 255, and -5
// gives 0. Saving with the clamped count must still succeed.
TEST_F(ConfigFile, ServerCountsOutsideTheTableAreClamped) {
  for (const auto& [written, kept] : {std::pair{"300", 255}, {"-5", 0}, {"99999999999", 255}}) {
    SCOPED_TRACE(written);
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(
        Write(Config(std::string("<ServerNum>") + written + "</ServerNum>\r\n", kEntry0))));
    EXPECT_EQ(UploaderConfig.ServerNum, kept);
    ASSERT_TRUE(SaveConfigurationTo(Path()));
  }
}

// Each bad file must fail to load and leave the record unusable. A UTF-16 copy of a good file,
// with or without a byte-order mark, loads.
TEST_F(ConfigFile, BadFilesLeadToTheFirstRunPath) {
  std::string utf16;
  // Each byte is followed by a zero byte, which is little-endian UTF-16 of the ASCII text Config
  // builds.
  for (char c : Config("<ServerNum>1</ServerNum>\r\n", kEntry0)) utf16 += std::string{c, '\0'};
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"binary garbage", std::string("\x00\xFF\x13\x80<\x01\xFE", 7), false},
      {"ill-formed", "<XML><ServerInformationConfig>", false},
      {"two roots", "<a/><b/>", false},
      {"only a mark", "\xEF\xBB\xBF", false},
      // UTF-16 is a well-known encoding: with or without a mark the values are read.
      {"UTF-16 with a mark", "\xFF\xFE" + utf16, true},
      {"UTF-16 without a mark", utf16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploaderConfig = UploaderConfigRecord{};
    // No case's file names entry 3, so this marker shows that loading, whether it fails or
    // succeeds, writes no entry it did not read.
    UploaderConfig.servers[3].UserName = "untouched";
    EXPECT_EQ(LoadConfigurationFrom(Write(c.bytes)), c.loads);
    EXPECT_EQ(IsConfigUsable(c.loads), c.loads);
    EXPECT_EQ(UploaderConfig.servers[3].UserName, "untouched");
  }
  // A folder and a missing path are rejected too.
  std::filesystem::create_directory(m_dir.Path("folder"));
  EXPECT_FALSE(LoadConfigurationFrom(m_dir.Path("folder")));
  EXPECT_FALSE(LoadConfigurationFrom(m_dir.Path("missing.xml")));
}

// A 100 MiB comment (100 << 20 bytes) sits inside GlobalConfig; the values around it must still
// load. Its first two dashes are replaced by "x " so the comment does not open with "--".
TEST_F(ConfigFile, AHundredMebibyteFileIsReadWithoutTrouble) {
  std::string big = Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0);
  big.insert(big.find("</GlobalConfig>"),
             "<!--" + std::string(100 << 20, '-').replace(0, 2, "x ") + "-->");
  ASSERT_TRUE(LoadConfigurationFrom(Write(big)));
  EXPECT_TRUE(IsConfigUsable(true));
}

// A file already at the path with mode 0644 is narrowed to 0600 by the save. A path whose folders
// do not exist makes the save fail.
TEST_F(ConfigFile, SavingNarrowsAnOpenFileToItsOwner) {
  chmod(Write("<old/>").c_str(), 0644);
  StoreFirstRunDefaults();
  ASSERT_TRUE(SaveConfigurationTo(Path()));
  struct stat status {};
  stat(Path().c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(SaveConfigurationTo(m_dir.Path("no/such/folder/VuzeveduRuz.xml")));
}

// Even with umask 0, which masks nothing, the new file is 0600. The mask 07777 also covers the
// setuid, setgid and sticky bits. Reading the umask back as 0 shows the save left it as it was.
TEST_F(ConfigFile, ANewFileIsItsOwnersAloneWhateverTheUmask) {
  const mode_t previous = umask(0);
  StoreFirstRunDefaults();
  ASSERT_TRUE(SaveConfigurationTo(Path()));
  struct stat status {};
  stat(Path().c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(umask(previous), 0u) << "the umask is not changed";
}

// A save that fails changes nothing: no mode of the old file or of what stands at the path,
// and (where the file is replaced by a rename) not its text either.
TEST_F(ConfigFile, AFailedSaveChangesNothing) {
  // A folder with mode 0755 stands at the path under umask 022. The save must fail, the folder and
  // its mode must remain, and the umask must read back as 022.
  StoreFirstRunDefaults();
  std::filesystem::create_directory(Path());
  chmod(Path().c_str(), 0755);
  const mode_t mask = umask(022);
  EXPECT_FALSE(SaveConfigurationTo(Path()));
  struct stat status {};
  stat(Path().c_str(), &status);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0755u) << "a folder at the path keeps its mode";
  EXPECT_EQ(umask(mask), 022u);
  std::filesystem::remove(Path());

  // A 0644 file holds old text. The save runs in a forked child limited to 64 bytes per file,
  // fewer than the defaults' file needs, so its write fails. SIGXFSZ is ignored so that the
  // oversize write returns an error instead of killing the child.
  chmod(Write("<old>kept</old>").c_str(), 0644);
  const pid_t child = fork();
  if (child == 0) {  // may write no more than 64 bytes per file, as on a full disk
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Exit status 0 means the save reported failure, which the parent expects. _exit skips the
    // child's copy of gtest's exit handling.
    _exit(SaveConfigurationTo(Path()) ? 1 : 0);
  }
  int childStatus = 0;
  waitpid(child, &childStatus, 0);
  EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << "the save failed";
  // The old text and mode 0644 must survive the failed save.
  EXPECT_EQ(m_dir.Read("VuzeveduRuz.xml"), "<old>kept</old>");
  stat(Path().c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// In a double-byte code page a lead byte that starts no character would take the byte after
// it (the end tag's "<", or a "<" or "&" escaping leaves beside it) into one character: it is
// stored as "?", which is what the file's conversion makes of it anyway. Text of whole
// characters, and any text on a UTF-8 system, stays exactly as it is.
TEST_F(ConfigFile, ALeadByteThatStartsNoCharacterIsStoredAsAQuestionMark) {
  // Each value is saved as the password and, after "u", as the user name, then reloaded. Under 936
  // a lead byte without a valid trail byte becomes "?". Whole double-byte characters stay, even
  // with a trail byte below 0x80, such as 0x81 0x40. Under 65001 the bytes come back unchanged, a
  // lone 0x81 included.
  struct Case {
    int codePage;
    std::string value;
    std::string loaded;
  };
  const Case cases[] = {
      {936, "h\x81", "h?"},
      {936, "\x81", "?"},
      {936, "a\x81<b", "a?<b"},
      {936, "a\x81&b", "a?&b"},
      {936, "a\x81&amp;\x81>", "a?&amp;?>"},
      {936, "\xD6\xD0\x81", "\xD6\xD0?"},
      {936, "x\xFE", "x?"},
      // Whole characters: unchanged, trail bytes below 0x80 included.
      {936, "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
      {936, "\x81\x40\x81\x81\xFE\x4F", "\x81\x40\x81\x81\xFE\x4F"},
      {936, "<a&b> \"'x'\"", "<a&b> \"'x'\""},
      {65001, "h\x81", "h\x81"},
      {65001, "a\x81<b\xE4\xB8\xAD", "a\x81<b\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.codePage << ": " << Hex(c.value));
    ActiveCodePage active(c.codePage);
    StoreFirstRunDefaults();
    UploaderConfig.servers[0].Password = c.value;
    UploaderConfig.servers[0].UserName = "u" + c.value;
    ASSERT_TRUE(SaveConfigurationTo(Path()));
    // The record keeps its original bytes; only the file holds "?".
    EXPECT_EQ(UploaderConfig.servers[0].Password, c.value) << "the record is not changed";
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(Path()));
    EXPECT_EQ(Hex(UploaderConfig.servers[0].Password), Hex(c.loaded));
    EXPECT_EQ(Hex(UploaderConfig.servers[0].UserName), Hex("u" + c.loaded));
    // In the defaults both addresses are "ftp.example.com", so equality shows that the web
    // address, written after the password, was still parsed. ServerNum, read from GlobalConfig
    // later in the file, is checked for the same reason.
    EXPECT_EQ(UploaderConfig.servers[0].HTTPAddr, UploaderConfig.servers[0].FTPServerAddr)
        << "the elements after it are intact";
    EXPECT_EQ(UploaderConfig.ServerNum, 1);
  }
}

// The path is the executable's folder, taken from /proc/self/exe, plus the file name; rfind('/') +
// 1 keeps the trailing slash.
TEST(ConfigFilePath, BesideTheExecutable) {
  const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ConfigFilePath(), executable.substr(0, executable.rfind('/') + 1) + "VuzeveduRuz.xml");
}

}  // namespace
