// The folders a folder upload refuses: the home, however it is spelt, and those above it.
#include "upload/home_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;

TEST(HomeFolder, TheHomeAndTheFoldersAboveItAreRefusedOthersNot) {
  const XdgHome xdg;
  const std::string home = xdg.Path("home");
  fs::create_directories(home + "/photos");
  fs::create_directories(xdg.Path("home2"));
  fs::create_directory_symlink(home, xdg.Path("link-to-home"));
  const struct {
    std::string folder;
    bool refused;
  } kCases[] = {
      {home, true},
      {home + "/", true},
      {home + "/.", true},
      {home + "/photos/..", true},
      {xdg.Path("link-to-home"), true},
      {xdg.Path(""), true},
      {"/", true},
      {home + "/photos", false},
      {xdg.Path("home2"), false},  // shares the home's name as a prefix only
      {home + "/missing", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsHomeOrAbove(c.folder), c.refused) << c.folder;
  }
}

}  // namespace
