// The self-removal of a full uninstall: a POSIX shell script beside the executable that,
// started detached just before the program quits, waits about a second and then removes the
// executable, the configuration file, its backup and itself, quietly; and the configuration
// files of the fallback folder, which the program removes itself.
#pragma once

#include <string>

inline constexpr char kRemovalScriptName[] = "delete.sh";

// The script's seven lines (each ending with "\n") for the paths, each quoted so that no byte
// of a path (blank, quote, "$", backquote, newline, ...) is read as shell syntax; the backup
// is the configuration file's.
std::string RemovalScriptText(const std::string& executable, const std::string& configFile,
                              const std::string& script);

// 0 when the executable's folder lets this user remove the executable, else the system's
// reason (a read-only folder or mount, no right to write it).
int ProgramRemovalError();

// Writes the script for the running executable into its folder (replacing any file of that
// name) and starts it with /bin/sh in a session of its own. False with the system's reason in
// `error` when it could not be written or started; the executable and the configuration file
// then stay.
bool StartRemovalScript(int* error = nullptr);

// Removes the configuration file and its backup from the fallback folder, and the folder when
// nothing else is left in it.
void RemoveFallbackConfigFiles();
