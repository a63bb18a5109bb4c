// The script's text, its file and its start, and the removal of the fallback folder's files.
#include "shell/removal_script.h"

#include <unistd.h>

#include <cerrno>

#include "config/config_backup.h"
#include "config/config_file.h"
#include "config/config_location.h"
#include "config/trusted_keys.h"
#include "platform/desktop_entry.h"
#include "platform/module_path.h"
#include "platform/safe_file.h"
#include "platform/spawn.h"

namespace {

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

int ErrorOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

}  // namespace

std::string RemovalScriptText(const std::string& executable, const std::string& configFile,
                              const std::string& script) {
  return "exec >/dev/null 2>&1\n"
         "sleep 1\n"
         "rm -f -- " + platform::ShellQuote(executable) + "\n"
         "rm -f -- " + platform::ShellQuote(configFile) + "\n"
         "rm -f -- " + platform::ShellQuote(ConfigBackupPath(configFile)) + "\n"
         "rm -f -- " + platform::ShellQuote(FolderOf(configFile) + kTrustedKeysFileName) + "\n"
         "rm -f -- " + platform::ShellQuote(script) + "\n"
         "exit\n";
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
  const std::string file = folder + "/" + kConfigFileName;
  unlink(file.c_str());
  unlink(ConfigBackupPath(file).c_str());
  unlink((folder + "/" + kTrustedKeysFileName).c_str());
  rmdir(folder.c_str());
}
