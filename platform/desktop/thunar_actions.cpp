// The uca.xml merge. Thunar reads the file with a strict XML parser and drops the whole file
// on the first error, so everything we insert is valid UTF-8 with its markup escaped. A file
// we create starts as the system's, and what it started from is kept in our own folder.
#include "platform/desktop/thunar_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/codepage/utf8_codec.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/safe_file.h"
#include "platform/desktop/xdg_dirs.h"

namespace platform {
namespace {

constexpr std::size_t kFileLimit = 16 << 20;  // far beyond any hand-made list of actions
constexpr const char* kEmptyFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
constexpr const char* kFileTypes =
    "<audio-files/><image-files/><other-files/><text-files/><video-files/>";

// Characters XML 1.0 allows, in valid UTF-8.
bool IsXmlText(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  while (p < end) {
    const auto start = p;
    const char32_t c = detail::DecodeUtf8Strict(p, end);
    unsigned char encoded[4];
    const int length = detail::EncodeUtf8Strict(c, encoded);
    if (std::string_view(reinterpret_cast<const char*>(start), p - start) !=
        std::string_view(reinterpret_cast<const char*>(encoded), length)) {
      return false;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
  }
  return true;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Thunar runs the command with /bin/sh -c after putting the shell-quoted paths of all the
// selected items in for %F; an empty range offers the action for any number of them.
std::string ActionElement(const ThunarAction& action) {
  std::string command = DoublePercents(ShellQuote(action.program));
  if (action.takesPath) command += " %F";
  return "\t<action>\n\t\t<icon></icon>\n\t\t<name>" + XmlEscape(action.name) +
         "</name>\n\t\t<submenu></submenu>\n\t\t<unique-id>" + kThunarIdPrefix +
         XmlEscape(action.id) + "</unique-id>\n\t\t<command>" + XmlEscape(command) +
         "</command>\n\t\t<description></description>\n\t\t<range></range>\n"
         "\t\t<patterns>*</patterns>\n\t\t" +
         (action.forFolders ? "<directories/>" : kFileTypes) + "\n\t</action>\n";
}

// Removes each <action> element that carries our id prefix, with the blanks before it on its
// line and the line break after it.
std::string WithoutOurActions(std::string text) {
  const std::string open = "<action>", close = "</action>";
  const std::string mark = std::string("<unique-id>") + kThunarIdPrefix;
  std::size_t from = 0;
  while ((from = text.find(open, from)) != std::string::npos) {
    std::size_t end = text.find(close, from);
    if (end == std::string::npos) break;
    end += close.size();
    if (text.substr(from, end - from).find(mark) == std::string::npos) {
      from = end;
      continue;
    }
    std::size_t begin = from;
    while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
    if (end < text.size() && text[end] == '\n') ++end;
    text.erase(begin, end - begin);
    from = begin;
  }
  return text;
}

// The file itself when uca.xml is a link, so that the link stays.
std::string WriteTarget(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

// What we created uca.xml from, kept in our own folder while the file we created holds our
// actions: removal takes the file only when it is back to these bytes.
std::string OriginPath() {
  const std::string folder = QuillarkDataFolder();
  return folder.empty() ? "" : folder + "/thunar-uca-origin";
}

bool RememberOrigin(const std::string& bytes) {
  return !OriginPath().empty() && MakeFolders(QuillarkDataFolder()) &&
         WriteFileAtomically(OriginPath(), bytes, 0600);
}

bool ForgetOrigin() {
  const std::string path = OriginPath();
  return path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Thunar reads only the first uca.xml it finds, the user's before the system's: a new file of
// the user's must start as the first system file, or the system's actions vanish from the
// menus. One that cannot be read or understood shows nothing, as an empty list does.
std::string SystemFile() {
  for (const std::string& folder : XdgConfigDirs()) {
    const std::string path = folder + "/Thunar/uca.xml";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    const auto bytes = ReadWholeFile(path, kFileLimit);
    return bytes && bytes->find("</actions>") != std::string::npos ? *bytes : kEmptyFile;
  }
  return kEmptyFile;
}

// Writes `text` over `target`, keeping its mode (0644 for a new file).
bool WriteKeepingMode(const std::string& target, const std::string& text) {
  struct stat status {};
  const unsigned mode = stat(target.c_str(), &status) == 0 ? status.st_mode & 07777 : 0644;
  return MakeFolders(std::filesystem::path(target).parent_path().string()) &&
         WriteFileAtomically(target, text, mode);
}

// Our last action goes. A file we created goes with it when it holds exactly what we created it
// from; one that holds more, or that was there before us, stays, and is the user's from now on.
bool TakeOursOut(const std::string& target, const std::string& text) {
  const std::optional<std::string> origin = ReadWholeFile(OriginPath(), kFileLimit);
  if (origin && *origin == text) return unlink(target.c_str()) == 0 && ForgetOrigin();
  return WriteKeepingMode(target, text) && ForgetOrigin();
}

// `existing` with our actions replaced by `ours`, written to `target`.
bool Merge(const std::string& target, const std::string& existing, const std::string& ours) {
  std::string text = WithoutOurActions(existing);
  const std::size_t end = text.rfind("</actions>");
  if (end == std::string::npos) return false;
  if (ours.empty()) return TakeOursOut(target, text);
  text.insert(end, ours);
  return WriteKeepingMode(target, text);
}

}  // namespace

std::string ThunarActionsPath() {
  const std::string config = XdgConfigHome();
  return config.empty() ? "" : config + "/Thunar/uca.xml";
}

bool MergeThunarActions(const std::vector<ThunarAction>& actions) {
  const std::string path = ThunarActionsPath();
  if (path.empty()) return false;
  bool allPut = true;
  std::string ours;
  for (const ThunarAction& action : actions) {
    const bool fits = IsXmlText(action.name) && IsXmlText(action.program);
    if (fits) ours += ActionElement(action);
    allPut = allPut && fits;
  }
  const std::string target = WriteTarget(path);
  const std::optional<std::string> existing = ReadWholeFile(target, kFileLimit);
  if (existing) return Merge(target, *existing, ours) && allPut;
  std::error_code error;
  if (std::filesystem::exists(target, error)) return false;
  // No file, so none of our actions: a record of a file we created is stale.
  if (ours.empty()) return ForgetOrigin() && allPut;
  const std::string origin = SystemFile();
  return RememberOrigin(origin) && Merge(target, origin, ours) && allPut;
}

}  // namespace platform
