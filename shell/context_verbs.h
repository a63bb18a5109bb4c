// The context-menu verbs: one for all files and one for all folders, labelled "上传到" and the
// name of server entry 0, each starting this executable with the chosen path.
#pragma once

#include <string>

// This executable's path followed by " %1"; only " %1" when the path cannot be read.
std::string ModuleCommand();

// Creates or overwrites both verbs with `command` as their command text. Failures of the
// class store are not reported.
void RegisterContextVerbs(const std::string& command);

// Removes both verbs of the current server name; verbs that do not exist are no harm.
void RemoveContextVerbs();
