// The script's text, its file and its start.
#include "shell/removal_script.h"

#include "config/config_file.h"
#include "platform/desktop_entry.h"
#include "platform/module_path.h"
#include "platform/safe_file.h"
#include "platform/spawn.h"

namespace {

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

std::string RemovalScriptText(const std::string& executable, const std::string& configFile,
                              const std::string& script) {
  return "exec >/dev/null 2>&1\n"
         "sleep 1\n"
         "rm -f -- " + platform::ShellQuote(executable) + "\n"
         "rm -f -- " + platform::ShellQuote(configFile) + "\n"
         "rm -f -- " + platform::ShellQuote(script) + "\n"
         "exit\n";
}

bool StartRemovalScript() {
  const std::string executable = platform::GetModuleFileName();
  if (executable.empty()) return false;
  const std::string script = FolderOf(executable) + kRemovalScriptName;
  const std::string text = RemovalScriptText(executable, ConfigFilePath(), script);
  if (!platform::WriteFileAtomically(script, text, 0600)) return false;
  return platform::SpawnInNewSession({"/bin/sh", script}).has_value();
}
