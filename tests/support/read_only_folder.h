// Runs a check in a child process that sees a folder read-only, as a program copied into a
// system folder or onto a read-only mount sees its own: the superuser (whom permissions do not
// stop) gets a read-only bind mount in a mount namespace of its own, anyone else the folder
// without its write permission. Only fork-safe code for single-threaded tests.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The check returns "" when it holds, else what went wrong. Returns that text, or
// kNoReadOnlyFolder when this machine allows no read-only folder.
inline constexpr char kNoReadOnlyFolder[] = "(no read-only folder here)";

inline std::string WithReadOnlyFolder(const std::string& folder,
                                      const std::function<std::string()>& check) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const bool readOnly =
        geteuid() == 0
            ? unshare(CLONE_NEWNS) == 0 &&
                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                  mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0
            : chmod(folder.c_str(), 0555) == 0;
    const std::string result = readOnly ? check() : kNoReadOnlyFolder;
    if (geteuid() != 0) chmod(folder.c_str(), 0755);
    const ssize_t written = write(pipeEnds[1], result.data(), result.size());
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check did not finish";
  return result;
}
