// The base folders of the XDG base-directory rules; relative values are ignored, as the
// rules require, so a stray setting never makes us write beside the working directory.
#include "platform/desktop/xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

std::string BaseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + underHome;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string XdgDataHome() {
  return BaseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string XdgConfigHome() {
  return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::vector<std::string> XdgConfigDirs() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  if (value == nullptr || value[0] == '\0') return {"/etc/xdg"};
  std::vector<std::string> folders;
  std::istringstream list(value);
  for (std::string folder; std::getline(list, folder, ':');) {
    if (folder.starts_with('/')) folders.push_back(folder);
  }
  return folders;
}

std::string QuillarkDataFolder() {
  const std::string data = XdgDataHome();
  return data.empty() ? "" : data + "/quillark";
}

}  // namespace platform
