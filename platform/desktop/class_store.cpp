// The class store's file and the key operations. The file is one line per key: the path and,
// after a tab, "-" or "=" and the default value; bytes below 0x20, 0x7F and "%" are written
// as "%XX" so that any byte of a name or value survives.
#include "platform/desktop/class_store.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/desktop/file_manager_menus.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/xdg_dirs.h"

namespace platform {
namespace {

using Keys = std::map<std::string, std::optional<std::string>>;

constexpr const char* kHeader = "# Quillark class store 1\n";
constexpr std::size_t kStoreLimit = 16 << 20;  // a few verbs take a few hundred bytes
constexpr const char* kRoots[] = {"*", "Folder"};
constexpr const char* kShell = "shell";
constexpr const char* kCommand = "command";

std::string StorePath(const std::string& folder) {
  return folder + "/classes";
}

std::string Escape(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += {'%', kDigits[c >> 4], kDigits[c & 15]};
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const std::string hex = text.substr(i + 1, 2);
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
    out += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return out;
}

std::optional<Keys> Parse(const std::string& bytes) {
  if (!bytes.starts_with(kHeader)) return std::nullopt;
  Keys keys;
  std::size_t from = std::string(kHeader).size(), end;
  while ((end = bytes.find('\n', from)) != std::string::npos) {
    const std::string line = bytes.substr(from, end - from);
    from = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 >= line.size()) return std::nullopt;
    const auto path = Unescape(line.substr(0, tab));
    const auto value = Unescape(line.substr(tab + 2));
    if (!path || !value) return std::nullopt;
    keys[*path] = line[tab + 1] == '=' ? std::optional(*value) : std::nullopt;
  }
  return keys;
}

std::string Serialise(const Keys& keys) {
  std::string bytes = kHeader;
  for (const auto& [path, value] : keys) {
    bytes += Escape(path) + "\t" + (value ? "=" + Escape(*value) : "-") + "\n";
  }
  return bytes;
}

// A missing store is an empty one; one we cannot read or parse is an error, so that it is
// never overwritten with less than it held.
std::optional<Keys> Load(const std::string& folder) {
  const std::string path = StorePath(folder);
  const auto bytes = ReadWholeFile(path, kStoreLimit);
  if (bytes) return Parse(*bytes);
  return access(path.c_str(), F_OK) != 0 && errno == ENOENT ? std::optional(Keys{}) : std::nullopt;
}

// The key names of `path`, split at "\" bytes that are not the second byte of a double-byte
// character of the active code page; nullopt when a name is empty.
std::optional<std::vector<std::string>> SplitPath(const std::string& path) {
  std::vector<std::string> names(1);
  for (std::size_t i = 0, length = 0; i < path.size(); i += length) {
    length = CharacterLength(path, i);
    if (length == 1 && path[i] == '\\') {
      names.emplace_back();
    } else {
      names.back() += path.substr(i, length);
    }
  }
  for (const std::string& name : names) {
    if (name.empty()) return std::nullopt;
  }
  return names;
}

bool HasSubkeys(const Keys& keys, const std::string& path) {
  const std::string below = path + "\\";
  const auto next = keys.lower_bound(below);
  return next != keys.end() && next->first.starts_with(below);
}

// The verbs the file managers show: R\shell\<verb> with a command subkey that has a value.
std::vector<MenuVerb> VerbsOf(const Keys& keys) {
  std::vector<MenuVerb> verbs;
  for (const auto& [path, value] : keys) {
    const auto names = SplitPath(path);
    if (!value || !names || names->size() != 4 || (*names)[1] != kShell ||
        (*names)[3] != kCommand) {
      continue;
    }
    for (const char* root : kRoots) {
      if ((*names)[0] != root) continue;
      const auto verb = keys.find(path.substr(0, path.size() - std::string(kCommand).size() - 1));
      if (verb == keys.end()) continue;
      // A verb without a text of its own is shown by its key name.
      verbs.push_back({root == kRoots[1], (*names)[2], verb->second.value_or((*names)[2]), *value});
    }
  }
  return verbs;
}

// The store under its lock, loaded: what one transaction or one batch works on.
struct LockedStore {
  std::string folder;
  std::unique_ptr<FileLock> lock;
  Keys loaded;  // as read, to tell whether a batch changed anything
  Keys keys;    // as changed
};

std::optional<LockedStore> LockStore() {
  LockedStore store{QuillarkDataFolder(), nullptr, {}, {}};
  if (store.folder.empty() || !MakeFolders(store.folder)) return std::nullopt;
  store.lock = std::make_unique<FileLock>(store.folder + "/classes.lock");
  if (!store.lock->Held()) return std::nullopt;
  std::optional<Keys> keys = Load(store.folder);
  if (!keys) return std::nullopt;
  store.loaded = *keys;
  store.keys = std::move(*keys);
  return store;
}

// Writes the keys when they changed and exports the verbs either way; the caller still holds
// the lock. Unchanged keys are no sign of unchanged entries: the user may have deleted one, or
// a file manager dropped it. The export writes only what is missing or differs.
StoreStatus Save(const LockedStore& store) {
  if (store.keys != store.loaded &&
      !WriteFileAtomically(StorePath(store.folder), Serialise(store.keys), 0600)) {
    return StoreStatus::kIoError;
  }
  return ExportFileManagerMenus(VerbsOf(store.keys)) ? StoreStatus::kOk
                                                     : StoreStatus::kExportFailed;
}

// The process's batch: how many ClassStoreBatch objects are open and, once an operation ran
// inside them, the locked store they change. g_mutex guards it and makes each operation of
// this process whole; the store's FileLock orders us with other processes (always taken
// after g_mutex, so the two cannot deadlock).
struct Batch {
  int depth = 0;
  std::optional<LockedStore> store;
};
std::mutex g_mutex;
Batch g_batch;

// Runs `change` on the keys under the store's lock; unbatched, it writes them and exports
// the verbs when `change` succeeds. A `change` that fails must leave the keys untouched,
// since in a batch they are kept.
template <typename Change>
StoreStatus Transact(Change change) {
  const std::lock_guard guard(g_mutex);
  if (g_batch.depth > 0) {
    if (!g_batch.store) g_batch.store = LockStore();
    return g_batch.store ? change(g_batch.store->keys) : StoreStatus::kIoError;
  }
  std::optional<LockedStore> store = LockStore();
  if (!store) return StoreStatus::kIoError;
  const StoreStatus status = change(store->keys);
  return status == StoreStatus::kOk ? Save(*store) : status;
}

}  // namespace

