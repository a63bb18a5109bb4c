// Opening and reading the local file of an upload.
#include "platform/ftp/ftp_source_file.h"

#include <curl/curl.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform::detail {
namespace {

// The reason a file that opened is still not sent.
int TypeError(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP;
}

}  // namespace

std::optional<SourceFile> SourceFile::Open(const std::string& path, int& error) {
  error = 0;
  if (path.find('\0') != std::string::npos) {
    error = EINVAL;
    return std::nullopt;
  }
  // O_NONBLOCK keeps open() from waiting on a FIFO; reads of regular files ignore it.
  SourceFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), 0);
  struct stat status {};
  if (file.m_fd < 0 || ::fstat(file.m_fd, &status) != 0) {
    error = errno;
    return std::nullopt;
  }
  error = TypeError(status);
  if (error != 0) return std::nullopt;
  file.m_size = status.st_size;
  return file;
}

SourceFile::~SourceFile() {
  if (m_fd >= 0) ::close(m_fd);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_size(other.m_size),
      m_read(other.m_read),
      m_error(other.m_error) {}

void SourceFile::EndEarly() {
  m_error = ECANCELED;
}

std::size_t SourceFile::Read(char* buffer, std::size_t size, std::size_t count, void* file) {
  return static_cast<SourceFile*>(file)->ReadSome(buffer, size * count);
}

// An end before the size is noted but not an abort: curl then ends the STOR as short and
// keeps the control connection for the files after it.
std::size_t SourceFile::ReadSome(char* buffer, std::size_t bytes) {
  if (m_error == ECANCELED) return 0;
  for (;;) {
    const ssize_t got = ::read(m_fd, buffer, bytes);
    if (got > 0) m_read += got;
    if (got == 0 && m_read < m_size) m_error = ENODATA;
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      m_error = errno;
      return CURL_READFUNC_ABORT;
    }
  }
}

}  // namespace platform::detail
