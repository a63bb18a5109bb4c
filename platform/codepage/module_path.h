// Facts about the running program and its machine that the start-up and the verbs ask for.
#pragma once

#include <string>

namespace platform {

// The full path of the running executable (not truncated); empty when it cannot be read.
std::string GetModuleFileName();
// Makes GetModuleFileName answer `path` (tests place the program's files in a temporary
// folder this way); an empty path restores the real answer.
void OverrideModuleFileName(const std::string& path);

// The machine's host name; empty when it cannot be read.
std::string GetComputerName();

}  // namespace platform
