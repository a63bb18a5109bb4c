// The user's base folders for data and configuration, and the system's configuration folders.
// They are read from the environment every time, so a test that points them at a temporary
// folder is obeyed at once.
#pragma once

#include <string>
#include <vector>

namespace platform {

// $HOME when it is an absolute path, else the home folder of the user database; "" without.
std::string HomeFolder();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; "" without a home.
std::string XdgDataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; "" without a home.
std::string XdgConfigHome();
// The absolute entries of the colon-separated $XDG_CONFIG_DIRS, most important first;
// {"/etc/xdg"} when it is unset or empty.
std::vector<std::string> XdgConfigDirs();
// Our own per-user folder, XdgDataHome() + "/quillark"; "" without a home.
std::string QuillarkDataFolder();

}  // namespace platform
