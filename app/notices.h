// The texts the program builds around names and reasons (active code page): failed saves, a
// configuration file the first start must not replace, a program the uninstall cannot
// remove, and a folder upload it refuses.
#pragma once

#include <string>
#include <vector>

#include "config/config_backup.h"

// `utf8Format` with each "%s" replaced, in order, by one of `values` (active code page); the
// values are inserted, never interpreted.
std::string FillText(const char* utf8Format, const std::vector<std::string>& values);

std::string SaveFailedStatus(const std::string& reason);
std::string SaveFailedMessage(const std::string& path, const std::string& reason);
// What the first start says about the file at `path` it leaves as it is; "" when the check
// allows the defaults to replace it.
std::string FormerConfigMessage(const FormerConfigCheck& check, const std::string& path);
std::string ProgramNotRemovedMessage(const std::string& path, int error);
std::string HomeFolderRefusedText(const std::string& path);
