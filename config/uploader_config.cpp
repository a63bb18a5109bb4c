// The configuration record, its usable test and its first-run defaults.
#include "config/uploader_config.h"

#include "platform/codepage/codepage.h"

UploaderConfigRecord UploaderConfig;
int g_bFirstRun = 0;

// Only entry 0 is checked, and only for an address, a name and a user; an empty password or
// directory still counts as usable, and `loaded` false gives false whatever the entry holds.
bool IsConfigUsable(bool loaded) {
  const ServerEntry& server = UploaderConfig.servers[0];
  return loaded && !server.FTPServerAddr.empty() && !server.FTPServerName.empty() &&
         !server.UserName.empty();
}

void StoreFirstRunDefaults() {
  g_bFirstRun = 1;
  ServerEntry& server = UploaderConfig.servers[0];
  // The literal is UTF-8, but the record holds the active code page, so it is converted;
  // characters that code page lacks become "?".
  server.FTPServerName = platform::Utf8ToActive("我的FTP服务器");
  server.FTPServerAddr = kDefaultHostName;
  server.UserName = "Username";
  server.Password = "Kdnbjlxa";
  server.DefaultDirectory = "MyImg";
  server.HTTPAddr = kDefaultHostName;
  UploaderConfig.FileFinishDelayTime = 2;
  UploaderConfig.FolderFinishDelayTime = 10;
  // With a count of 1, a save writes the servers of entry 0 only.
  UploaderConfig.ServerNum = 1;
}
