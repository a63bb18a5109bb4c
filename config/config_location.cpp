// The folder choice and the link check. A planted link in the program's folder must not make
// a save of ours write into any other file of the user's.
#include "config/config_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/codepage/module_path.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/xdg_dirs.h"

namespace {

constexpr int kLinkLimit = 40;  // as the kernel follows them

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder with its links resolved; the path as given when it cannot be resolved.
std::string Resolved(const std::string& folder) {
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
}

// Where the chain of links from `path` ends; nullopt-like "" when it loops or cannot be read.
std::string EndOfLinks(std::string path) {
  for (int step = 0; step < kLinkLimit; ++step) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return "";
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return "";
}

}  // namespace

std::string ProgramFolder() {
  const std::string executable = platform::GetModuleFileName();
  return executable.empty() ? "" : FolderOf(executable);
}

std::string FallbackConfigFolder() {
  const std::string config = platform::XdgConfigHome();
  return config.empty() ? "" : config + "/quillark";
}

std::string ConfigFolder() {
  const std::string program = ProgramFolder();
  if (!program.empty() && access(program.c_str(), W_OK | X_OK) == 0) return program;
  const std::string fallback = FallbackConfigFolder();
  return fallback.empty() ? program : fallback;
}

bool MakeConfigFolder() {
  errno = 0;
  const std::string folder = ConfigFolder();
  if (folder == ProgramFolder() || platform::MakeFolders(folder)) return true;
  if (errno == 0) errno = EIO;
  return false;
}

bool LeadsOutsideFolder(const std::string& path, const std::string& folder, std::string* target) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  const std::string end = EndOfLinks(path);
  if (target != nullptr) *target = end;
  return end.empty() || Resolved(FolderOf(end)) != Resolved(folder);
}
