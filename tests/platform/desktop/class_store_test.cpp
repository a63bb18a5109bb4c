// The class store: key semantics, names made of any byte, double-byte names, a store shared
// by processes that write at once or find it damaged, batches, and entries left alone when
// their bytes would not change.
#include "platform/desktop/class_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/desktop/file_manager_menus.h"
#include "platform/desktop/xdg_dirs.h"
#include "tests/support/active_code_page.h"
#include "tests/support/bytes.h"
#include "tests/support/menu_files.h"
#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;
using platform::StoreStatus;

// Each test runs against its own XdgHome in m_home, and the store file it checks is
// quillark/classes under that home's data folder.
class ClassStore : public ::testing::Test {
 protected:
  // Returns the first status that is not kOk, so a key that fails to be created is never given a
  // value; an existing key opens rather than failing.
  static StoreStatus Create(const std::string& path, const std::string& value) {
    platform::ClassKey key;
    const StoreStatus created = platform::CreateClassKey(path, &key);
    if (created != StoreStatus::kOk) return created;
    return platform::SetClassKeyDefault(key, value);
  }
  // Opens the parent at path and deletes only its direct child subkey; a failure to open the
  // parent, such as kNotFound, is returned unchanged.
  static StoreStatus Delete(const std::string& path, const std::string& subkey) {
    platform::ClassKey key;
    const StoreStatus opened = platform::OpenClassKey(path, &key);
    return opened != StoreStatus::kOk ? opened : platform::DeleteClassSubkey(key, subkey);
  }

  XdgHome m_home;
};

// The names hold a slash, control bytes, percent signs, shell characters, non-ASCII text and an
// embedded NUL; the length 6 keeps the NUL and "in".
TEST_F(ClassStore, NamesAndValuesOfAnyByteRoundTrip) {
  const std::string names[] = {"a/b",
                               "line\nbreak",
                               "tab\there",
                               "100%",
                               "%41",
                               "\x01\x7F\xFF",
                               Utf8(u8"上传到 \"x\" $y `z`"),
                               std::string("nul\0in", 6)};
  for (const std::string& name : names) {
    // Hex keeps the trace readable for names made of control bytes or a NUL.
    SCOPED_TRACE(Hex(name));
    // Only the backslash separates components, so each name stays a single key under *\shell.
    const std::string path = "*\\shell\\" + name;
    ASSERT_EQ(Create(path, name + "\n" + name), StoreStatus::kOk);
    const auto keys = platform::ReadClassStore();
    ASSERT_TRUE(keys.count(path));
    EXPECT_EQ(keys.at(path), name + "\n" + name);
    // ReadClassStore maps every key to an optional value, so a parent made on the way is present
    // but holds nullopt.
    EXPECT_EQ(keys.at("*\\shell"), std::nullopt) << "parents are created without a value";
    platform::ClassKey opened;
    EXPECT_EQ(platform::OpenClassKey(path, &opened), StoreStatus::kOk);
    EXPECT_EQ(opened.path, path);
  }
  // The store must not hold the name with its slash turned into a backslash, which would read back
  // as two components.
  EXPECT_EQ(ReadFile(m_home.Data("quillark/classes")).find("a\\b"), std::string::npos);
}

