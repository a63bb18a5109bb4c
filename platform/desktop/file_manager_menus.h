// The per-user context-menu entries of the file managers, derived from the verbs of the class
// store: Dolphin service menus, Nautilus and Caja scripts, Nemo actions, Thunar custom
// actions and the shared file-manager actions folder. Only entries we wrote are ever
// replaced or removed.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One verb as the class store holds it; strings are bytes in the active code page.
struct MenuVerb {
  bool forFolders;      // a "Folder" verb; otherwise one for all files ("*")
  std::string key;      // the verb's key name, which identifies its entries
  std::string label;    // the menu text
  std::string command;  // the executable's path, and " %1" when it takes the selected path
};

// Where each kind of entry lives, computed from the environment on every call.
std::string DolphinMenusFolder();     // $XDG_DATA_HOME/kio/servicemenus
std::string NautilusScriptsFolder();  // $XDG_DATA_HOME/nautilus/scripts
std::string CajaScriptsFolder();      // $XDG_CONFIG_HOME/caja/scripts
std::string NemoActionsFolder();      // $XDG_DATA_HOME/nemo/actions
std::string SharedActionsFolder();    // $XDG_DATA_HOME/file-manager/actions

// Makes the entries of every file manager match `verbs`: writes the entries of each verb and
// removes those of verbs no longer there. An entry that already holds what would be written
// (bytes and mode) is not written again, so a call with unchanged verbs writes nothing but
// what of ours went missing or was changed. Returns false when any entry could not be written
// or removed; the others are still brought up to date.
bool ExportFileManagerMenus(const std::vector<MenuVerb>& verbs);

}  // namespace platform
