// Files that other processes share with us: an exclusive lock between processes, and whole
// files written so that a crash leaves either the old or the new content, never a mix.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Holds an exclusive flock on a lock file for its lifetime (created 0600 when missing).
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // False when the lock file could not be opened or locked.
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The whole file, or nullopt when it is missing, unreadable or larger than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit);

// Writes `bytes` to a temporary file beside `path`, syncs it, gives it `mode` and renames
// it over `path`. Returns false, leaving `path` as it was, when any step fails. When `path`
// is already a regular file of this user with exactly `bytes` and `mode`, it is left alone
// (no write, no sync) and true is returned.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);

// Creates `folder` and its parents (0700 for new ones). False when it is not a folder after.
bool MakeFolders(const std::string& folder);

}  // namespace platform
