// Listing folders: hidden entries and Chinese names, folders told from files, folders that
// lead back into the walk left out, links listed and never followed, what cannot be read
// listed with its reason, paths named on the command line, and names of paths with trailing
// slashes.
#include "upload/folder_walk.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "tests/support/nested_folders.h"
#include "tests/support/permissions_apply.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListFolder, EveryEntryButTheDots) {
  TempDir dir;
  fs::create_directory(dir.Path("sub dir"));
  dir.Write(".hidden", "x");
  dir.Write("图片 1.png", "abc");
  const std::vector<FolderEntry> entries = ListFolder(dir.Path(""), {});
  EXPECT_EQ(Names(entries), (std::vector<std::string>{".hidden", "sub dir/", "图片 1.png"}));
  for (const FolderEntry& entry : entries) {
    EXPECT_EQ(entry.path, dir.Path(entry.name));
    if (entry.name == "图片 1.png") {
      EXPECT_EQ(entry.size, 3);
    }
  }
}

// A folder mounted back into the walk (a loop no link makes) is left out, so that no walk
// runs in circles.
TEST(ListFolder, FolderMountedBackIntoTheWalkIsLeftOut) {
  TempDir dir;
  fs::create_directories(dir.Path("a/loop"));
  dir.Write("a/file", "x");
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.Path("").c_str(), dir.Path("a/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(3);
    }
    FolderIdentity top{}, a{};
    IdentifyFolder(dir.Path(""), &top);
    IdentifyFolder(dir.Path("a"), &a);
    _exit(Names(ListFolder(dir.Path("a"), {top, a})) == std::vector<std::string>{"file"} ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Links are never followed: nothing outside the walked tree goes out, and a file inside it
// goes once, under its own name where it lies.
TEST(ListFolder, LinksAreListedNeverFollowed) {
  TempDir dir;
  fs::create_directories(dir.Path("top/real"));
  fs::create_directories(dir.Path("outside/.ssh"));
  dir.Write("top/real/f.txt", "f");
  dir.Write("outside/secret", "key");
  fs::create_symlink("../top/real/f.txt", dir.Path("outside/back"));
  const struct {
    const char* name;
    std::string target;
    NotSent notSent;
    int error;
  } kCases[] = {
      {"to-folder", "real", NotSent::kFolderLink, 0},
      {"to-top", ".", NotSent::kFolderLink, 0},
      {"to-folder-outside", "../outside/.ssh", NotSent::kFolderLink, 0},
      {"to-file", "real/f.txt", NotSent::kInsideFileLink, 0},
      {"to-file-by-absolute-path", dir.Path("top/real/f.txt"), NotSent::kInsideFileLink, 0},
      {"out-and-back", "../outside/back", NotSent::kInsideFileLink, 0},
      {"to-file-outside", "../outside/secret", NotSent::kOutsideFileLink, 0},
      {"dangling", "missing", NotSent::kUnreadable, ENOENT},
      {"to-itself", "to-itself", NotSent::kUnreadable, ELOOP},
  };
  for (const auto& c : kCases) fs::create_symlink(c.target, dir.Path("top/") + c.name);
  FolderIdentity top{};
  ASSERT_TRUE(IdentifyFolder(dir.Path("top"), &top));
  const std::vector<FolderEntry> entries = ListFolder(dir.Path("top"), {top});
  ASSERT_EQ(entries.size(), std::size(kCases) + 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&c](const FolderEntry& e) { return e.name == c.name; });
    ASSERT_NE(entry, entries.end());
    EXPECT_FALSE(entry->isFolder);
    EXPECT_EQ(entry->notSent, c.notSent);
    EXPECT_EQ(entry->error, c.error);
  }
}

