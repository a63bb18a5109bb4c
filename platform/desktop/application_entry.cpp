// The application entry and its icons.
#include "platform/desktop/application_entry.h"

#include <unistd.h>

#include <filesystem>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/xdg_dirs.h"

namespace platform {
namespace {

constexpr const char* kMarkKey = "X-Quillark-Application=true";
constexpr std::size_t kEntryLimit = 1 << 20;
constexpr std::size_t kIconLimit = 1 << 20;

bool IsOurs(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path, kEntryLimit);
  // The mark counts only as a whole line. A file that ReadWholeFile gives nothing for is treated
  // as not ours.
  return text && text->find(std::string("\n") + kMarkKey + "\n") != std::string::npos;
}

bool HoldsBytes(const std::string& path, const std::string& bytes) {
  const std::optional<std::string> held = ReadWholeFile(path, kIconLimit);
  return held && *held == bytes;
}

bool WriteInto(const std::string& path, const std::string& bytes) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Creates the folders above the file first, then writes the file whole with mode 0644.
  return MakeFolders(folder) && WriteFileAtomically(path, bytes, 0644);
}

}  // namespace

std::string ApplicationEntryPath() {
  const std::string data = XdgDataHome();
  // No data folder gives an empty path, which the callers take as nowhere to write or remove.
  return data.empty() ? "" : data + "/applications/quillark.desktop";
}

std::string ApplicationIconPath(int pixels) {
  const std::string data = XdgDataHome();
  const std::string size = std::to_string(pixels);
  // 48 pixels give <data>/icons/hicolor/48x48/apps/quillark.png.
  return data.empty() ? "" : data + "/icons/hicolor/" + size + "x" + size + "/apps/quillark.png";
}

std::string ApplicationEntryText(const ApplicationEntry& entry) {
  // The program is quoted for Exec first and the result escaped as a value, the reverse of the
  // order in which a reader undoes them.
  return "[Desktop Entry]\nType=Application\nName=" + EscapeDesktopValue(entry.name) +
         "\nComment=" + EscapeDesktopValue(entry.comment) +
         "\nExec=" + EscapeDesktopValue(QuoteExecArgument(entry.program)) +
         "\nIcon=quillark\nCategories=Network;FileTransfer;\n" + kMarkKey + "\n";
}

// A user's file at the entry's place keeps everything as it is. An icon is written where
// there is none, or where our entry was already (the icon of an earlier version of ours).
bool KeepApplicationEntry(const ApplicationEntry& entry) {
  const std::string path = ApplicationEntryPath();
  if (path.empty()) return false;
  const bool ours = IsOurs(path);
  // symlink_status makes a dangling link count as present, so nothing is written through a link.
  if (!ours && std::filesystem::exists(std::filesystem::symlink_status(path))) return false;
  bool kept = true;
  for (const ApplicationIcon& icon : entry.icons) {
    const std::string iconPath = ApplicationIconPath(icon.pixels);
    if (ours || !std::filesystem::exists(std::filesystem::symlink_status(iconPath))) {
      // The write comes before && so that every icon is still tried after one fails.
      kept = WriteInto(iconPath, icon.png) && kept;
    }
  }
  // The entry is written even when an icon failed; the result reports both.
  return WriteInto(path, ApplicationEntryText(entry)) && kept;
}

void RemoveApplicationEntry(const std::vector<ApplicationIcon>& icons) {
  const std::string path = ApplicationEntryPath();
  if (!path.empty() && IsOurs(path)) ::unlink(path.c_str());
  for (const ApplicationIcon& icon : icons) {
    const std::string iconPath = ApplicationIconPath(icon.pixels);
    // An icon is removed only when its bytes equal ours, so a replaced one stays.
    if (!iconPath.empty() && HoldsBytes(iconPath, icon.png)) ::unlink(iconPath.c_str());
  }
}

}  // namespace platform