TEST_F(ClassStore, KeySemantics) {
  ASSERT_EQ(Create("R\\shell\\verb\\command", "cmd"), StoreStatus::kOk);
  ASSERT_EQ(Create("R\\shell\\verb", "label"), StoreStatus::kOk) << "an existing key opens";
  // A key with a child cannot be deleted, and deleting a name that is not there gives kNotFound.
  EXPECT_EQ(Delete("R\\shell", "verb"), StoreStatus::kHasSubkeys);
  EXPECT_EQ(Delete("R\\shell", "missing"), StoreStatus::kNotFound);
  EXPECT_EQ(Delete("R\\shell\\verb", "command"), StoreStatus::kOk);
  EXPECT_EQ(Delete("R\\shell\\verb", "command"), StoreStatus::kNotFound);
  EXPECT_EQ(Delete("R\\shell", "verb"), StoreStatus::kOk);
  platform::ClassKey key;
  EXPECT_EQ(platform::OpenClassKey("R\\shell\\verb", &key), StoreStatus::kNotFound);
  EXPECT_EQ(platform::SetClassKeyDefault({"R\\shell\\verb"}, "x"), StoreStatus::kNotFound)
      << "a deleted key takes no value";
  // An empty path, a leading or trailing separator, and an empty component between two separators
  // are all rejected.
  for (const char* bad : {"", "\\a", "a\\", "a\\\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(platform::CreateClassKey(bad, &key), StoreStatus::kBadPath);
  }
  // Deleting children never takes their parents, so only R and R\shell remain.
  EXPECT_EQ(platform::ReadClassStore().size(), 2u) << "R and R\\shell are left";
}

// Once no key holds a value, the store and its folder can go; it comes back when used.
TEST_F(ClassStore, UnusedStoreIsRemovedWithItsFolder) {
  const std::string folder = m_home.Data("quillark");
  ASSERT_EQ(Create("*\\shell\\verb\\command", "/p %1"), StoreStatus::kOk);
  {
    const platform::ClassStoreBatch batch;
    // An open batch blocks removal even though the store has a value in it.
    EXPECT_FALSE(platform::RemoveClassStoreWhenUnused()) << "not while a batch is open";
  }
  EXPECT_FALSE(platform::RemoveClassStoreWhenUnused()) << "a verb is left";
  EXPECT_TRUE(fs::exists(folder));
  ASSERT_EQ(Delete("*\\shell\\verb", "command"), StoreStatus::kOk);
  ASSERT_EQ(Delete("*\\shell", "verb"), StoreStatus::kOk);
  // After both deletes only * and *\shell are left, and neither holds a value.
  EXPECT_TRUE(platform::RemoveClassStoreWhenUnused());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(platform::ReadClassStore().empty());
  EXPECT_EQ(Create("*\\shell\\verb", "again"), StoreStatus::kOk);
  // The store comes back with *, *\shell and *\shell\verb.
  EXPECT_EQ(platform::ReadClassStore().size(), 3u);
}

TEST_F(ClassStore, SecondByteBackslashOfDoubleByteNamesDoesNotSplit) {
  // The active code page is switched only for this test's scope.
  ActiveCodePage active(936);
  const std::string name = platform::Utf8ToActive(Utf8(u8"乗"));  // 81 5C
  // The second byte of the character is the separator byte.
  ASSERT_EQ(name, "\x81\\");
  ASSERT_EQ(Create("*\\shell\\" + name + "\\command", "c"), StoreStatus::kOk);
  // The count is 4 (*, *\shell, the name and command), so the name was kept as one key and not
  // split at its second byte.
  EXPECT_EQ(platform::ReadClassStore().size(), 4u);
  // The double-byte name is found as a single subkey that still holds command.
  EXPECT_EQ(Delete("*\\shell", name), StoreStatus::kHasSubkeys);
}

TEST_F(ClassStore, ProcessesWritingAtOnceLoseNoKey) {
  constexpr int kProcesses = 4, kKeys = 15;
  for (int p = 0; p < kProcesses; ++p) {
    // fork returns 0 only in the child, and only the child runs the writes; the parent keeps
    // looping and starts the next one.
    if (fork() == 0) {
      std::optional<platform::ClassStoreBatch> batch;  // every second process writes once
      if (p % 2) batch.emplace();
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        // The call comes before the && so every Create runs, even after an earlier one has failed.
        ok = Create("K\\" + std::to_string(p) + "-" + std::to_string(k), "v") == StoreStatus::kOk &&
             ok;
      }
      // End is checked only in the odd-numbered children, which are the ones that opened a batch.
      ok = (!batch || batch->End() == StoreStatus::kOk) && ok;
      // _exit ends the child without running destructors or atexit handlers, so state copied from
      // the parent, m_home included, is not torn down by the child.
      _exit(ok ? 0 : 1);
    }
  }
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    // wait reaps whichever child finishes first, so the order in which the children exit does not
    // matter.
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The count is 1 + 4 × 15 = 61: the shared parent K and the 60 keys the children wrote.
  EXPECT_EQ(platform::ReadClassStore().size(), 1u + kProcesses * kKeys);
}

TEST_F(ClassStore, DamagedStoreIsNeverOverwritten) {
  ASSERT_EQ(Create("a", "b"), StoreStatus::kOk);
  // A line without a tab is appended to a valid store.
  const std::string damaged = ReadFile(m_home.Data("quillark/classes")) + "no tab here\n";
  std::ofstream(m_home.Data("quillark/classes"), std::ios::binary) << damaged;
  platform::ClassKey key;
  EXPECT_EQ(platform::CreateClassKey("c", &key), StoreStatus::kIoError);
  {
    platform::ClassStoreBatch batch;
    EXPECT_EQ(platform::CreateClassKey("c", &key), StoreStatus::kIoError) << "nor in a batch";
    // The failed create does not make End fail, and the file below stays byte for byte as damaged.
    EXPECT_EQ(batch.End(), StoreStatus::kOk);
  }
  EXPECT_EQ(ReadFile(m_home.Data("quillark/classes")), damaged);
}