// Whatever cannot be read is an entry of its own with the system's reason, never an empty
// folder: the entry that cannot be read, or the folder itself when it cannot be listed.
TEST(VisitFolder, WhatCannotBeReadIsAnEntryWithTheSystemsReason) {
  TempDir dir;
  fs::create_directories(dir.Path("locked"));
  dir.Write("locked/f", "x");
  chmod(dir.Path("locked").c_str(), 0);
  fs::create_directories(dir.Path("unsearchable"));
  dir.Write("unsearchable/f", "x");
  chmod(dir.Path("unsearchable").c_str(), 0444);
  fs::create_directories(dir.Path("deep"));
  const NestedFolders deep(dir.Path("deep"), PATH_MAX - 16);
  ASSERT_TRUE(deep.MakeFolder(std::string(32, 'x')));
  const struct {
    const char* what;
    std::string folder, path;
    int error;
  } kCases[] = {
      {"folder that cannot be listed", dir.Path("locked"), dir.Path("locked"), EACCES},
      {"folder that cannot be searched", dir.Path("unsearchable"), dir.Path("unsearchable/f"),
       EACCES},
      {"path longer than the system allows", deep.Innermost(),
       deep.Innermost() + "/" + std::string(32, 'x'), ENAMETOOLONG},
      {"folder that is gone", dir.Path("gone"), dir.Path("gone"), ENOENT},
  };
  const PermissionsApply permissions;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<FolderIdentity> walked;
    std::vector<FolderEntry> seen;
    VisitFolder(c.folder, walked, [&seen](const FolderEntry& entry) { seen.push_back(entry); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, c.path);
    EXPECT_EQ(seen[0].name, NameOfPath(c.path));
    EXPECT_FALSE(seen[0].isFolder);
    EXPECT_EQ(seen[0].notSent, NotSent::kUnreadable);
    EXPECT_EQ(seen[0].error, c.error);
  }
  chmod(dir.Path("locked").c_str(), 0755);
  chmod(dir.Path("unsearchable").c_str(), 0755);
}

// A path named on the command line is what the user chose: links are followed to what they
// name, and a path that reaches nothing is unreadable with the system's reason.
TEST(SelectedEntry, FoldersFilesAndWhatReachesNothing) {
  TempDir dir;
  fs::create_directories(dir.Path("图 夹"));
  dir.Write("a file", "abc");
  fs::create_symlink("图 夹", dir.Path("folder link"));
  fs::create_symlink("a file", dir.Path("file link"));
  fs::create_symlink("gone", dir.Path("dangling"));
  const struct {
    std::string path, name;
    bool isFolder;
    long long size;
    int error;  // 0: sent or walked
  } kCases[] = {
      {dir.Path("图 夹"), "图 夹", true, 0, 0},
      {dir.Path("图 夹") + "/", "图 夹", true, 0, 0},
      {dir.Path("a file"), "a file", false, 3, 0},
      {dir.Path("folder link"), "folder link", true, 0, 0},
      {dir.Path("file link"), "file link", false, 3, 0},
      {dir.Path("dangling"), "dangling", false, -1, ENOENT},
      {dir.Path("no such"), "no such", false, -1, ENOENT},
      {dir.Path("a file/x"), "x", false, -1, ENOTDIR},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const FolderEntry entry = SelectedEntry(c.path);
    EXPECT_EQ(entry.path, c.path);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.isFolder, c.isFolder);
    EXPECT_EQ(entry.size, c.size);
    EXPECT_EQ(entry.notSent, c.error == 0 ? NotSent::kNo : NotSent::kUnreadable);
    EXPECT_EQ(entry.error, c.error);
  }
}

TEST(NameOfPath, LastComponentWithoutTrailingSlashes) {
  const std::pair<const char*, const char*> kCases[] = {
      {"/home/u/图片", "图片"}, {"/home/u/dir/", "dir"}, {"/home/u/dir//", "dir"},
      {"name", "name"},          {"/", ""},                {"", ""},
  };
  for (const auto& [path, name] : kCases) EXPECT_EQ(NameOfPath(path), name) << path;
}

}  // namespace
