// Reading and writing the trusted server keys.
#include "config/trusted_keys.h"

#include <optional>
#include <sstream>

#include "config/config_location.h"
#include "platform/desktop/safe_file.h"

namespace {

// Far more servers than anyone keeps; a larger file is no file of ours.
constexpr std::size_t kFileLimitBytes = 1024 * 1024;
constexpr unsigned kMode = 0600;  // the keys say which servers the user uses

// True when `line` is "<server> <pin>"; `pin` gets the pin.
bool LineOf(const std::string& line, const std::string& server, std::string& pin) {
  if (line.size() <= server.size() || line.compare(0, server.size(), server) != 0 ||
      line[server.size()] != ' ') {
    return false;
  }
  pin = line.substr(server.size() + 1);
  return true;
}

}  // namespace

std::string TrustedKeysPath() {
  return ConfigFolder() + "/" + kTrustedKeysFileName;
}

std::string TrustedKey(const std::string& path, const std::string& server) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(path, kFileLimitBytes);
  std::istringstream lines(bytes.value_or(""));
  std::string pin;
  for (std::string line; std::getline(lines, line);) {
    if (LineOf(line, server, pin)) return pin;
  }
  return {};
}

bool TrustKey(const std::string& path, const std::string& server, const std::string& keyPin) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(path, kFileLimitBytes);
  std::istringstream lines(bytes.value_or(""));
  std::string kept;
  std::string pin;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && !LineOf(line, server, pin)) kept += line + "\n";
  }
  kept += server + " " + keyPin + "\n";
  if (path == TrustedKeysPath()) MakeConfigFolder();
  return platform::WriteFileAtomically(path, kept, kMode);
}
