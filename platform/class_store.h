// The per-user class store: keys with default values, the stand-in for the class registry.
// Key paths are byte strings in the active code page with "\" between key names (a
// double-byte character whose second byte is "\" does not split); any other byte may appear
// in a name. The store lives in QuillarkDataFolder(), each change is made under a lock and
// written whole, and after each change the file managers' menu entries are derived anew.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

enum class StoreStatus {
  kOk,
  kNotFound,      // the key does not exist (or was deleted since it was opened)
  kHasSubkeys,    // a key that still has subkeys is not deleted
  kBadPath,       // an empty path or an empty key name in it
  kIoError,       // the store could not be locked, read or written; nothing changed
  kExportFailed,  // the store changed, but a file manager's entry could not be written
};

// An open key: the path it was opened with. Closing only forgets it.
struct ClassKey {
  std::string path;
};

// Opens `path`, creating it and every missing parent key.
StoreStatus CreateClassKey(const std::string& path, ClassKey* key);
// Opens an existing key; kNotFound when it does not exist.
StoreStatus OpenClassKey(const std::string& path, ClassKey* key);
// Sets the default value of `key` (text without its terminating NUL).
StoreStatus SetClassKeyDefault(const ClassKey& key, const std::string& text);
// Deletes `subkey` (a path relative to `key`); kHasSubkeys while it has subkeys.
StoreStatus DeleteClassSubkey(const ClassKey& key, const std::string& subkey);
void CloseClassKey(ClassKey* key);

// Every key, by path, with its default value when it has one; empty when the store is
// missing or unreadable.
std::map<std::string, std::optional<std::string>> ReadClassStore();

}  // namespace platform
