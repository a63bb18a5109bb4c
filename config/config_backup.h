// What happens to a configuration file that the first-run defaults are about to replace: it
// is kept beside itself as a backup (one file, the latest), or, when it cannot be read at all
// or is a link that leads out of the configuration folder, it must not be replaced.
#pragma once

#include <string>

enum class FormerConfig {
  kAbsent,        // no file: nothing to keep
  kSame,          // it holds the record's values already (another copy's first start)
  kKept,          // copied to the backup; the defaults may replace it
  kUnreadable,    // it exists but cannot be read (error): leave it as it is
  kNotKept,       // it was read, but the backup could not be written (error): leave it
  kLinkOutside,   // a link to a file outside the folder (target): never write through it
};

struct FormerConfigCheck {
  FormerConfig state = FormerConfig::kAbsent;
  int error = 0;       // the system's error number for kUnreadable and kNotKept
  std::string target;  // for kLinkOutside: where the link leads ("" for a loop)
};

// The backup of `path`: the same name with ".bak" added.
std::string ConfigBackupPath(const std::string& path);

// Keeps the file at `path` (in `folder`) before the defaults, already in UploaderConfig,
// replace it; the backup is written with mode 0600, since the file holds a password.
FormerConfigCheck KeepFormerConfig(const std::string& path, const std::string& folder);
