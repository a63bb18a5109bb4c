// The notices' texts; the system's reasons come from strerror, in the user's language.
#include "app/notices.h"

#include <cstring>

#include "platform/codepage.h"
#include "res/texts.h"

std::string FillText(const char* utf8Format, const std::vector<std::string>& values) {
  std::string text = platform::Utf8ToActive(utf8Format);
  std::size_t at = 0;
  for (const std::string& value : values) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    at += value.size();
  }
  return text;
}

std::string SaveFailedStatus(const std::string& reason) {
  return FillText(kSaveFailedStatus, {reason});
}

std::string SaveFailedMessage(const std::string& path, const std::string& reason) {
  return FillText(kSaveFailedMessage, {path, reason});
}

std::string FormerConfigMessage(const FormerConfigCheck& check, const std::string& path) {
  switch (check.state) {
    case FormerConfig::kUnreadable:
      return FillText(kConfigUnreadable, {path, std::strerror(check.error)});
    case FormerConfig::kNotKept:
      return FillText(kConfigNotKept, {path, std::strerror(check.error)});
    case FormerConfig::kLinkOutside:
      return FillText(kConfigLinkOutside, {check.target.empty() ? path
                                                                 : path + platform::Utf8ToActive(" → ") + check.target});
    case FormerConfig::kAbsent:
    case FormerConfig::kKept:
      break;
  }
  return "";
}

std::string ProgramNotRemovedMessage(const std::string& path, int error) {
  return FillText(kProgramNotRemoved, {path, std::strerror(error)});
}

std::string HomeFolderRefusedText(const std::string& path) {
  return FillText(kHomeFolderRefused, {path});
}
