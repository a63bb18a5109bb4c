// Listing one local folder for the counting pass and the upload: every entry (hidden ones
// included) in the order the file system gives, "." and ".." left out, each classified as a
// folder to walk, a file to send, or something listed instead of sent. Symbolic links are
// never followed (see NotSent); what cannot be read, the folder itself included, is an entry
// with the system's reason, so that nothing below it is lost without a word. A folder that is
// one being walked (a loop that mounts can make) is left out, so that no walk runs in circles.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Why an entry is listed instead of sent.
enum class NotSent {
  kNo,               // a file to send or a folder to walk
  kUnreadable,       // the entry (or the folder itself) cannot be read: see `error`
  kFolderLink,       // a symbolic link to a folder: never followed
  kInsideFileLink,   // a link to a file inside the walked tree: that file goes under its name
  kOutsideFileLink,  // a link to a file outside the walked tree: never sent
};

struct FolderEntry {
  std::string path;  // the folder's path + "/" + name
  std::string name;  // as held by the file system, byte for byte
  bool isFolder;
  long long size;                  // bytes of a file; 0 for folders, -1 for what is not sent
  NotSent notSent = NotSent::kNo;  // anything but kNo: never a folder
  int error = 0;                   // errno of an unreadable entry
};

// The identity of a folder on its device, for telling a folder already being walked.
struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

// The entries of `path`; when it cannot be listed (or its listing breaks off), the last
// entry is the folder itself as unreadable. `ancestors` are the folders being walked,
// outermost (the chosen folder, which tells a link inside from one outside) first: a folder
// entry that is one of them is left out.
std::vector<FolderEntry> ListFolder(const std::string& path,
                                    const std::vector<FolderIdentity>& ancestors);

// The identity of the folder at `path`; false when it is none.
bool IdentifyFolder(const std::string& path, FolderIdentity* identity);

// One step of a recursive walk: calls `visit` for each entry of the folder at `path` (as
// ListFolder gives them) while that folder is on `walked`, the folders being walked,
// outermost first. When `path` is no folder (or is gone), `visit` gets it as unreadable.
void VisitFolder(const std::string& path, std::vector<FolderIdentity>& walked,
                 const std::function<void(const FolderEntry&)>& visit);

// An item named on the command line as an entry: a folder to walk or a file to send. The
// user chose it, so a link is followed, as it is for one path; a path that reaches nothing
// is unreadable, with the system's reason.
FolderEntry SelectedEntry(const std::string& path);

// The last component of `path` (after the last "/"); trailing "/" do not count, so that
// "a/b/" names "b". The root "/" has no name.
std::string NameOfPath(const std::string& path);

// The size in bytes of the file at `path`, or -1.
long long FileSizeOf(const std::string& path);
