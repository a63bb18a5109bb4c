// Starting other programs without a shell: the argument vector goes to the program as it is,
// so no byte of a path or an address can be taken for a command.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up in PATH when it has no "/") with `argv` in a session of its own,
// its standard input and outputs on /dev/null, so that it outlives this process and writes
// nothing to our terminal. The child's pid, or nullopt when it could not be started.
std::optional<pid_t> SpawnInNewSession(const std::vector<std::string>& argv);

}  // namespace platform
