// Folder listing on POSIX directory streams and stat.
#include "upload/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FolderEntry Classify(const std::string& folder, const std::string& name,
                     const std::vector<FolderIdentity>& ancestors, bool* skip) {
  FolderEntry entry{folder + "/" + name, name, false, -1};
  struct stat info {};
  if (stat(entry.path.c_str(), &info) != 0) return entry;  // a dangling link: a file that fails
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

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& path,
                                    const std::vector<FolderIdentity>& ancestors) {
  std::vector<FolderEntry> entries;
  if (path.empty()) return entries;
  const std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return entries;
  while (const dirent* item = readdir(dir.get())) {
    if (IsDots(item->d_name)) continue;
    bool skip = false;
    FolderEntry entry = Classify(folder, item->d_name, ancestors, &skip);
    if (!skip) entries.push_back(std::move(entry));
  }
  return entries;
}

bool IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

void VisitFolder(const std::string& path, std::vector<FolderIdentity>& walked,
                 const std::function<void(const FolderEntry&)>& visit) {
  FolderIdentity identity{};
  if (!IdentifyFolder(path, &identity)) return;
  walked.push_back(identity);
  for (const FolderEntry& entry : ListFolder(path, walked)) visit(entry);
  walked.pop_back();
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
