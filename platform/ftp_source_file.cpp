// Opening and reading the local file of an upload.
#include "platform/ftp_source_file.h"

#include <curl/curl.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform::detail {

std::optional<SourceFile> SourceFile::Open(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // O_NONBLOCK keeps open() from waiting on a FIFO; reads of regular files ignore it.
  SourceFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), 0);
  struct stat status;
  if (file.m_fd < 0 || ::fstat(file.m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  file.m_size = status.st_size;
  return file;
}

SourceFile::~SourceFile() {
  if (m_fd >= 0) ::close(m_fd);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}

std::size_t SourceFile::Read(char* buffer, std::size_t size, std::size_t count, void* file) {
  const int fd = static_cast<SourceFile*>(file)->m_fd;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size * count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

}  // namespace platform::detail
