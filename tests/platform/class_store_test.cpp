// The class store: key semantics, names made of any byte, double-byte names, and a store
// shared by processes that write at once or find it damaged.
#include "platform/class_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/codepage.h"
#include "platform/xdg_dirs.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

using platform::StoreStatus;

// Every test checks exact key counts and reads the store file at m_home.Data("quillark/classes"),
// so the counts hold only if the store is empty when each test starts.
class ClassStore : public ::testing::Test {
 protected:
  // Opens the key or creates it, then sets its default value; if CreateClassKey fails, its status
  // is returned and no value is written.
  static StoreStatus Create(const std::string& path, const std::string& value) {
    platform::ClassKey key;
    const StoreStatus created = platform::CreateClassKey(path, &key);
    if (created != StoreStatus::kOk) return created;
    return platform::SetClassKeyDefault(key, value);
  }
  // Opens the parent path first and asks it to delete the subkey only if that open succeeded;
  // otherwise the open's status is returned.
  static StoreStatus Delete(const std::string& path, const std::string& subkey) {
    platform::ClassKey key;
    const StoreStatus opened = platform::OpenClassKey(path, &key);
    return opened != StoreStatus::kOk ? opened : platform::DeleteClassSubkey(key, subkey);
  }

  XdgHome m_home;
};

TEST_F(ClassStore, NamesAndValuesOfAnyByteRoundTrip) {
  // Each name becomes the last component of a path under "*\\shell" and is stored twice, joined by
  // a newline, in its own value; the last name is built with an explicit length of 6 so the zero
  // byte and "in" stay in it.
  const std::string names[] = {"a/b",
                               "line\nbreak",
                               "tab\there",
                               "100%",
                               "%41",
                               "\x01\x7F\xFF",
                               Utf8(u8"上传到 \"x\" $y `z`"),
                               std::string("nul\0in", 6)};
  for (const std::string& name : names) {
    SCOPED_TRACE(Hex(name));
    const std::string path = "*\\shell\\" + name;
    ASSERT_EQ(Create(path, name + "\n" + name), StoreStatus::kOk);
    const auto keys = platform::ReadClassStore();
    ASSERT_TRUE(keys.count(path));
    EXPECT_EQ(keys.at(path), name + "\n" + name);
    // A parent made on the way holds std::nullopt, not an empty string, so "no value" and "empty
    // value" stay distinct.
    EXPECT_EQ(keys.at("*\\shell"), std::nullopt) << "parents are created without a value";
    platform::ClassKey opened;
    EXPECT_EQ(platform::OpenClassKey(path, &opened), StoreStatus::kOk);
    EXPECT_EQ(opened.path, path);
  }
  // The name "a/b" must not be written as a\b in the file, where it would read back as two keys.
  EXPECT_EQ(ReadFile(m_home.Data("quillark/classes")).find("a\\b"), std::string::npos);
}

TEST_F(ClassStore, KeySemantics) {
  // Creating the deep path also creates R, R\shell and R\shell\verb.
  ASSERT_EQ(Create("R\\shell\\verb\\command", "cmd"), StoreStatus::kOk);
  ASSERT_EQ(Create("R\\shell\\verb", "label"), StoreStatus::kOk) << "an existing key opens";
  // A key that still has subkeys cannot be deleted.
  EXPECT_EQ(Delete("R\\shell", "verb"), StoreStatus::kHasSubkeys);
  EXPECT_EQ(Delete("R\\shell", "missing"), StoreStatus::kNotFound);
  EXPECT_EQ(Delete("R\\shell\\verb", "command"), StoreStatus::kOk);
  // A second delete of the same subkey finds nothing.
  EXPECT_EQ(Delete("R\\shell\\verb", "command"), StoreStatus::kNotFound);
  EXPECT_EQ(Delete("R\\shell", "verb"), StoreStatus::kOk);
  platform::ClassKey key;
  EXPECT_EQ(platform::OpenClassKey("R\\shell\\verb", &key), StoreStatus::kNotFound);
  // The ClassKey here is built from a bare path, so its key is looked up again and found missing.
  EXPECT_EQ(platform::SetClassKeyDefault({"R\\shell\\verb"}, "x"), StoreStatus::kNotFound)
      << "a deleted key takes no value";
  // An empty path, a leading, a trailing or a doubled backslash each leave an empty component.
  for (const char* bad : {"", "\\a", "a\\", "a\\\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(platform::CreateClassKey(bad, &key), StoreStatus::kBadPath);
  }
  EXPECT_EQ(platform::ReadClassStore().size(), 2u) << "R and R\\shell are left";
}

// Under GBK this character is 81 5C, and 5C is the same byte as the backslash separator.
TEST_F(ClassStore, SecondByteBackslashOfDoubleByteNamesDoesNotSplit) {
  ActiveCodePage active(936);
  const std::string name = platform::Utf8ToActive(Utf8(u8"乗"));  // 81 5C
  ASSERT_EQ(name, "\x81\\");
  ASSERT_EQ(Create("*\\shell\\" + name + "\\command", "c"), StoreStatus::kOk);
  // The four keys are *, *\shell, the two-byte name and its command; had 5C been taken as a
  // separator, the name would have split into more pieces.
  EXPECT_EQ(platform::ReadClassStore().size(), 4u);
  EXPECT_EQ(Delete("*\\shell", name), StoreStatus::kHasSubkeys);
}

TEST_F(ClassStore, ProcessesWritingAtOnceLoseNoKey) {
  constexpr int kProcesses = 4, kKeys = 15;
  for (int p = 0; p < kProcesses; ++p) {
    if (fork() == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        // Create comes before && ok, so every key is still attempted after a failure; with ok
        // first, the short circuit would skip the rest.
        ok = Create("K\\" + std::to_string(p) + "-" + std::to_string(k), "v") == StoreStatus::kOk &&
             ok;
      }
      // _exit ends the child without running atexit handlers or flushing stdio, which would repeat
      // the parent's test framework cleanup.
      _exit(ok ? 0 : 1);
    }
  }
  // One wait per child; each child must exit with status 0, meaning all 15 of its creates
  // succeeded.
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 1 + 4 * 15 = 61 keys: K itself and the 60 made by the children, so any write lost between
  // processes shows as a smaller count.
  EXPECT_EQ(platform::ReadClassStore().size(), 1u + kProcesses * kKeys);
}

TEST_F(ClassStore, DamagedStoreIsNeverOverwritten) {
  ASSERT_EQ(Create("a", "b"), StoreStatus::kOk);
  // A line without a tab is appended, which the store cannot parse.
  const std::string damaged = ReadFile(m_home.Data("quillark/classes")) + "no tab here\n";
  std::ofstream(m_home.Data("quillark/classes"), std::ios::binary) << damaged;
  platform::ClassKey key;
  EXPECT_EQ(platform::CreateClassKey("c", &key), StoreStatus::kIoError);
  // The file keeps its bytes exactly, damaged line included.
  EXPECT_EQ(ReadFile(m_home.Data("quillark/classes")), damaged);
}

TEST_F(ClassStore, FoldersFollowTheEnvironment) {
  EXPECT_EQ(platform::QuillarkDataFolder(), m_home.Data("quillark"));
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // With XDG_DATA_HOME unset, the data home falls back to home/.local/share.
  EXPECT_EQ(platform::XdgDataHome(), m_home.Path("home/.local/share"));
  // A relative XDG_CONFIG_HOME is ignored in favour of home/.config.
  EXPECT_EQ(platform::XdgConfigHome(), m_home.Path("home/.config"));
}

}  // namespace
