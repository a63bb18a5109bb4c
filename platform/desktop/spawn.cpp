// Programs started through posix_spawn.
#include "platform/desktop/spawn.h"

#include <fcntl.h>
#include <spawn.h>

// Starts a program through posix_spawnp, which searches PATH, with an argument array pointing into
// `argv` and this process's environment; the spawn attributes and file actions are destroyed
// whether or not the start succeeded.
extern char** environ;

namespace platform {

std::optional<pid_t> SpawnInNewSession(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp reports failure through its return value, not errno.
  if (error != 0) return std::nullopt;
  return pid;
}

}  // namespace platform
