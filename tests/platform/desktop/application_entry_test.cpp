// The application entry: valid for the desktop's validator, its Exec line starts the program
// with no argument wherever it lies, a moved program rewrites it, and removal takes only what
// is ours.
#include "platform/desktop/application_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;

class ApplicationEntryTest : public ::testing::Test {
 protected:
  // A stand-in program in a folder whose name holds a blank, quotes, shell syntax and Chinese.
  std::string MakeProgram(const std::string& name) {
    const std::string folder = m_home.Path(Utf8(u8"程序 目录 ") + "q'\" $(touch pwned) %f");
    fs::create_directories(folder);
    const std::string program = folder + "/" + name;
    WriteStandIn(program, m_home.Path("arguments"));
    return program;
  }
  platform::ApplicationEntry EntryFor(const std::string& program) const {
    return {"Quillark", Utf8(u8"一键上传文件/文件夹到FTP服务器的小工具。"), program,
            {{16, "png 16"}, {32, "png 32"}}};
  }
  // Starts the entry's Exec line as a launcher does and returns the arguments recorded.
  std::string Launch() {
    const KeyFile entry = ParseKeyFile(ReadFile(platform::ApplicationEntryPath()));
    const std::string exec = entry.at("Desktop Entry").at("Exec");
    fs::remove(m_home.Path("arguments"));
    EXPECT_EQ(RunIn({"/bin/sh", "-c", ExpandFieldCodes(exec, "%F", std::vector<std::string>())}, m_home.Path("")), 0)
        << exec;
    return ReadFile(m_home.Path("arguments"));
  }

  XdgHome m_home;
};

TEST_F(ApplicationEntryTest, TheEntryIsValidAndStartsTheProgramWithNoArgument) {
  const std::string program = MakeProgram("quillark");
  ASSERT_TRUE(platform::KeepApplicationEntry(EntryFor(program)));
  EXPECT_EQ(RunIn({"/usr/bin/desktop-file-validate", platform::ApplicationEntryPath()},
                  m_home.Path("")),
            0);
  const KeyFile entry = ParseKeyFile(ReadFile(platform::ApplicationEntryPath()));
  EXPECT_EQ(entry.at("Desktop Entry").at("Icon"), "quillark");
  EXPECT_EQ(entry.at("Desktop Entry").at("Categories"), "Network;FileTransfer;");
  EXPECT_EQ(Launch(), "0");
  EXPECT_EQ(ReadFile(platform::ApplicationIconPath(16)), "png 16");
  EXPECT_EQ(ReadFile(platform::ApplicationIconPath(32)), "png 32");
  EXPECT_FALSE(fs::exists(m_home.Path("pwned")));

  // A renamed program rewrites the entry.
  const std::string renamed = MakeProgram("renamed");
  ASSERT_TRUE(platform::KeepApplicationEntry(EntryFor(renamed)));
  EXPECT_NE(ReadFile(platform::ApplicationEntryPath()).find("renamed"), std::string::npos);
  EXPECT_EQ(Launch(), "0");
}

// The user's own entry and an icon of another program under our name are left alone, and an
// icon that was there before our entry is not taken for ours.
TEST_F(ApplicationEntryTest, OnlyWhatIsOursIsWrittenOrRemoved) {
  const std::string program = MakeProgram("quillark");
  ASSERT_TRUE(platform::KeepApplicationEntry(EntryFor(program)));
  platform::RemoveApplicationEntry(EntryFor(program).icons);
  EXPECT_FALSE(fs::exists(platform::ApplicationEntryPath()));
  EXPECT_FALSE(fs::exists(platform::ApplicationIconPath(16)));
  EXPECT_FALSE(fs::exists(platform::ApplicationIconPath(32)));

  const std::string users = "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n";
  fs::create_directories(fs::path(platform::ApplicationEntryPath()).parent_path());
  std::ofstream(platform::ApplicationEntryPath()) << users;
  fs::create_directories(fs::path(platform::ApplicationIconPath(16)).parent_path());
  std::ofstream(platform::ApplicationIconPath(16)) << "another icon";
  EXPECT_FALSE(platform::KeepApplicationEntry(EntryFor(program)));
  EXPECT_EQ(ReadFile(platform::ApplicationEntryPath()), users);
  platform::RemoveApplicationEntry({{16, "png 16"}});
  EXPECT_EQ(ReadFile(platform::ApplicationEntryPath()), users);
  EXPECT_EQ(ReadFile(platform::ApplicationIconPath(16)), "another icon");
  fs::remove(platform::ApplicationEntryPath());
  ASSERT_TRUE(platform::KeepApplicationEntry(EntryFor(program)));
  EXPECT_EQ(ReadFile(platform::ApplicationIconPath(16)), "another icon");
  EXPECT_EQ(ReadFile(platform::ApplicationIconPath(32)), "png 32");
}

}  // namespace
