// The uca.xml merge: the user's actions stay byte for byte, ours are replaced, the result is
// well-formed XML, and a file we do not understand is left alone.
#include "platform/thunar_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

// A user action whose name holds an escaped ampersand; the merge must keep it exactly as written,
// entity and tabs included, and not parse and write it back out.
const std::string kUserAction =
    "\t<action>\n\t\t<name>Mine &amp; yours</name>\n\t\t<unique-id>1-2</unique-id>\n"
    "\t\t<command>echo %f</command>\n\t</action>\n";

class ThunarActions : public ::testing::Test {
 protected:
  // Creates the Thunar config folder first because the stream does not create folders, and writes
  // in binary mode so the file holds exactly these bytes.
  void Write(const std::string& bytes) {
    std::filesystem::create_directories(m_home.Config("Thunar"));
    std::ofstream(platform::ThunarActionsPath(), std::ios::binary) << bytes;
  }
  // Parses the file with Python's ElementTree in a child process; an exit status of 0 means the
  // whole file parsed as XML.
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
  // Every field needs escaping: the name has angle brackets, an ampersand, quotes and CJK text,
  // and the command has a space, single quotes, a newline and a percent sign.
  const platform::ThunarAction ours{"file-1", "<上传到> & \"x\"", "/a b/'q'\n%", true, false};
  ASSERT_TRUE(platform::MergeThunarActions({ours}));
  // The same action is merged a second time alongside a new one with different flags, so the merge
  // must replace its earlier copy rather than add another.
  ASSERT_TRUE(platform::MergeThunarActions({ours, {"folder-1", "n", "/p", true, true}}));
  const std::string merged = ReadFile(platform::ThunarActionsPath());
  // An unchanged prefix means the prolog and the user's action come through byte for byte, and our
  // actions go after them.
  EXPECT_TRUE(merged.starts_with(head));
  // If the first and last match are at the same place, the id is not there twice, so the second
  // merge did not duplicate the action.
  EXPECT_EQ(merged.find("quillark-verb-file-1"), merged.rfind("quillark-verb-file-1"))
      << "one action";
  EXPECT_NE(merged.find("<name>&lt;上传到&gt; &amp; &quot;x&quot;</name>"), std::string::npos);
  EXPECT_NE(merged.find("<directories/>"), std::string::npos);
  EXPECT_TRUE(WellFormed());
  // An empty list removes only our actions, and the file goes back to exactly its original bytes,
  // including the final newline.
  ASSERT_TRUE(platform::MergeThunarActions({}));
  EXPECT_EQ(ReadFile(platform::ThunarActionsPath()), head + "</actions>\n");
}

// The file did not exist before the first merge, so once our last action is gone the file is
// deleted, not left as an empty actions list.
TEST_F(ThunarActions, FileWeCreatedGoesWithOurLastAction) {
  ASSERT_TRUE(platform::MergeThunarActions({{"file-1", "n", "/p", true, false}}));
  ASSERT_TRUE(std::filesystem::exists(platform::ThunarActionsPath()));
  EXPECT_TRUE(platform::MergeThunarActions({}));
  EXPECT_FALSE(std::filesystem::exists(platform::ThunarActionsPath()));
}

TEST_F(ThunarActions, WhatCannotBeWrittenIsLeftAlone) {
  // With nothing to add and no file present, the merge succeeds and creates nothing.
  EXPECT_TRUE(platform::MergeThunarActions({}));
  EXPECT_FALSE(std::filesystem::exists(platform::ThunarActionsPath())) << "nothing to add";
  // Without a closing tag the file cannot be understood, so the merge returns false and leaves its
  // bytes untouched.
  const std::string unknown = "<actions>\n" + kUserAction;  // cut off
  Write(unknown);
  EXPECT_FALSE(platform::MergeThunarActions({{"file-1", "n", "/p", true, false}}));
  EXPECT_EQ(ReadFile(platform::ThunarActionsPath()), unknown);
  Write("<actions>\n</actions>\n");
  // The first two commands hold bytes XML cannot carry: a control byte, and a byte that is not
  // UTF-8. The merge reports failure but still writes file-3 and keeps the file well-formed.
  EXPECT_FALSE(platform::MergeThunarActions({{"file-1", "n", "/p\x01", true, false},
                                             {"file-2", "n", "/\xFF", true, false},
                                             {"file-3", "ok", "/p", true, false}}));
  EXPECT_TRUE(WellFormed()) << "a name XML cannot hold would lose the user's every action";
  EXPECT_NE(ReadFile(platform::ThunarActionsPath()).find("file-3"), std::string::npos);
}

}  // namespace
