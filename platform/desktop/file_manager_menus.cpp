// The exporters. Key-file entries are named kPrefix + a hash of the verb's key and carry
// kMarkKey; scripts are named by their label, so the names we wrote are kept in a record in
// our own folder, and a script is only removed when it is on the record and carries kMarkLine.
#include "platform/desktop/file_manager_menus.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "platform/codepage/codepage.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/thunar_actions.h"
#include "platform/desktop/xdg_dirs.h"

namespace platform {
namespace {

constexpr const char* kPrefix = "quillark-";
constexpr const char* kMarkKey = "X-Quillark-Verb=true";
constexpr const char* kMarkLine = "# quillark-context-verb";
constexpr const char* kPathPlaceholder = " %1";
constexpr std::size_t kEntryLimit = 1 << 20;  // our entries are a few hundred bytes
constexpr std::size_t kNameLimit = 200;       // bytes of a script name, below NAME_MAX

// A verb made ready for the file managers.
struct Entry {
  std::string id;     // "file-" or "folder-" and the key's hash
  std::string label;  // UTF-8
  std::string program;
  bool takesPath;
  bool forFolders;
};

std::string Under(const std::string& base, const char* folder) {
  return base.empty() ? "" : base + folder;
}

std::string HashOf(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int shift = 60; shift >= 0; shift -= 4) hex += kDigits[(hash >> shift) & 15];
  return hex;
}

Entry EntryOf(const MenuVerb& verb) {
  std::string program = verb.command;
  const std::string_view placeholder = kPathPlaceholder;
  const bool takesPath = program.ends_with(placeholder);
  if (takesPath) program.resize(program.size() - placeholder.size());
  return {std::string(verb.forFolders ? "folder-" : "file-") + HashOf(verb.key),
          ActiveToUtf8(verb.label), program, takesPath, verb.forFolders};
}

std::string ExecLine(const Entry& entry, const char* code) {
  return EscapeDesktopValue(QuoteExecArgument(entry.program) + (entry.takesPath ? code : ""));
}

// Every entry passes all the selected items to one start of the program (%F: each item an
// argument of its own) and is offered for any number of them.
std::string DolphinEntry(const Entry& e) {
  return std::string("[Desktop Entry]\nType=Service\nMimeType=") +
         (e.forFolders ? "inode/directory;" : "all/allfiles;") + "\nActions=quillark;\n" +
         kMarkKey + "\n\n[Desktop Action quillark]\nName=" + EscapeDesktopValue(e.label) +
         "\nExec=" + ExecLine(e, " %F") + "\n";
}

std::string NemoEntry(const Entry& e) {
  return "[Nemo Action]\nName=" + EscapeDesktopValue(e.label) + "\nExec=" + ExecLine(e, " %F") +
         "\nSelection=notnone\nExtensions=" + (e.forFolders ? "dir;" : "nodirs;") + "\n" +
         kMarkKey + "\n";
}

std::string SharedActionEntry(const Entry& e) {
  return "[Desktop Entry]\nType=Action\nName=" + EscapeDesktopValue(e.label) + "\nProfiles=p;\n" +
         kMarkKey + "\n\n[X-Action-Profile p]\nMimeTypes=" +
         (e.forFolders ? "inode/directory;" : "all/allfiles;") +
         "\nSelectionCount=>0\nExec=" + ExecLine(e, " %F") + "\n";
}

// The script file managers run with the selected names, relative to the viewed folder. Each
// name is made absolute in place (the loop rotates the arguments: each goes to the end, its
// first copy is shifted off), so that the program starts once with all of them; with none
// selected it does not start.
std::string ScriptOf(const Entry& e) {
  std::string script = std::string("#!/bin/sh\n") + kMarkLine +
                       "\n# Written by Quillark for its menu entry; removed with it.\n"
                       "program=" +
                       ShellQuote(e.program) + "\n";
  if (!e.takesPath) return script + "exec \"$program\"\n";
  return script +
         "[ \"$#\" -gt 0 ] || exit 0\n"
         "for item do\n"
         "  case $item in\n"
         "    /*) ;;\n"
         "    *) item=\"$PWD/$item\" ;;\n"
         "  esac\n"
         "  set -- \"$@\" \"$item\"\n"
         "  shift\n"
         "done\n"
         "exec \"$program\" \"$@\"\n";
}

struct KeyFileKind {
  std::string (*folder)();
  const char* extension;
  unsigned mode;
  std::string (*content)(const Entry&);
};

// Dolphin asks before running a service menu that is not executable.
const KeyFileKind kKeyFileKinds[] = {
    {DolphinMenusFolder, ".desktop", 0755, DolphinEntry},
    {NemoActionsFolder, ".nemo_action", 0644, NemoEntry},
    {SharedActionsFolder, ".desktop", 0644, SharedActionEntry},
};

bool CarriesMark(const std::string& path, const std::string& mark) {
  const auto bytes = ReadWholeFile(path, kEntryLimit);
  return bytes && bytes->find("\n" + mark + "\n") != std::string::npos;
}

// Removes our files in `folder` that `wanted` does not name.
bool RemoveStale(const std::string& folder, const KeyFileKind& kind,
                 const std::set<std::string>& wanted) {
  std::error_code error;
  bool removed = true;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (!name.starts_with(kPrefix) || !name.ends_with(kind.extension) || wanted.count(name)) {
      continue;
    }
    if (CarriesMark(item.path().string(), kMarkKey)) {
      removed = unlink(item.path().c_str()) == 0 && removed;
    }
  }
  return removed;
}

