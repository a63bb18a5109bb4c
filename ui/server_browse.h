// "浏览本FTP服务器": the configured FTP server opened in the user's file manager.
#pragma once

#include <string>

#include "config/uploader_config.h"

// ftp://USER:PASSWORD@ADDRESS/DIRECTORY for `server`, without trailing "\". The user name,
// the password and the directory are percent-encoded where a raw byte would change the
// address's meaning ("@", ":", "/", "#", "?", "%", blanks, control and non-ASCII bytes), so
// the handler receives exactly the held bytes.
std::string FtpBrowseAddress(const ServerEntry& server);

// Opens FtpBrowseAddress of entry 0 with the desktop's handler of ftp:// addresses (the file
// manager); a failure is silent.
void BrowseFtpServer();
