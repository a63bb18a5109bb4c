// The uca.xml merge: the user's actions stay byte for byte, ours are replaced, the result is
// well-formed XML, and a file we do not understand is left alone. A new file starts from the
// system's, and goes again only when it holds nothing but what it started from.
#include "platform/desktop/thunar_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/desktop/xdg_dirs.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

const std::string kUserAction =
    "\t<action>\n\t\t<name>Mine &amp; yours</name>\n\t\t<unique-id>1-2</unique-id>\n"
    "\t\t<command>echo %f</command>\n\t</action>\n";

const std::string kSystemFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon>term</icon>\n"
    "\t<name>Open Terminal Here</name>\n\t<unique-id>1-1</unique-id>\n"
    "\t<command>term --working-directory %f</command>\n\t<directories/>\n</action>\n</actions>\n";

const platform::ThunarAction kOurs{"file-1", "n", "/p", true, false};

class ThunarActions : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) {
    const std::string path = platform::ThunarActionsPath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Thunar/uca.xml in the configuration folder `folder`, one of $XDG_CONFIG_DIRS.
  static void WriteSystem(const std::string& folder, const std::string& bytes) {
    std::filesystem::create_directories(folder + "/Thunar");
    std::ofstream(folder + "/Thunar/uca.xml", std::ios::binary) << bytes;
  }
  bool Exists() const { return std::filesystem::exists(platform::ThunarActionsPath()); }
  bool WellFormed() {
    return RunIn({"/usr/bin/python3", "-c",
                  "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])",
                  platform::ThunarActionsPath()},
                 m_home.Path("")) == 0;
  }
  XdgHome m_home;
};

TEST_F(ThunarActions, UserActionsStayAndOursAreReplaced) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + kUserAction;
  Write(head + "</actions>\n");
  const platform::ThunarAction ours{"file-1", "<上传到> & \"x\"", "/a b/'q'\n%", true, false};
  ASSERT_TRUE(platform::MergeThunarActions({ours}));
  ASSERT_TRUE(platform::MergeThunarActions({ours, {"folder-1", "n", "/p", true, true}}));
  const std::string merged = ReadFile(platform::ThunarActionsPath());
  EXPECT_TRUE(merged.starts_with(head));
  EXPECT_EQ(merged.find("quillark-verb-file-1"), merged.rfind("quillark-verb-file-1"))
      << "one action";
  EXPECT_NE(merged.find("<name>&lt;上传到&gt; &amp; &quot;x&quot;</name>"), std::string::npos);
  EXPECT_NE(merged.find("<directories/>"), std::string::npos);
  EXPECT_TRUE(WellFormed());
  ASSERT_TRUE(platform::MergeThunarActions({}));
  EXPECT_EQ(ReadFile(platform::ThunarActionsPath()), head + "</actions>\n");
}

TEST_F(ThunarActions, FileWeCreatedGoesWithOurLastAction) {
  ASSERT_TRUE(platform::MergeThunarActions({{"file-1", "n", "/p", true, false}}));
  ASSERT_TRUE(std::filesystem::exists(platform::ThunarActionsPath()));
  EXPECT_TRUE(platform::MergeThunarActions({}));
  EXPECT_FALSE(std::filesystem::exists(platform::ThunarActionsPath()));
}

TEST_F(ThunarActions, WhatCannotBeWrittenIsLeftAlone) {
  EXPECT_TRUE(platform::MergeThunarActions({}));
  EXPECT_FALSE(std::filesystem::exists(platform::ThunarActionsPath())) << "nothing to add";
  const std::string unknown = "<actions>\n" + kUserAction;  // cut off
  Write(unknown);
  EXPECT_FALSE(platform::MergeThunarActions({{"file-1", "n", "/p", true, false}}));
  EXPECT_EQ(ReadFile(platform::ThunarActionsPath()), unknown);
  Write("<actions>\n</actions>\n");
  EXPECT_FALSE(platform::MergeThunarActions({{"file-1", "n", "/p\x01", true, false},
                                             {"file-2", "n", "/\xFF", true, false},
                                             {"file-3", "ok", "/p", true, false}}));
  EXPECT_TRUE(WellFormed()) << "a name XML cannot hold would lose the user's every action";
  EXPECT_NE(ReadFile(platform::ThunarActionsPath()).find("file-3"), std::string::npos);
}

