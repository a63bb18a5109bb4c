// The local file an upload reads: opened only when it is a regular file, owned, and read
// through libcurl's read function, which keeps the reason when reading fails on this side.
// Internal to the platform layer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::detail {

class SourceFile {
 public:
  // Opens `path` for reading. Nullopt, with the reason in `error` (an errno), when it cannot
  // be read or is no regular file: a folder (EISDIR) or device (ENOTSUP) must not start a
  // STOR that leaves an empty file behind, and a FIFO (ENOTSUP) would wait for a writer
  // forever.
  static std::optional<SourceFile> Open(const std::string& path, int& error);

  ~SourceFile();
  SourceFile(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  SourceFile& operator=(SourceFile&&) = delete;

  long long Size() const { return m_size; }
  // Why reading failed (an errno), or 0: the file ending before its size (it shrank while
  // it was sent) is ENODATA.
  int Error() const { return m_error; }

  // Makes the file end here: the next read gives 0, so that curl ends the STOR as short and
  // keeps the control connection. Error() is then ECANCELED.
  void EndEarly();

  // libcurl's read function, with the file as its data: the next bytes, 0 at the end,
  // CURL_READFUNC_ABORT when reading fails.
  static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* file);

 private:
  SourceFile(int fd, long long size) : m_fd(fd), m_size(size) {}
  std::size_t ReadSome(char* buffer, std::size_t bytes);

  int m_fd;
  long long m_size;
  long long m_read = 0;
  int m_error = 0;
};

}  // namespace platform::detail
