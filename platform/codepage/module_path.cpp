// The executable's path from /proc/self/exe and the host name from gethostname.
#include "platform/codepage/module_path.h"

#include <unistd.h>

#include <climits>

namespace platform {
namespace {

// Holds the path set by OverrideModuleFileName; while empty, GetModuleFileName reads
// /proc/self/exe instead.
std::string& Override() {
  static std::string path;
  return path;
}

}  // namespace

void OverrideModuleFileName(const std::string& path) {
  Override() = path;
}

std::string GetModuleFileName() {
  if (!Override().empty()) return Override();
  std::string executable(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", executable.data(), executable.size());
  // readlink writes no terminating null and returns -1 on failure, so the string is cut to the
  // bytes written or emptied.
  executable.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return executable;
}

std::string GetComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less keeps the zeroed last byte as a terminator if the name is truncated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace platform
