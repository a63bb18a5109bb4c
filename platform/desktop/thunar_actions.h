// Our custom actions in Thunar's uca.xml. The file also holds the user's own actions, so it is
// merged: only actions whose unique-id carries our prefix are replaced or removed.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ThunarAction {
  std::string id;       // unique within our actions; written after kThunarIdPrefix
  std::string name;     // the menu label, UTF-8
  std::string program;  // the executable, bytes
  bool takesPath;       // whether the selected path is its argument
  bool forFolders;      // folders only; otherwise every kind of file
};

inline constexpr const char* kThunarIdPrefix = "quillark-verb-";

// $XDG_CONFIG_HOME/Thunar/uca.xml.
std::string ThunarActionsPath();

// Replaces our actions in uca.xml by `actions`, keeping every other byte of the file. A missing
// file is created from the first Thunar/uca.xml of $XDG_CONFIG_DIRS (else an empty action list),
// so that no action of the system's is hidden; it is removed again with our last action when it
// then holds exactly what it was created from. A file without "</actions>" is not understood
// and left alone. Actions whose program cannot be put into the file (not UTF-8, control
// characters) are left out. Returns false when the file was not understood or could not be
// written, or when an action was left out.
bool MergeThunarActions(const std::vector<ThunarAction>& actions);

}  // namespace platform
