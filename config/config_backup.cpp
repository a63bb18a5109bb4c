// The backup before the first-run defaults. Reading is non-blocking and limited to regular
// files, so that a fifo or a device planted under the file's name cannot stall the start.
#include "config/config_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/config_file.h"
#include "config/config_location.h"
#include "config/uploader_config.h"
#include "platform/desktop/safe_file.h"

namespace {

constexpr off_t kLargestConfig = 64 << 20;  // a real file is a few hundred bytes

FormerConfigCheck Failed(FormerConfig state, int error) {
  return {state, error != 0 ? error : EIO, {}};
}

// The whole regular file, or the reason it cannot be read (0 and no bytes when absent).
int ReadRegularFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  int error = fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  if (error == 0 && status.st_size > kLargestConfig) error = EFBIG;
  char buffer[65536];
  while (error == 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return error;
}

// True when the file loads as exactly the record: copies started at the same moment may both
// take the first start, and the later one then finds the earlier one's defaults, which lose
// nothing when the same defaults replace them.
bool HoldsTheRecord(const std::string& path) {
  const UploaderConfigRecord record = UploaderConfig;
  const bool same = IsConfigUsable(LoadConfigurationFrom(path)) && UploaderConfig == record;
  UploaderConfig = record;
  return same;
}

}  // namespace

std::string ConfigBackupPath(const std::string& path) {
  return path + ".bak";
}

FormerConfigCheck KeepFormerConfig(const std::string& path, const std::string& folder) {
  FormerConfigCheck check;
  if (LeadsOutsideFolder(path, folder, &check.target)) {
    check.state = FormerConfig::kLinkOutside;
    return check;
  }
  std::string bytes;
  const int error = ReadRegularFile(path, bytes);
  if (error == ENOENT) return check;
  if (error != 0) return Failed(FormerConfig::kUnreadable, error);
  if (HoldsTheRecord(path)) {
    check.state = FormerConfig::kSame;
    return check;
  }
  errno = 0;
  if (!platform::WriteFileAtomically(ConfigBackupPath(path), bytes, 0600)) {
    return Failed(FormerConfig::kNotKept, errno);
  }
  check.state = FormerConfig::kKept;
  return check;
}