StoreStatus CreateClassKey(const std::string& path, ClassKey* key) {
  const auto names = SplitPath(path);
  if (!names) return StoreStatus::kBadPath;
  const StoreStatus status = Transact([&](Keys& keys) {
    std::string prefix;
    for (const std::string& name : *names) {
      prefix += (prefix.empty() ? "" : "\\") + name;
      keys.try_emplace(prefix);
    }
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk || status == StoreStatus::kExportFailed) key->path = path;
  return status;
}

StoreStatus OpenClassKey(const std::string& path, ClassKey* key) {
  if (!SplitPath(path)) return StoreStatus::kBadPath;
  {
    const std::lock_guard guard(g_mutex);
    const bool found = g_batch.store ? g_batch.store->keys.count(path) > 0
                                     : Load(QuillarkDataFolder()).value_or(Keys{}).count(path) > 0;
    if (!found) return StoreStatus::kNotFound;
  }
  key->path = path;
  return StoreStatus::kOk;
}

StoreStatus SetClassKeyDefault(const ClassKey& key, const std::string& text) {
  return Transact([&](Keys& keys) {
    const auto found = keys.find(key.path);
    if (found == keys.end()) return StoreStatus::kNotFound;
    found->second = text;
    return StoreStatus::kOk;
  });
}

StoreStatus DeleteClassSubkey(const ClassKey& key, const std::string& subkey) {
  if (!SplitPath(key.path) || !SplitPath(subkey)) return StoreStatus::kBadPath;
  const std::string path = key.path + "\\" + subkey;
  return Transact([&](Keys& keys) {
    if (!keys.count(key.path) || !keys.count(path)) return StoreStatus::kNotFound;
    if (HasSubkeys(keys, path)) return StoreStatus::kHasSubkeys;
    keys.erase(path);
    return StoreStatus::kOk;
  });
}

void CloseClassKey(ClassKey* key) {
  key->path.clear();
}

// The lock file goes too: a process that waits for it meanwhile finds an empty store and
// creates a new one.
bool RemoveClassStoreWhenUnused() {
  const std::lock_guard guard(g_mutex);
  if (g_batch.depth > 0) return false;
  const std::optional<LockedStore> store = LockStore();
  if (!store) return false;
  for (const auto& [path, value] : store->keys) {
    if (value) return false;
  }
  const std::string file = StorePath(store->folder);
  if (unlink(file.c_str()) != 0 && errno != ENOENT) return false;
  unlink((store->folder + "/classes.lock").c_str());
  rmdir(store->folder.c_str());
  return true;
}

std::map<std::string, std::optional<std::string>> ReadClassStore() {
  const std::lock_guard guard(g_mutex);
  return g_batch.store ? g_batch.store->keys : Load(QuillarkDataFolder()).value_or(Keys{});
}

ClassStoreBatch::ClassStoreBatch() {
  const std::lock_guard guard(g_mutex);
  ++g_batch.depth;
}

ClassStoreBatch::~ClassStoreBatch() {
  if (!m_open) return;
  try {
    static_cast<void>(End());
  } catch (...) {  // the batch has ended all the same; a destructor must not throw
  }
}

StoreStatus ClassStoreBatch::End() {
  if (!m_open) return StoreStatus::kOk;
  m_open = false;
  const std::lock_guard guard(g_mutex);
  if (--g_batch.depth > 0 || !g_batch.store) return StoreStatus::kOk;
  const LockedStore store = std::move(*g_batch.store);  // the lock goes with it, after Save
  g_batch.store.reset();
  return Save(store);
}

}  // namespace platform