// Thunar shows the first uca.xml it finds, the user's before the system's: a new file of the
// user's must carry the system's actions, or they vanish from the menus.
TEST_F(ThunarActions, NewFileStartsFromTheFirstSystemFile) {
  const std::string first = m_home.Path("xdg-a"), second = m_home.Path("xdg-b");
  setenv("XDG_CONFIG_DIRS", (m_home.Path("none") + ":" + first + ":" + second).c_str(), 1);
  WriteSystem(first, kSystemFile);
  WriteSystem(second, "<actions>\n" + kUserAction + "</actions>\n");
  ASSERT_TRUE(platform::MergeThunarActions({kOurs}));
  const std::string merged = ReadFile(platform::ThunarActionsPath());
  const std::size_t end = kSystemFile.rfind("</actions>");
  EXPECT_TRUE(merged.starts_with(kSystemFile.substr(0, end))) << merged;
  EXPECT_TRUE(merged.ends_with(kSystemFile.substr(end))) << merged;
  EXPECT_NE(merged.find("quillark-verb-file-1"), std::string::npos);
  EXPECT_EQ(merged.find("Mine &amp; yours"), std::string::npos) << "only the first file counts";
  EXPECT_TRUE(WellFormed());
  ASSERT_TRUE(platform::MergeThunarActions({}));
  EXPECT_FALSE(Exists()) << "the system's file shows again";
  EXPECT_EQ(ReadFile(first + "/Thunar/uca.xml"), kSystemFile);
  EXPECT_TRUE(Listing(platform::QuillarkDataFolder()).empty()) << "nothing of ours is left";
}

// What removal leaves: the file goes only when it did not exist before our first action and,
// without ours, holds exactly what it started from.
TEST_F(ThunarActions, RemovalTakesOnlyAFileWeCreated) {
  struct Case {
    const char* what;
    std::optional<std::string> system;  // Thunar/uca.xml in $XDG_CONFIG_DIRS
    std::optional<std::string> before;  // the user's file before our first action
    std::string added;                  // what the user adds while ours are in
    std::optional<std::string> after;   // the user's file after removal; nullopt: gone
  };
  const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
  const std::string withUser =
      kSystemFile.substr(0, kSystemFile.rfind("</actions>")) + kUserAction + "</actions>\n";
  const Case cases[] = {
      {"created from the system's", kSystemFile, std::nullopt, "", std::nullopt},
      {"created empty, no system file", std::nullopt, std::nullopt, "", std::nullopt},
      {"system file not understood", "<actions>\n", std::nullopt, "", std::nullopt},
      {"the user added an action", kSystemFile, std::nullopt, kUserAction, withUser},
      {"the user's own copy of the system's", kSystemFile, kSystemFile, "", kSystemFile},
      {"the user's own empty list", kSystemFile, empty, "", empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XdgHome home;
    if (c.system) WriteSystem(home.SystemConfig(""), *c.system);
    if (c.before) Write(*c.before);
    ASSERT_TRUE(platform::MergeThunarActions({kOurs}));
    if (!c.added.empty()) {
      std::string text = ReadFile(platform::ThunarActionsPath());
      Write(text.insert(text.rfind("</actions>"), c.added));
    }
    ASSERT_TRUE(platform::MergeThunarActions({}));
    EXPECT_EQ(Exists(), c.after.has_value());
    EXPECT_EQ(ReadFile(platform::ThunarActionsPath()), c.after.value_or(""));
    ASSERT_TRUE(platform::MergeThunarActions({kOurs}));
    ASSERT_TRUE(platform::MergeThunarActions({}));
    EXPECT_EQ(Exists(), c.after.has_value()) << "a file the user kept stays the user's";
    EXPECT_EQ(ReadFile(home.SystemConfig("Thunar/uca.xml")), c.system.value_or(""));
  }
}

}  // namespace
