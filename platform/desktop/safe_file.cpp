// The lock and the whole-file writes. System calls interrupted by a signal are retried;
// every descriptor has one owner that closes it.
#include "platform/desktop/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

// Whole-file reads, atomic writes and an inter-process lock on POSIX calls, each wrapped in
// Retried so a signal never fails them with EINTR. Descriptor closes what it owns on every early
// return. WriteFileAtomically asks HoldsAlready first, then writes a temporary file beside the
// target, syncs it, renames it over the target and syncs the folder. FileLock keeps its
// descriptor, and with it the flock, until destruction.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

template <typename Call>
auto Retried(Call call) {
  decltype(call()) result;
  // Serves any call returning a signed count or status, such as open's int and write's ssize_t;
  // only EINTR repeats, other errors return at once.
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = Retried([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
    // A zero-byte write would never advance `done`, so it ends the loop as a failure, like an
    // error.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is only durable once the folder itself is synced.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  Descriptor dir(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) fsync(dir.Get());
}

// Whether `path` is a regular file of ours that holds exactly `bytes` with `mode`, so that
// writing it again would change nothing but its time stamps.
bool HoldsAlready(const std::string& path, const std::string& bytes, unsigned mode) {
  struct stat status {};
  // lstat does not follow a symbolic link, so a link at `path` never counts as matching and the
  // rename replaces it.
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & 07777) != mode ||
      static_cast<std::size_t>(status.st_size) != bytes.size()) {
    return false;
  }
  // The limit is the expected size, so a file that grew after lstat reads as nullopt and is
  // rewritten.
  const std::optional<std::string> existing = ReadWholeFile(path, bytes.size());
  return existing && *existing == bytes;
}

}  // namespace

FileLock::FileLock(const std::string& path) {
  m_fd = Retried([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); });
  if (m_fd >= 0 && Retried([&] { return flock(m_fd, LOCK_EX); }) != 0) {
    close(m_fd);
    m_fd = -1;
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  Descriptor fd(Retried([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd.Get() < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = Retried([&] { return read(fd.Get(), buffer, sizeof buffer); });
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The check follows the append, so up to one buffer past the limit is read before nullopt is
    // returned.
    if (bytes.size() > limit) return std::nullopt;
  }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
  if (HoldsAlready(path, bytes, mode)) return true;
  std::string temporary = path + ".tmp-XXXXXX";
  // mkostemp fills in the six X's with a unique name in the target's folder and creates the file
  // 0600; fchmod sets the final mode.
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) return false;
  const bool written = WriteAll(fd.Get(), bytes) && fchmod(fd.Get(), mode) == 0 &&
                       Retried([&] { return fsync(fd.Get()); }) == 0 &&
                       rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool MakeFolders(const std::string& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  const mode_t previous = umask(077);
  std::filesystem::create_directories(folder, error);
  umask(previous);
  // The error of create_directories is ignored; what counts is whether a folder exists now, so one
  // made concurrently by another process also succeeds.
  return std::filesystem::is_directory(folder, error);
}

}  // namespace platform
