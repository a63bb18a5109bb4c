// A chain of nested folders below a base folder whose innermost folder has a path of an exact
// length, so that what lies in it can have a path longer than the system allows (PATH_MAX).
// No call given such a path reaches it, so the chain is made, filled and removed step by step
// through folder handles.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

class NestedFolders {
 public:
  // Folders below `base` (shorter than `length`, at least 2 bytes shorter) until the path of
  // the innermost one is `length` bytes long.
  NestedFolders(const std::string& base, std::size_t length) : m_base(base) {
    int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_innermost = base;
    for (const std::string& name : Segments(length - base.size())) {
      if (m_first.empty()) m_first = name;
      mkdirat(folder, name.c_str(), 0755);
      const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(folder);
      folder = inner;
      m_innermost += "/" + name;
    }
    m_fd = folder;
  }
  ~NestedFolders() {
    close(m_fd);
    const int base = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveAt(base, m_first);
    close(base);
  }
  NestedFolders(const NestedFolders&) = delete;
  NestedFolders& operator=(const NestedFolders&) = delete;

  const std::string& Innermost() const { return m_innermost; }
  // A folder of that name in the innermost folder; true when made.
  bool MakeFolder(const std::string& name) const { return mkdirat(m_fd, name.c_str(), 0755) == 0; }

 private:
  // Names of up to 255 bytes that add up, each with its "/", to `length` bytes.
  static std::vector<std::string> Segments(std::size_t length) {
    const std::size_t count = (length + 255) / 256;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t size = (length - count) / count + (i < (length - count) % count ? 1 : 0);
      names.push_back(std::string(size, static_cast<char>('a' + i % 26)));
    }
    return names;
  }

  // Removes `name` in the folder `parent` with everything below it.
  static void RemoveAt(int parent, const std::string& name) {
    if (unlinkat(parent, name.c_str(), 0) == 0) return;
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(fd))) {
      while (const dirent* item = readdir(dir)) {
        const std::string entry = item->d_name;
        if (entry != "." && entry != "..") names.push_back(entry);
      }
      closedir(dir);
    }
    for (const std::string& entry : names) RemoveAt(fd, entry);
    close(fd);
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  }

  std::string m_base;
  std::string m_first;
  std::string m_innermost;
  int m_fd = -1;
};