TEST_F(ClassStore, BatchGivesTheStatusesAndFilesOfSingleOperations) {
  // Runs the same sequence once without a batch and once inside one; both runs must give the same
  // statuses and the same files.
  const auto operations = [] {
    platform::ClassKey key;
    return std::vector<StoreStatus>{
        Create("*\\shell\\old\\command", "/old %1"),
        Create("*\\shell\\v", "label"),
        Create("*\\shell\\v\\command", "/p %1"),
        Create("Folder\\shell\\w\\command", "/q"),
        Delete("*\\shell", "old"),
        Delete("*\\shell\\old", "command"),
        Delete("*\\shell\\old", "command"),
        Delete("*\\shell", "old"),
        platform::OpenClassKey("*\\shell\\old", &key),
        platform::SetClassKeyDefault({"*\\shell\\old"}, "x"),
        platform::CreateClassKey("a\\\\b", &key),
    };
  };
  // Trace: old still has command, so it gives kHasSubkeys; command is deleted, then kNotFound; old
  // is then deleted; opening old or setting its value gives kNotFound; a\\b gives kBadPath.
  const std::vector<StoreStatus> expected = {
      StoreStatus::kOk,         StoreStatus::kOk,       StoreStatus::kOk,       StoreStatus::kOk,
      StoreStatus::kHasSubkeys, StoreStatus::kOk,       StoreStatus::kNotFound, StoreStatus::kOk,
      StoreStatus::kNotFound,   StoreStatus::kNotFound, StoreStatus::kBadPath,
  };
  EXPECT_EQ(operations(), expected);
  const auto single = FileTree(m_home.Path(""));
  // old was deleted again, so only v and w leave Nemo actions.
  ASSERT_EQ(Listing(platform::NemoActionsFolder()).size(), 2u) << "the verbs v and w";

  // The batched run writes into other's folders, as the checks on other below show.
  XdgHome other;
  platform::ClassStoreBatch batch;
  EXPECT_EQ(operations(), expected);
  EXPECT_FALSE(fs::exists(other.Data("quillark/classes"))) << "written when the batch ends";
  EXPECT_EQ(batch.End(), StoreStatus::kOk);
  EXPECT_EQ(FileTree(other.Path("")), single);
}

