// The configuration record: every setting of the program in one process-wide record, the
// rule that decides whether it can be used, and the first-run defaults that replace it.
// Strings are held in the active code page.
#pragma once

#include <array>
#include <string>

struct ServerEntry {
  std::string FTPServerName;  // display name; the menu label is "上传到" followed by it
  std::string FTPServerAddr;  // FTP host
  std::string UserName;
  std::string Password;          // held and stored in clear text
  std::string DefaultDirectory;  // remote base directory, "/" separated; "" the login one
  std::string HTTPAddr;          // host of the web links of uploaded files
  bool operator==(const ServerEntry&) const = default;
};

inline constexpr int kServerSlots = 255;

struct UploaderConfigRecord {
  int FileFinishDelayTime = 0;    // seconds before closing after a file upload; 0: at once
  int FolderFinishDelayTime = 0;  // the same after a folder upload
  int ServerNum = 0;              // server entries held in the file, 0 to kServerSlots
  std::array<ServerEntry, kServerSlots> servers;  // only entry 0 is used
  bool operator==(const UploaderConfigRecord&) const = default;
};

// The record, and whether this start stored the first-run defaults (closing then saves).
extern UploaderConfigRecord UploaderConfig;
extern int g_bFirstRun;

// The built-in host name of the first-run defaults: a reserved example name, honest about
// being a placeholder.
inline constexpr const char* kDefaultHostName = "ftp.example.com";

// True when the configuration was loaded and entry 0 has an FTP address, a server name and a
// user name.
bool IsConfigUsable(bool loaded);

// Sets g_bFirstRun and overwrites entry 0, both delays and the server count with the
// defaults; other entries stay as they are.
void StoreFirstRunDefaults();
