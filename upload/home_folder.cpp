// The home check on resolved paths, so that "~/.", "/home/../home/anna" or a link to the
// home are refused like the home itself.
#include "upload/home_folder.h"

#include <climits>
#include <cstdlib>

#include "platform/desktop/xdg_dirs.h"

namespace {

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

}  // namespace

bool IsHomeOrAbove(const std::string& folder) {
  const std::string home = Resolved(platform::HomeFolder());
  const std::string resolved = Resolved(folder);
  if (home.empty() || resolved.empty()) return false;
  return home == resolved || resolved == "/" || home.starts_with(resolved + "/");
}
