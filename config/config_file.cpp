// Reading and writing the configuration file through the XML document class. The lookups
// follow the order in which the file is written: every search goes on after the element
// found last, and a value not found repeats the text of that element.
#include "config/config_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "config/config_location.h"
#include "config/uploader_config.h"
#include "platform/codepage/codepage.h"
#include "platform/desktop/safe_file.h"
#include "xml/xml_doc.h"

namespace {

constexpr const char* kRootName = "XML Quillark Software Configuration";

// The server fields in file order, which differs from the order of ServerEntry.
constexpr std::string ServerEntry::*kServerFields[] = {
    &ServerEntry::FTPServerName, &ServerEntry::FTPServerAddr, &ServerEntry::DefaultDirectory,
    &ServerEntry::UserName,      &ServerEntry::Password,      &ServerEntry::HTTPAddr,
};
constexpr const char* kServerNames[] = {"FTPServerName", "FTPServerAddr", "DefaultDirectory",
                                        "UserName",      "Password",      "HTTPAddr"};

constexpr int UploaderConfigRecord::*kGlobalFields[] = {
    &UploaderConfigRecord::FileFinishDelayTime, &UploaderConfigRecord::FolderFinishDelayTime,
    &UploaderConfigRecord::ServerNum};
constexpr const char* kGlobalNames[] = {"FileFinishDelayTime", "FolderFinishDelayTime",
                                        "ServerNum"};

// Set when this run must leave the file as it is; every save then fails with this reason.
std::optional<std::string> g_refusal;

std::string Suffix(int index) {
  return "[" + std::to_string(index) + "]";
}

// Leading blanks and a sign accepted, stops at the first non-digit, 0 without digits;
// values beyond an int are held at its limits.
int DecimalValue(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void ReadGlobalBlocks(CXmlDoc& doc) {
  doc.ResetPosition();
  while (doc.FindChildElement("GlobalConfig")) {
    doc.EnterElement();
    for (std::size_t i = 0; i < std::size(kGlobalNames); ++i) {
      doc.FindChildElement(kGlobalNames[i]);
      UploaderConfig.*kGlobalFields[i] = DecimalValue(doc.GetChildText());
    }
    doc.LeaveElement();
  }
  // The table has kServerSlots entries, whatever count the file claims.
  UploaderConfig.ServerNum = std::clamp(UploaderConfig.ServerNum, 0, kServerSlots);
}

void ReadServerBlocks(CXmlDoc& doc) {
  doc.LeaveElement();
  doc.ResetPosition();
  while (doc.FindChildElement("ServerInformationConfig")) {
    doc.EnterElement();
    for (int entry = 0; entry < UploaderConfig.ServerNum; ++entry) {
      for (std::size_t i = 0; i < std::size(kServerNames); ++i) {
        doc.FindChildElement((kServerNames[i] + Suffix(entry)).c_str());
        UploaderConfig.servers[entry].*kServerFields[i] = doc.GetChildText();
      }
    }
    doc.LeaveElement();
  }
}

// A value as the file can hold it: in a double-byte active code page, a lead byte that
// starts no character (at the end, or before a byte that cannot follow it, such as "<" or
// "&") becomes "?". Escaping and parsing take a lead byte and whatever follows as one
// character, so such a byte would swallow the end tag or a "<" that escaping left as it was;
// the file's conversion would make it "?" anyway. Text of whole characters stays as it is.
std::string WholeCharacters(const std::string& value) {
  if (!platform::HasLeadBytes(platform::GetACP())) return value;
  std::string kept = value;
  for (std::size_t at = 0; at < kept.size(); ++at) {
    if (!platform::IsLeadByte(static_cast<unsigned char>(kept[at]))) continue;
    // One character when the conversion takes both bytes as one, as it does on saving.
    char16_t units[2];
    if (at + 1 < kept.size() && platform::MultiByteToWideChar(platform::kActiveCodePage,
                                                              kept.data() + at, 2, units, 2) == 1) {
      ++at;
    } else {
      kept[at] = '?';
    }
  }
  return kept;
}

// The system's words for the file error a save reported: the "n" of its <file_error>.
std::string SaveFailure(const std::string& result) {
  const std::size_t finding = result.find("<file_error ");
  const std::size_t number = result.find(" n=\"", finding);
  const int error = finding == std::string::npos || number == std::string::npos
                        ? EIO
                        : std::atoi(result.c_str() + number + 4);
  return std::strerror(error != 0 ? error : EIO);
}

}  // namespace

std::string ConfigFilePath() {
  return ConfigFolder() + "/" + kConfigFileName;
}

// A program in a folder it cannot write starts from the file beside it, when one is there and
// no file of its own exists yet.
bool LoadConfiguration() {
  const std::string path = ConfigFilePath();
  const std::string beside = ProgramFolder() + "/" + kConfigFileName;
  if (path != beside && access(path.c_str(), F_OK) != 0 && errno == ENOENT &&
      access(beside.c_str(), R_OK) == 0) {
    return LoadConfigurationFrom(beside);
  }
  return LoadConfigurationFrom(path);
}

bool SaveConfiguration(std::string* reason) {
  if (g_refusal) {
    if (reason != nullptr) *reason = *g_refusal;
    return false;
  }
  if (!MakeConfigFolder()) {
    if (reason != nullptr) *reason = std::strerror(errno);
    return false;
  }
  return SaveConfigurationTo(ConfigFilePath(), reason);
}

void RefuseConfigSaves(const std::string& reason) {
  g_refusal = reason;
}

void AllowConfigSaves() {
  g_refusal.reset();
}

bool LoadConfigurationFrom(const std::string& path) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  if (!doc.LoadFile(path.c_str())) return false;
  ReadGlobalBlocks(doc);
  ReadServerBlocks(doc);
  return true;
}

bool SaveConfigurationTo(const std::string& path, std::string* reason) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  doc.AddElement(kRootName);
  doc.AddChildElement("ServerInformationConfig");
  doc.EnterElement();
  const int servers = std::clamp(UploaderConfig.ServerNum, 0, kServerSlots);
  for (int entry = 0; entry < servers; ++entry) {
    for (std::size_t i = 0; i < std::size(kServerNames); ++i) {
      doc.AddChildElement((kServerNames[i] + Suffix(entry)).c_str(),
                          WholeCharacters(UploaderConfig.servers[entry].*kServerFields[i]).c_str());
    }
  }
  doc.LeaveElement();
  doc.AddChildElement("GlobalConfig");
  doc.EnterElement();
  for (std::size_t i = 0; i < std::size(kGlobalNames); ++i) {
    doc.AddChildElement(kGlobalNames[i], UploaderConfig.*kGlobalFields[i]);
  }
  // It holds a password: the file is its owner's alone from before it holds any text. A
  // save that fails changes no mode, neither of the old file nor of anything else.
  if (doc.SaveFile(path.c_str(), 0600)) return true;
  if (reason != nullptr) *reason = SaveFailure(doc.GetResult());
  return false;
}
