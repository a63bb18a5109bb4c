// Listing one local folder for the counting pass and the upload: every entry (hidden ones
// included) in the order the file system gives, "." and ".." left out, each classified as a
// folder or a file. Symbolic links count as what they point to; a link that leads back into
// a folder being walked is left out, so that no walk runs in circles.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct FolderEntry {
  std::string path;  // the folder's path + "/" + name
  std::string name;  // as held by the file system, byte for byte
  bool isFolder;
  long long size;    // bytes of a file; -1 when it cannot be read, 0 for folders
};

// The identity of a folder on its device, for telling a folder already being walked.
struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

// The entries of `path`; empty when it cannot be read. `ancestors` are the folders being
// walked above it: a folder entry leading to one of them is left out.
std::vector<FolderEntry> ListFolder(const std::string& path,
                                    const std::vector<FolderIdentity>& ancestors);

// The identity of the folder at `path`; false when it is none.
bool IdentifyFolder(const std::string& path, FolderIdentity* identity);

// One step of a recursive walk: calls `visit` for each entry of the folder at `path` (as
// ListFolder gives them) while that folder is on `walked`, the folders being walked,
// outermost first. Nothing happens when `path` is no folder.
void VisitFolder(const std::string& path, std::vector<FolderIdentity>& walked,
                 const std::function<void(const FolderEntry&)>& visit);

// The last component of `path` (after the last "/"); trailing "/" do not count, so that
// "a/b/" names "b". The root "/" has no name.
std::string NameOfPath(const std::string& path);

// The size in bytes of the file at `path`, or -1.
long long FileSizeOf(const std::string& path);
