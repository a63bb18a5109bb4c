// Resolving and checking remote paths.
#include "platform/ftp/ftp_path.h"

#include <algorithm>

namespace platform::detail {

// Trace with current {"a","b"} and path "../c//./d": ".." pops "b", "c" is added, the empty part
// and "." are skipped, and "d" is added, giving {"a","c","d"}.
RemotePath ResolveRemotePath(const RemotePath& current, std::string_view path) {
  RemotePath result = path.starts_with('/') ? RemotePath{} : current;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root leaves the path empty, so the result never climbs above the root.
      if (!result.empty()) result.pop_back();
      continue;
    }
    result.emplace_back(part);
  }
  return result;
}

std::string JoinRemotePath(const RemotePath& path) {
  if (path.empty()) return "/";
  std::string joined;
  for (const std::string& name : path) joined.append("/").append(name);
  return joined;
}

bool IsSendableText(std::string_view text) {
  // The explicit length of 3 keeps the NUL in the set; the literal alone would end at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IsSendablePath(std::string_view path) {
  // Casting to unsigned char lets bytes from 0x80 up, such as UTF-8 names, pass instead of being
  // read as negative.
  return std::none_of(path.begin(), path.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && IsSendablePath(name);
}

}  // namespace platform::detail
