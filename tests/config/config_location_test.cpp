// Where the configuration file lives, what a failed save says, and what the first start does
// with a file the defaults would replace: the backup, and the files it must leave alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config/config_backup.h"
#include "config/config_file.h"
#include "config/config_location.h"
#include "config/uploader_config.h"
#include "platform/codepage/module_path.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xdg_home.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream writes the bytes unchanged and closes at the end of the statement.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the permission and special bits of the path, following links, or 0 when stat fails, so a
// missing file never matches an expected mode.
unsigned ModeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A program in dir/bin with a private home.
class ConfigPlace : public ::testing::Test {
 protected:
  // The program is made to appear at dir/bin/quillark so that the config path is computed from
  // there. The record is cleared, and saves are allowed in case an earlier test refused them. The
  // destructor removes the override and allows saves again.
  ConfigPlace() {
    fs::create_directories(m_dir.Path("bin"));
    platform::OverrideModuleFileName(m_dir.Path("bin/quillark"));
    UploaderConfig = UploaderConfigRecord{};
    AllowConfigSaves();
  }
  ~ConfigPlace() override {
    platform::OverrideModuleFileName({});
    AllowConfigSaves();
  }
  // Beside is the file next to the program. Fallback is the same file name in the private home's
  // config folder, under "quillark".
  std::string Beside() const { return m_dir.Path("bin/VuzeveduRuz.xml"); }
  std::string Fallback() const { return m_home.Config("quillark/VuzeveduRuz.xml"); }

  TempDir m_dir;
  XdgHome m_home;
};

// With bin writable, the path is beside the program, the save lands there, and no folder is
// created in the user's config home.
TEST_F(ConfigPlace, BesideAWritableProgram) {
  EXPECT_EQ(ConfigFilePath(), Beside());
  StoreFirstRunDefaults();
  ASSERT_TRUE(SaveConfiguration());
  EXPECT_TRUE(fs::exists(Beside()));
  EXPECT_FALSE(fs::exists(m_home.Config("quillark")));
}

// Settings survive in the user's folder, the file beside the program (a preset) is read
// while there is none of the user's, and nothing is written beside the program.
TEST_F(ConfigPlace, InTheUsersConfigFolderBesideAReadOnlyProgram) {
  // The preset gets the first-run defaults, so reading it gives the user name "Username".
  const std::string preset = m_dir.Write("bin/VuzeveduRuz.xml", "<x/>");
  StoreFirstRunDefaults();
  ASSERT_TRUE(SaveConfigurationTo(preset));
  // The lambda runs while bin is read-only and returns "" on success or a description of the first
  // check that failed. kNoReadOnlyFolder means the folder could not be made read-only, and the
  // test is then skipped. The user's folder must be created 0700 and the file 0600.
  const std::string result = WithReadOnlyFolder(m_dir.Path("bin"), [&]() -> std::string {
    if (ConfigFilePath() != Fallback()) return "path " + ConfigFilePath();
    UploaderConfig = UploaderConfigRecord{};
    if (!LoadConfiguration() || UploaderConfig.servers[0].UserName != "Username") {
      return "the file beside the program was not read";
    }
    UploaderConfig.servers[0].UserName = "anna";
    std::string reason;
    if (!SaveConfiguration(&reason)) return "save failed: " + reason;
    if (ModeOf(Fallback()) != 0600 || ModeOf(m_home.Config("quillark")) != 0700) return "modes";
    UploaderConfig = UploaderConfigRecord{};
    if (!LoadConfiguration() || UploaderConfig.servers[0].UserName != "anna") {
      return "the user's file was not read back";
    }
    return "";
  });
  if (result == kNoReadOnlyFolder) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
  // Once bin is writable again, the path goes back beside the program, while the user's file
  // stays.
  EXPECT_EQ(ConfigFilePath(), Beside()) << "writable again: beside the program";
  EXPECT_TRUE(fs::exists(Fallback()));
}

// A folder at the path makes the save fail with strerror(EISDIR) as its reason. After
// RefuseConfigSaves, the save fails with the given reason and creates no file until
// AllowConfigSaves is called.
TEST_F(ConfigPlace, AFailedSaveSaysWhyAndARefusedOneWritesNothing) {
  StoreFirstRunDefaults();
  fs::create_directories(Beside());  // nothing can replace a folder
  std::string reason;
  EXPECT_FALSE(SaveConfiguration(&reason));
  EXPECT_EQ(reason, std::strerror(EISDIR));
  fs::remove(Beside());

  RefuseConfigSaves("kept as it is");
  EXPECT_FALSE(SaveConfiguration(&reason));
  EXPECT_EQ(reason, "kept as it is");
  EXPECT_FALSE(fs::exists(Beside()));
  AllowConfigSaves();
  EXPECT_TRUE(SaveConfiguration(&reason));
}

