// Listing folders: hidden entries and Chinese names, folders told from files, links that
// lead back into the walk left out, and names of paths with trailing slashes.
#include "upload/folder_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

TEST(ListFolder, LinkBackIntoTheWalkIsLeftOut) {
  TempDir dir;
  fs::create_directory(dir.Path("a"));
  fs::create_directory_symlink(dir.Path(""), dir.Path("a/loop"));
  fs::create_symlink(dir.Path("missing"), dir.Path("a/dangling"));
  FolderIdentity top{}, a{};
  ASSERT_TRUE(IdentifyFolder(dir.Path(""), &top));
  ASSERT_TRUE(IdentifyFolder(dir.Path("a"), &a));
  const std::vector<FolderEntry> entries = ListFolder(dir.Path("a"), {top, a});
  EXPECT_EQ(Names(entries), std::vector<std::string>{"dangling"}) << "a dangling link is a file";
  EXPECT_EQ(entries[0].size, -1);
}

TEST(NameOfPath, LastComponentWithoutTrailingSlashes) {
  const std::pair<const char*, const char*> kCases[] = {
      {"/home/u/图片", "图片"}, {"/home/u/dir/", "dir"}, {"/home/u/dir//", "dir"},
      {"name", "name"},          {"/", ""},                {"", ""},
  };
  for (const auto& [path, name] : kCases) EXPECT_EQ(NameOfPath(path), name) << path;
}

}  // namespace
