// The per-user class store: keys with default values, the stand-in for the class registry.
// Key paths are byte strings in the active code page with "\" between key names (a
// double-byte character whose second byte is "\" does not split); any other byte may appear
// in a name. The store lives in QuillarkDataFolder(), each change is made under a lock and
// written whole, and after each change the file managers' menu entries are derived anew (an
// entry that is missing or differs is written again, one that matches is left alone); a
// ClassStoreBatch gathers several changes into one write and one export.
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

// Removes the store, its lock and its folder when no key holds a value (nothing is left
// that a file manager could show) and no batch is open. False when the store is in use,
// cannot be locked or read, or holds values. The folder stays when it holds other files.
bool RemoveClassStoreWhenUnused();

// Every key, by path, with its default value when it has one; empty when the store is
// missing or unreadable.
std::map<std::string, std::optional<std::string>> ReadClassStore();

// A batch of key operations, written as one. While at least one batch is alive in the
// process, the key operations of every thread work on one in-memory copy of the store: the
// first CreateClassKey, SetClassKeyDefault or DeleteClassSubkey takes the store's lock and
// loads the store, and the batches own that lock and that copy until the outermost one ends
// (OpenClassKey and ReadClassStore read the copy once it is loaded, the file before). No other
// process can change the store meanwhile, so every operation returns what it would have
// returned unbatched: kNotFound, kHasSubkeys, kBadPath, and kIoError when the store cannot be
// locked or read (the next operation then tries again). The end of the outermost batch
// writes the store once, when the keys differ from those loaded, and exports the menu entries
// once even when they do not, so that entries deleted since come back. Batches nest; an inner
// batch's end writes nothing. Other processes' key operations wait for the lock while a batch
// holds it: keep a batch short, never open across user interaction.
class ClassStoreBatch {
 public:
  ClassStoreBatch();
  // Ends the batch if End() has not; the result of the final write is then lost.
  ~ClassStoreBatch();
  ClassStoreBatch(const ClassStoreBatch&) = delete;
  ClassStoreBatch& operator=(const ClassStoreBatch&) = delete;

  // Ends the batch; later calls do nothing and return kOk. The outermost batch returns kOk
  // when all that differed was written, kIoError when the store could not be written (none of
  // the batch's changes were kept, though each operation returned kOk), and kExportFailed
  // when the store was written (or unchanged) but a file manager's entry was not. An inner
  // batch returns kOk: what it changed is written, or not, by the outermost one.
  [[nodiscard]] StoreStatus End();

 private:
  bool m_open = true;
};

}  // namespace platform
