// Reading and writing the configuration file through the XML document class. The lookups
// follow the order in which the file is written: every search goes on after the element
// found last, and a value not found repeats the text of that element.
#include "config/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "config/uploader_config.h"
#include "platform/module_path.h"
#include "xml/xml_doc.h"

namespace {

constexpr const char* kFileName = "VuzeveduRuz.xml";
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

// The file holds a password: it is created for its owner alone, and an existing one is
// narrowed to that before it is rewritten.
bool SaveOwnerOnly(CXmlDoc& doc, const std::string& path) {
  chmod(path.c_str(), 0600);
  const mode_t previous = umask(077);
  const bool saved = doc.SaveFile(path.c_str());
  umask(previous);
  return saved;
}

}  // namespace

std::string ConfigFilePath() {
  const std::string executable = platform::GetModuleFileName();
  return executable.substr(0, executable.rfind('/') + 1) + kFileName;
}

bool LoadConfiguration() {
  return LoadConfigurationFrom(ConfigFilePath());
}

void SaveConfiguration() {
  SaveConfigurationTo(ConfigFilePath());
}

bool LoadConfigurationFrom(const std::string& path) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  if (!doc.LoadFile(path.c_str())) return false;
  ReadGlobalBlocks(doc);
  ReadServerBlocks(doc);
  return true;
}

bool SaveConfigurationTo(const std::string& path) {
  CXmlDoc doc;
  doc.SetText(nullptr);
  doc.AddElement(kRootName);
  doc.AddChildElement("ServerInformationConfig");
  doc.EnterElement();
  const int servers = std::clamp(UploaderConfig.ServerNum, 0, kServerSlots);
  for (int entry = 0; entry < servers; ++entry) {
    for (std::size_t i = 0; i < std::size(kServerNames); ++i) {
      doc.AddChildElement((kServerNames[i] + Suffix(entry)).c_str(),
                          (UploaderConfig.servers[entry].*kServerFields[i]).c_str());
    }
  }
  doc.LeaveElement();
  doc.AddChildElement("GlobalConfig");
  doc.EnterElement();
  for (std::size_t i = 0; i < std::size(kGlobalNames); ++i) {
    doc.AddChildElement(kGlobalNames[i], UploaderConfig.*kGlobalFields[i]);
  }
  return SaveOwnerOnly(doc, path);
}