TEST_F(ClassStore, NestedBatchesWriteOnceWhenTheOutermostEnds) {
  ASSERT_EQ(Create("*\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
  // Inodes snapshots the files' inode numbers; an unchanged inode means that file was not
  // replaced.
  const auto before = Inodes(m_home.Path(""));
  platform::ClassStoreBatch outer;
  {
    platform::ClassStoreBatch inner;
    EXPECT_EQ(Create("*\\shell\\v", "v"), StoreStatus::kOk);  // the label it had, as a value
    EXPECT_EQ(inner.End(), StoreStatus::kOk);
  }
  {
    platform::ClassStoreBatch inner;
    EXPECT_EQ(Create("Folder\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
  }
  // Inside the batch, reads return the batch's pending value and not what is on disk.
  EXPECT_EQ(platform::ReadClassStore().at("*\\shell\\v"), "v") << "the batch's own copy";
  // Neither inner End nor the end of the inner scope wrote anything while the outer batch is open.
  EXPECT_EQ(Inodes(m_home.Path("")), before);
  EXPECT_EQ(outer.End(), StoreStatus::kOk);
  EXPECT_EQ(outer.End(), StoreStatus::kOk) << "a second end does nothing";
  const auto after = Inodes(m_home.Path(""));
  // The store was replaced by a new file and not written in place.
  EXPECT_NE(after.at("data/quillark/classes"), before.at("data/quillark/classes"));
  EXPECT_EQ(after.size(), before.size() + 3) << "the folder verb's Dolphin, Nemo, shared entries";

  {
    platform::ClassStoreBatch batch;  // changes that cancel out are no change
    EXPECT_EQ(Create("*\\shell\\gone", "x"), StoreStatus::kOk);
    EXPECT_EQ(Delete("*\\shell", "gone"), StoreStatus::kOk);
  }
  // Creating and deleting gone in one batch leaves the bytes unchanged, so no file is replaced.
  EXPECT_EQ(Inodes(m_home.Path("")), after);
}

TEST_F(ClassStore, BatchReportsAFailedFinalWrite) {
  {
    platform::ClassStoreBatch batch;
    ASSERT_EQ(Create("*\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
    std::ofstream(m_home.Data("kio"));  // a file where Dolphin's folder would be made
    // The store write itself succeeds here; only the export of the menu entries fails.
    EXPECT_EQ(batch.End(), StoreStatus::kExportFailed);
  }
  {
    platform::ClassStoreBatch batch;
    ASSERT_EQ(Create("*\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
    EXPECT_EQ(batch.End(), StoreStatus::kExportFailed)
        << "unchanged keys: the store is not written, but the entries are checked again";
    fs::remove(m_home.Data("kio"));
  }
  {
    platform::ClassStoreBatch batch;
    ASSERT_EQ(Create("*\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
    EXPECT_EQ(batch.End(), StoreStatus::kOk) << "the entry is written once its folder can be";
    // With the blocking file removed, the Dolphin entry is written even though the keys did not
    // change.
    EXPECT_EQ(Listing(platform::DolphinMenusFolder()).size(), 1u);
  }
  // The 4 keys are *, *\shell, *\shell\v and *\shell\v\command.
  EXPECT_EQ(platform::ReadClassStore().size(), 4u) << "the store itself was written";
  {
    platform::ClassStoreBatch batch;
    ASSERT_EQ(Create("b", "c"), StoreStatus::kOk);
    fs::remove(m_home.Data("quillark/classes"));
    fs::create_directory(m_home.Data("quillark/classes"));  // no file can be renamed over it
    // kIoError, not kExportFailed, reports that the store itself could not be replaced.
    EXPECT_EQ(batch.End(), StoreStatus::kIoError);
  }
}

TEST_F(ClassStore, EntriesWhoseBytesWouldNotChangeAreLeftAlone) {
  ASSERT_EQ(Create("*\\shell\\v\\command", "/p %1"), StoreStatus::kOk);
  const std::string dolphin =
      platform::DolphinMenusFolder() + "/" + Listing(platform::DolphinMenusFolder())[0];
  // The bytes stay the same but the mode differs from the 0755 the export writes, so this entry
  // counts as changed.
  fs::permissions(dolphin, fs::perms::owner_read | fs::perms::owner_write);
  const auto before = Inodes(m_home.Path(""));
  ASSERT_EQ(Create("Other", "x"), StoreStatus::kOk);  // the store changes, the verbs do not
  auto after = Inodes(m_home.Path(""));
  EXPECT_NE(after.at("data/quillark/classes"), before.at("data/quillark/classes"));
  EXPECT_EQ(fs::status(dolphin).permissions(), fs::perms(0755)) << "a changed mode is a change";
  // The two files expected to change are masked out; every other inode must match.
  after["data/quillark/classes"] = before.at("data/quillark/classes");
  after[fs::relative(dolphin, m_home.Path("")).string()] =
      before.at(fs::relative(dolphin, m_home.Path("")).string());
  EXPECT_EQ(after, before);
}

TEST_F(ClassStore, FoldersFollowTheEnvironment) {
  EXPECT_EQ(platform::QuillarkDataFolder(), m_home.Data("quillark"));
  // With XDG_DATA_HOME unset and a relative XDG_CONFIG_HOME, both fall back to the home's
  // .local/share and .config.
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(platform::XdgDataHome(), m_home.Path("home/.local/share"));
  EXPECT_EQ(platform::XdgConfigHome(), m_home.Path("home/.config"));
  using Folders = std::vector<std::string>;
  // Unset or empty gives /etc/xdg; relative and empty entries are dropped, duplicates and trailing
  // slashes are kept, and a list with only relative entries gives no folders rather than the
  // default.
  const std::pair<const char*, Folders> systemCases[] = {
      {nullptr, {"/etc/xdg"}},
      {"", {"/etc/xdg"}},
      {"/a:relative::/b/c/:/a", {"/a", "/b/c/", "/a"}},
      {"relative", {}},
  };
  for (const auto& [value, folders] : systemCases) {
    value ? setenv("XDG_CONFIG_DIRS", value, 1) : unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(platform::XdgConfigDirs(), folders) << (value ? value : "unset");
  }
}

}  // namespace
