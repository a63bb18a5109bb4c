// The texts the program builds around names and reasons (active code page): failed saves, a
// configuration file the first start must not replace, a program the uninstall cannot
// remove, and a folder upload it refuses.
#pragma once

#include <string>

#include "config/config_backup.h"

std::string SaveFailedStatus(const std::string& reason);
std::string SaveFailedMessage(const std::string& path, const std::string& reason);
// What the first start says about the file at `path` it leaves as it is; "" when the check
// allows the defaults to replace it.
std::string FormerConfigMessage(const FormerConfigCheck& check, const std::string& path);
std::string ProgramNotRemovedMessage(const std::string& path, int error);
std::string HomeFolderRefusedText(const std::string& path);
