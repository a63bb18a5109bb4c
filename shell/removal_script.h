// The self-removal script: a POSIX shell script beside the executable that, started detached
// just before the program quits, waits about a second and then removes the executable, the
// configuration file and itself, quietly.
#pragma once

#include <string>

inline constexpr char kRemovalScriptName[] = "delete.sh";

// The script's six lines (each ending with "\n") for the three paths, each quoted so that no
// byte of a path (blank, quote, "$", backquote, newline, ...) is read as shell syntax.
std::string RemovalScriptText(const std::string& executable, const std::string& configFile,
                              const std::string& script);

// Writes the script for the running executable into its folder (replacing any file of that
// name) and starts it with /bin/sh in a session of its own. False when it could not be
// written or started; the executable and the configuration file then stay.
bool StartRemovalScript();
