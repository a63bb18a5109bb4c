// The configuration file: the exact file the defaults give, round trips, the lookups' order
// rules, and bad files that must lead to the first-run path without harm.
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "config/uploader_config.h"
#include "platform/codepage.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    UploaderConfig = UploaderConfigRecord{};
    g_bFirstRun = 0;
  }
  std::string Path() const { return m_dir.Path("VuzeveduRuz.xml"); }
  std::string Write(const std::string& bytes) const {
    return m_dir.Write("VuzeveduRuz.xml", bytes);
  }

  TempDir m_dir;
};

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

TEST_F(ConfigFile, FirstRunDefaultsGiveTheFifteenLines) {
  for (int codePage : {936, 65001}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    UploaderConfig = UploaderConfigRecord{};
    EXPECT_FALSE(LoadConfigurationFrom(Path()));  // no file yet
    EXPECT_FALSE(IsConfigUsable(false));
    StoreFirstRunDefaults();
    EXPECT_EQ(g_bFirstRun, 1);
    ASSERT_TRUE(SaveConfigurationTo(Path()));
    EXPECT_EQ(m_dir.Read("VuzeveduRuz.xml"), kDefaultFile);
    struct stat status {};
    stat(Path().c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "it holds a password";
    UploaderConfig = UploaderConfigRecord{};
    ASSERT_TRUE(LoadConfigurationFrom(Path()));
    EXPECT_TRUE(IsConfigUsable(true));
    EXPECT_EQ(platform::ActiveToUtf8(UploaderConfig.servers[0].FTPServerName),
              Utf8(u8"我的FTP服务器"));
    EXPECT_EQ(UploaderConfig.FolderFinishDelayTime, 10);
    std::filesystem::remove(Path());
  }
}

TEST_F(ConfigFile, EveryFieldRoundTrips) {
  for (int codePage : {936, 65001}) {
    SCOPED_TRACE(codePage);
    ActiveCodePage active(codePage);
    const std::string tricky = platform::Utf8ToActive(Utf8(u8"中文 <a&b> \"'x'\" &amp;"));
    UploaderConfig.ServerNum = 2;
    UploaderConfig.FileFinishDelayTime = -3;
    UploaderConfig.FolderFinishDelayTime = 2147483647;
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
    EXPECT_NE(m_dir.Read("VuzeveduRuz.xml").find("<DefaultDirectory[1]/>"), std::string::npos);
  }
}

std::string Config(const std::string& global, const std::string& servers,
                   const std::string& root = "XML Quillark Software Configuration") {
  return "<" + root + ">\r\n<ServerInformationConfig>\r\n" + servers +
         "</ServerInformationConfig>\r\n<GlobalConfig>\r\n" + global + "</GlobalConfig>\r\n</" +
         root.substr(0, root.find(' ')) + ">\r\n";
}

const std::string kEntry0 =
    "<FTPServerName[0]>name</FTPServerName[0]>\r\n<FTPServerAddr[0]>host</FTPServerAddr[0]>\r\n"
    "<DefaultDirectory[0]>dir</DefaultDirectory[0]>\r\n<UserName[0]>user</UserName[0]>\r\n"
    "<Password[0]>pw</Password[0]>\r\n<HTTPAddr[0]>web</HTTPAddr[0]>\r\n";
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
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 0) << "the last file had no such value";
  LoadConfigurationFrom(Write(Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0)));
  EXPECT_EQ(UploaderConfig.FileFinishDelayTime, 4);
  EXPECT_EQ(UploaderConfig.FolderFinishDelayTime, 7);
}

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

TEST_F(ConfigFile, BadFilesLeadToTheFirstRunPath) {
  std::string utf16;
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
    UploaderConfig.servers[3].UserName = "untouched";
    EXPECT_EQ(LoadConfigurationFrom(Write(c.bytes)), c.loads);
    EXPECT_EQ(IsConfigUsable(c.loads), c.loads);
    EXPECT_EQ(UploaderConfig.servers[3].UserName, "untouched");
  }
  std::filesystem::create_directory(m_dir.Path("folder"));
  EXPECT_FALSE(LoadConfigurationFrom(m_dir.Path("folder")));
  EXPECT_FALSE(LoadConfigurationFrom(m_dir.Path("missing.xml")));
}

TEST_F(ConfigFile, AHundredMebibyteFileIsReadWithoutTrouble) {
  std::string big = Config(kGlobal + "<ServerNum>1</ServerNum>\r\n", kEntry0);
  big.insert(big.find("</GlobalConfig>"),
             "<!--" + std::string(100 << 20, '-').replace(0, 2, "x ") + "-->");
  ASSERT_TRUE(LoadConfigurationFrom(Write(big)));
  EXPECT_TRUE(IsConfigUsable(true));
}

TEST_F(ConfigFile, SavingNarrowsAnOpenFileToItsOwner) {
  chmod(Write("<old/>").c_str(), 0644);
  StoreFirstRunDefaults();
  ASSERT_TRUE(SaveConfigurationTo(Path()));
  struct stat status {};
  stat(Path().c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(SaveConfigurationTo(m_dir.Path("no/such/folder/VuzeveduRuz.xml")));
}

TEST(ConfigFilePath, BesideTheExecutable) {
  const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ConfigFilePath(), executable.substr(0, executable.rfind('/') + 1) + "VuzeveduRuz.xml");
}

}  // namespace
