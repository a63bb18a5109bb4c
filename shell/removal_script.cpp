// The script's text, its file and its start, and the removal of the fallback folder's files.
#include "shell/removal_script.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "config/config_backup.h"
#include "config/config_file.h"
#include "config/config_location.h"
#include "config/trusted_keys.h"
#include "platform/codepage/module_path.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/spawn.h"

namespace {

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

// The files of the configuration beside `configFile`: the file, its backup, the trusted keys.
std::vector<std::string> ConfigFilesOf(const std::string& configFile) {
  return {configFile, ConfigBackupPath(configFile), FolderOf(configFile) + kTrustedKeysFileName};
}

int ErrorOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

}  // namespace

std::string RemovalScriptText(const std::string& executable, const std::string& configFile,
                              const std::string& script) {
  std::vector<std::string> files = {executable};
  for (const std::string& file : ConfigFilesOf(configFile)) files.push_back(file);
  files.push_back(script);  // last: the script runs from its open file
  std::string text = "exec >/dev/null 2>&1\nsleep 1\n";
  for (const std::string& file : files) text += "rm -f -- " + platform::ShellQuote(file) + "\n";
  return text + "exit\n";
}

int ProgramRemovalError() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return ENOENT;
  return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : ErrorOr(EACCES);
}

bool StartRemovalScript(int* error) {
  errno = 0;
  const std::string executable = platform::GetModuleFileName();
  const std::string script = FolderOf(executable) + kRemovalScriptName;
  const bool started =
      !executable.empty() &&
      platform::WriteFileAtomically(
          script, RemovalScriptText(executable, FolderOf(executable) + kConfigFileName, script),
          0600) &&
      platform::SpawnInNewSession({"/bin/sh", script}).has_value();
  if (!started && error != nullptr) *error = ErrorOr(executable.empty() ? ENOENT : EIO);
  return started;
}

void RemoveFallbackConfigFiles() {
  const std::string folder = FallbackConfigFolder();
  if (folder.empty()) return;
  for (const std::string& file : ConfigFilesOf(folder + "/" + kConfigFileName)) {
    unlink(file.c_str());
  }
  rmdir(folder.c_str());
}