bool ExportKeyFiles(const KeyFileKind& kind, const std::vector<Entry>& entries) {
  const std::string folder = kind.folder();
  if (folder.empty()) return false;
  std::error_code error;
  if (entries.empty() && !std::filesystem::is_directory(folder, error)) return true;
  if (!MakeFolders(folder)) return false;
  bool ok = true;
  std::set<std::string> wanted;
  for (const Entry& entry : entries) {
    const std::string name = kPrefix + entry.id + kind.extension;
    const std::string path = folder + "/" + name;
    wanted.insert(name);
    if (std::filesystem::exists(path, error) && !CarriesMark(path, kMarkKey)) continue;
    ok = WriteFileAtomically(path, kind.content(entry), kind.mode) && ok;
  }
  return RemoveStale(folder, kind, wanted) && ok;
}

// A label as a file name: "/" becomes "∕" (U+2215) and control characters "_", "." and ".."
// get a leading "_", and long labels are cut at a character boundary.
std::string ScriptNameOf(const std::string& label) {
  std::string name;
  for (unsigned char c : label) {
    if (c == '/') {
      name += "\xE2\x88\x95";
    } else if (c < 0x20 || c == 0x7F) {
      name += '_';
    } else {
      name += static_cast<char>(c);
    }
  }
  if (name.size() > kNameLimit) {
    std::size_t cut = kNameLimit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

struct ScriptKind {
  const char* tag;  // the kind's name in the record
  std::string (*folder)();
};

const ScriptKind kScriptKinds[] = {
    {"nautilus", NautilusScriptsFolder},
    {"caja", CajaScriptsFolder},
};

// The record of scripts we wrote: lines of tag, tab, file name.
std::string RecordPath() {
  return Under(QuillarkDataFolder(), "/menu-scripts");
}

std::set<std::string> ReadRecord() {
  std::set<std::string> lines;
  const auto bytes = ReadWholeFile(RecordPath(), kEntryLimit);
  if (!bytes) return lines;
  std::size_t from = 0, end;
  while ((end = bytes->find('\n', from)) != std::string::npos) {
    lines.insert(bytes->substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// An empty record is no file at all.
bool WriteRecord(const std::set<std::string>& lines) {
  if (lines.empty()) return unlink(RecordPath().c_str()) == 0 || errno == ENOENT;
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return MakeFolders(QuillarkDataFolder()) && WriteFileAtomically(RecordPath(), bytes, 0600);
}

// Script names and contents per record line; files and folders share one script per label.
std::map<std::string, std::string> WantedScripts(const std::vector<Entry>& entries) {
  std::map<std::string, std::string> wanted;
  for (const ScriptKind& kind : kScriptKinds) {
    for (const Entry& entry : entries) {
      wanted.emplace(std::string(kind.tag) + "\t" + ScriptNameOf(entry.label), ScriptOf(entry));
    }
  }
  return wanted;
}

std::string ScriptPath(const std::string& line) {
  const std::size_t tab = line.find('\t');
  for (const ScriptKind& kind : kScriptKinds) {
    if (line.compare(0, tab, kind.tag) == 0) {
      const std::string folder = kind.folder();
      return folder.empty() ? "" : folder + "/" + line.substr(tab + 1);
    }
  }
  return "";
}

// The record names a script before it is written and forgets it after it is removed, so a
// crash in between never leaves a script of ours that we would not remove later.
bool ExportScripts(const std::vector<Entry>& entries) {
  const std::set<std::string> recorded = ReadRecord();
  std::map<std::string, std::string> wanted = WantedScripts(entries);
  std::error_code error;
  std::set<std::string> record = recorded;
  for (auto it = wanted.begin(); it != wanted.end();) {
    const std::string path = ScriptPath(it->first);
    const bool foreign = std::filesystem::exists(path, error) &&
                         (!recorded.count(it->first) || !CarriesMark(path, kMarkLine));
    if (path.empty() || foreign) {
      it = wanted.erase(it);  // never overwrite the user's own script
    } else {
      record.insert((it++)->first);
    }
  }
  if (record != recorded && !WriteRecord(record)) return false;
  bool ok = true;
  for (const auto& [line, script] : wanted) {
    const std::string path = ScriptPath(line);
    ok = MakeFolders(std::filesystem::path(path).parent_path().string()) &&
         WriteFileAtomically(path, script, 0755) && ok;
  }
  for (const std::string& line : recorded) {
    if (wanted.count(line)) continue;
    const std::string path = ScriptPath(line);
    if (CarriesMark(path, kMarkLine) && unlink(path.c_str()) != 0) {
      ok = false;
    } else {
      record.erase(line);
    }
  }
  return WriteRecord(record) && ok;
}

}  // namespace

std::string DolphinMenusFolder() {
  return Under(XdgDataHome(), "/kio/servicemenus");
}
std::string NautilusScriptsFolder() {
  return Under(XdgDataHome(), "/nautilus/scripts");
}
std::string CajaScriptsFolder() {
  return Under(XdgConfigHome(), "/caja/scripts");
}
std::string NemoActionsFolder() {
  return Under(XdgDataHome(), "/nemo/actions");
}
std::string SharedActionsFolder() {
  return Under(XdgDataHome(), "/file-manager/actions");
}

bool ExportFileManagerMenus(const std::vector<MenuVerb>& verbs) {
  std::vector<Entry> entries;
  std::vector<ThunarAction> actions;
  for (const MenuVerb& verb : verbs) {
    Entry entry = EntryOf(verb);
    if (entry.program.empty()) continue;
    actions.push_back({entry.id, entry.label, entry.program, entry.takesPath, entry.forFolders});
    entries.push_back(std::move(entry));
  }
  bool ok = ExportScripts(entries);
  for (const KeyFileKind& kind : kKeyFileKinds) ok = ExportKeyFiles(kind, entries) && ok;
  return MergeThunarActions(actions) && ok;
}

}  // namespace platform