// plant sets up what stands at the file's path; state and error are what KeepFormerConfig must
// report. Without backedUp, no .bak may exist.
struct FormerCase {
  const char* name;
  std::function<void(const TempDir&, const std::string& file)> plant;
  FormerConfig state;
  int error;
  bool backedUp;  // the backup holds the file's bytes, mode 0600
};

// A malformed file, a file with an older backup and a link to a file inside bin are backed up.
// Links that leave bin, dangle outward or loop are reported as kLinkOutside and left alone. A
// folder gives EISDIR, and a fifo gives EINVAL.
const FormerCase kFormerCases[] = {
    {"no file", [](const TempDir&, const std::string&) {}, FormerConfig::kAbsent, 0, false},
    {"not well-formed",
     [](const TempDir&, const std::string& file) { WriteFile(file, "<Password>a<b"); },
     FormerConfig::kKept, 0, true},
    {"an older backup is replaced",
     [](const TempDir&, const std::string& file) {
       WriteFile(file, "<newer/>");
       WriteFile(file + ".bak", "<older/>");
     },
     FormerConfig::kKept, 0, true},
    {"a link to a file in the folder",
     [](const TempDir& dir, const std::string& file) {
       dir.Write("bin/real.xml", "<real/>");
       fs::create_symlink("real.xml", file);
     },
     FormerConfig::kKept, 0, true},
    {"a folder", [](const TempDir&, const std::string& file) { fs::create_directories(file); },
     FormerConfig::kUnreadable, EISDIR, false},
    {"a fifo, which must not stall the start",
     [](const TempDir&, const std::string& file) { mkfifo(file.c_str(), 0600); },
     FormerConfig::kUnreadable, EINVAL, false},
    {"a link out of the folder",
     [](const TempDir& dir, const std::string& file) {
       dir.Write("notes.txt", "my notes");
       fs::create_symlink("../notes.txt", file);
     },
     FormerConfig::kLinkOutside, 0, false},
    {"a dangling link out of the folder",
     [](const TempDir& dir, const std::string& file) {
       // The dangling link points outside bin. Writing through it would create created-by-a-save,
       // which the test checks never appears.
       fs::create_symlink(dir.Path("created-by-a-save"), file);
     },
     FormerConfig::kLinkOutside, 0, false},
    {"a chain of links that leaves the folder",
     [](const TempDir& dir, const std::string& file) {
       dir.Write("notes.txt", "my notes");
       fs::create_symlink(dir.Path("notes.txt"), dir.Path("bin/hop"));
       fs::create_symlink("hop", file);
     },
     FormerConfig::kLinkOutside, 0, false},
    {"a loop of links",
     [](const TempDir&, const std::string& file) { fs::create_symlink("VuzeveduRuz.xml", file); },
     FormerConfig::kLinkOutside, 0, false},
};

// Each case starts from an empty bin and no notes.txt, so no case sees another case's files.
TEST_F(ConfigPlace, FormerFilesAreKeptOrLeftAlone) {
  for (const FormerCase& c : kFormerCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_dir.Path("bin"));
    fs::remove_all(m_dir.Path("notes.txt"));
    fs::create_directories(m_dir.Path("bin"));
    c.plant(m_dir, Beside());
    // The former bytes are read before the check, through any link, to compare with the backup.
    const std::string before = c.backedUp ? m_dir.Read("bin/VuzeveduRuz.xml") : "";

    const FormerConfigCheck check = KeepFormerConfig(Beside(), ConfigFolder());
    EXPECT_EQ(check.state, c.state);
    EXPECT_EQ(check.error, c.error) << std::strerror(check.error);
    if (c.backedUp) {
      EXPECT_EQ(m_dir.Read("bin/VuzeveduRuz.xml.bak"), before);
      EXPECT_EQ(ModeOf(Beside() + ".bak"), 0600u);
    } else {
      EXPECT_FALSE(fs::exists(Beside() + ".bak"));
    }
    // For links out of the folder, the link's target must not be created, and notes.txt keeps its
    // text.
    if (c.state == FormerConfig::kLinkOutside) {
      EXPECT_FALSE(fs::exists(m_dir.Path("created-by-a-save")));
      if (fs::exists(m_dir.Path("notes.txt"))) {
        EXPECT_EQ(m_dir.Read("notes.txt"), "my notes");
      }
    }
  }
}

}  // namespace
