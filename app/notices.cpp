// The notices' texts; the system's reasons come from strerror, in the user's language.
#include "app/notices.h"

#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_template.h"
#include "res/texts.h"

using platform::FormatText;

std::string SaveFailedStatus(const std::string& reason) {
  return FormatText(kSaveFailedStatus, {reason});
}

std::string SaveFailedMessage(const std::string& path, const std::string& reason) {
  return FormatText(kSaveFailedMessage, {path, reason});
}

// Only the three states that leave the file untouched build a notice; RunFirstStart saves the
// defaults when this returns "".
std::string FormerConfigMessage(const FormerConfigCheck& check, const std::string& path) {
  switch (check.state) {
    case FormerConfig::kUnreadable:
      return FormatText(kConfigUnreadable, {path, std::strerror(check.error)});
    case FormerConfig::kNotKept:
      return FormatText(kConfigNotKept, {path, std::strerror(check.error)});
    // No system error here: the notice names the link, and also its target when it is known, e.g.
    // a path followed by " → " and the target.
    case FormerConfig::kLinkOutside:
      return FormatText(kConfigLinkOutside, {check.target.empty() ? path
                                                                 : path + platform::Utf8ToActive(" → ") + check.target});
    // In these states the defaults may be saved over the file, so the switch falls through to the
    // empty result.
    case FormerConfig::kAbsent:
    case FormerConfig::kSame:
    case FormerConfig::kKept:
      break;
  }
  return "";
}

// Called during uninstall with the executable's path and the error number that kept it from being
// removed.
std::string ProgramNotRemovedMessage(const std::string& path, int error) {
  return FormatText(kProgramNotRemoved, {path, std::strerror(error)});
}

std::string HomeFolderRefusedText(const std::string& path) {
  return FormatText(kHomeFolderRefused, {path});
}
