// The self-removal script: its seven lines, each path taken literally by /bin/sh whatever bytes
// it holds, and the script started detached beside the executable removing all four files.
#include "shell/removal_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/codepage/module_path.h"
#include "tests/support/menu_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Folder names that would run a command or split a word if a path were not quoted.
const char* const kHostileFolders[] = {
    "plain",
    "with blank",
    "it's \"quoted\"",
    "$(touch INJECTED) `touch INJECTED` ${HOME}",
    "new\nline; touch INJECTED & touch INJECTED | cat",
    "-leading dash",
    "\\back\\slash*?[a]",
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The five files of an installed program in `folder`.
struct Installed {
  std::string exe, config, backup, keys, script;
  explicit Installed(const std::string& folder)
      : exe(folder + "/quillark"), config(folder + "/VuzeveduRuz.xml"),
        backup(config + ".bak"), keys(folder + "/TrustedKeys.txt"),
        script(folder + "/" + kRemovalScriptName) {
    fs::create_directories(folder);
    for (const std::string& path : {exe, config, backup, keys}) WriteFile(path, "x");
  }
  bool AnyLeft() const {
    return fs::exists(exe) || fs::exists(config) || fs::exists(backup) || fs::exists(keys) ||
           fs::exists(script);
  }
};

TEST(RemovalScript, QuietLinesRemovingEveryFileOfTheProgram) {
  EXPECT_EQ(RemovalScriptText("/a/quillark", "/a/VuzeveduRuz.xml", "/a/delete.sh"),
            "exec >/dev/null 2>&1\n"
            "sleep 1\n"
            "rm -f -- '/a/quillark'\n"
            "rm -f -- '/a/VuzeveduRuz.xml'\n"
            "rm -f -- '/a/VuzeveduRuz.xml.bak'\n"
            "rm -f -- '/a/TrustedKeys.txt'\n"
            "rm -f -- '/a/delete.sh'\n"
            "exit\n");
}

TEST(RemovalScript, EveryPathIsTakenLiterally) {
  const TempDir dir;
  for (const char* name : kHostileFolders) {
    SCOPED_TRACE(name);
    const std::string folder = dir.Path("run/" + std::string(name));
    const Installed installed(folder);
    WriteFile(folder + "/bystander", "stays");
    WriteFile(installed.script,
                       RemovalScriptText(installed.exe, installed.config, installed.script));
    // The script runs from the test folder, where an unquoted path would create INJECTED.
    EXPECT_EQ(RunIn({"/bin/sh", installed.script}, dir.Path("run")), 0);
    EXPECT_FALSE(installed.AnyLeft());
    EXPECT_TRUE(fs::exists(folder + "/bystander"));
    EXPECT_FALSE(fs::exists(dir.Path("run/INJECTED")));
    EXPECT_FALSE(fs::exists(folder + "/INJECTED"));
  }
}

// Started detached, the script outlives its starter's wait and removes all four files.
TEST(RemovalScript, StartedBesideTheExecutableItRemovesEverything) {
  const TempDir dir;
  const Installed installed(dir.Path("my \"tools\" $x/bin"));
  platform::OverrideModuleFileName(installed.exe);
  EXPECT_TRUE(StartRemovalScript());
  platform::OverrideModuleFileName({});
  EXPECT_TRUE(fs::exists(installed.script));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (installed.AnyLeft() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(installed.AnyLeft());
}

}  // namespace
