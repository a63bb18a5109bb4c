// Folder listing on POSIX directory streams, lstat and stat.
#include "upload/folder_walk.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

struct Free {
  void operator()(char* text) const { free(text); }
};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// 0 with the identity of the folder at `path`, else the reason it is none.
int Identify(const std::string& path, FolderIdentity* identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  *identity = {info.st_dev, info.st_ino};
  return 0;
}

FolderEntry MarkNotSent(FolderEntry entry, NotSent why, int error = 0) {
  entry.notSent = why;
  entry.error = error;
  return entry;
}

FolderEntry UnreadableFolder(const std::string& path, int error) {
  return MarkNotSent({path, NameOfPath(path), false, -1}, NotSent::kUnreadable, error);
}

// True when the real path of `path` lies below the folder `top`: one of the folders that
// hold it, up to "/", is `top` itself (also when `top` was reached through a link).
bool LiesWithin(const std::string& path, const FolderIdentity& top) {
  const std::unique_ptr<char, Free> real(realpath(path.c_str(), nullptr));
  if (!real) return false;
  std::string folder = real.get();
  while (folder != "/") {
    folder.resize(std::max<std::size_t>(folder.rfind('/'), 1));
    FolderIdentity identity{};
    if (Identify(folder, &identity) == 0 && identity == top) return true;
  }
  return false;
}

// A link is never followed: a folder's contents go where they really lie, so that nothing
// outside the walked tree goes out and nothing goes twice. That is also why a link to a file
// inside the tree is not sent: the walk meets that file under its own name.
FolderEntry ClassifyLink(const FolderEntry& entry, const std::vector<FolderIdentity>& ancestors) {
  struct stat target {};
  if (stat(entry.path.c_str(), &target) != 0) {
    return MarkNotSent(entry, NotSent::kUnreadable, errno);  // dangling, or a loop of links
  }
  if (S_ISDIR(target.st_mode)) return MarkNotSent(entry, NotSent::kFolderLink);
  const bool inside = !ancestors.empty() && LiesWithin(entry.path, ancestors.front());
  return MarkNotSent(entry, inside ? NotSent::kInsideFileLink : NotSent::kOutsideFileLink);
}

FolderEntry Classify(const std::string& folder, const std::string& name,
                     const std::vector<FolderIdentity>& ancestors, bool* skip) {
  FolderEntry entry{folder + "/" + name, name, false, -1};
  struct stat info {};
  if (lstat(entry.path.c_str(), &info) != 0) {
    return MarkNotSent(entry, NotSent::kUnreadable, errno);  // also a path beyond PATH_MAX
  }
  if (S_ISLNK(info.st_mode)) return ClassifyLink(entry, ancestors);
  if (S_ISDIR(info.st_mode)) {
    const FolderIdentity identity{info.st_dev, info.st_ino};
    *skip = std::find(ancestors.begin(), ancestors.end(), identity) != ancestors.end();
    entry.isFolder = true;
    entry.size = 0;
  } else {
    entry.size = static_cast<long long>(info.st_size);
  }
  return entry;
}

// Adds the entries of `dir`; a listing that breaks off adds the folder as unreadable.
void ReadEntries(DIR* dir, const std::string& path, const std::vector<FolderIdentity>& ancestors,
                 std::vector<FolderEntry>& entries) {
  const std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) break;
    if (IsDots(item->d_name)) continue;
    bool skip = false;
    FolderEntry entry = Classify(folder, item->d_name, ancestors, &skip);
    if (!skip) entries.push_back(std::move(entry));
  }
  if (errno != 0) entries.push_back(UnreadableFolder(path, errno));
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& path,
                                    const std::vector<FolderIdentity>& ancestors) {
  std::vector<FolderEntry> entries;
  if (path.empty()) return entries;
  const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) {
    entries.push_back(UnreadableFolder(path, errno));
  } else {
    ReadEntries(dir.get(), path, ancestors, entries);
  }
  return entries;
}

bool IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  return Identify(path, identity) == 0;
}

void VisitFolder(const std::string& path, std::vector<FolderIdentity>& walked,
                 const std::function<void(const FolderEntry&)>& visit) {
  FolderIdentity identity{};
  if (const int error = Identify(path, &identity); error != 0) {
    visit(UnreadableFolder(path, error));
    return;
  }
  walked.push_back(identity);
  for (const FolderEntry& entry : ListFolder(path, walked)) visit(entry);
  walked.pop_back();
}

FolderEntry SelectedEntry(const std::string& path) {
  struct stat info {};
  // Listed as a folder that cannot be listed is: by its path, with the reason.
  if (stat(path.c_str(), &info) != 0) return UnreadableFolder(path, errno);
  const bool isFolder = S_ISDIR(info.st_mode);
  return {path, NameOfPath(path), isFolder, isFolder ? 0 : static_cast<long long>(info.st_size)};
}

std::string NameOfPath(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
  return begin >= end ? std::string() : path.substr(begin, end - begin);
}

long long FileSizeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}
