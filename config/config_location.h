// Where the configuration file lives: beside the executable when its folder can be written
// (every existing install keeps it there), else in the user's configuration folder, so that a
// program copied into a read-only folder still keeps its settings.
#pragma once

#include <string>

// The executable's folder when this user may create files in it, else FallbackConfigFolder();
// no trailing "/".
std::string ConfigFolder();
// Creates the configuration folder when it is the fallback one (the program's folder is
// there already). False, with errno set, when it cannot be made.
bool MakeConfigFolder();
// $XDG_CONFIG_HOME/quillark; "" without a home.
std::string FallbackConfigFolder();
// The executable's folder, no trailing "/"; "" when the executable's path cannot be read.
std::string ProgramFolder();

// True when `path`, followed through its symbolic links (dangling ones included), names a
// file outside `folder` (both taken with their links resolved). `target` gets the file the
// links lead to. A path that is no link never leads outside its own folder.
bool LeadsOutsideFolder(const std::string& path, const std::string& folder, std::string* target);
