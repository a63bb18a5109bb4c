// The server's address for the file manager: the parts in order, reserved characters of the
// user name, password and directory encoded, and the address handed to the real xdg-open.
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "tests/support/active_code_page.h"
#include "tests/support/desktop_handler.h"
#include "ui/server_browse.h"

namespace {

ServerEntry Server(std::string user, std::string password, std::string directory) {
  ServerEntry server;
  server.FTPServerAddr = "ftp.test";
  server.UserName = std::move(user);
  server.Password = std::move(password);
  server.DefaultDirectory = std::move(directory);
  return server;
}

TEST(FtpBrowseAddress, PartsInOrderWithReservedCharactersEncoded) {
  const struct {
    const char* user;
    const char* password;
    const char* directory;
    const char* address;
  } kCases[] = {
      {"anna", "secret", "pub/in", "ftp://anna:secret@ftp.test/pub/in"},
      {"anna", "secret", "", "ftp://anna:secret@ftp.test/"},
      {"", "", "", "ftp://:@ftp.test/"},
      {"a@b", "p@ss:w/rd#?%", "pub", "ftp://a%40b:p%40ss%3Aw%2Frd%23%3F%25@ftp.test/pub"},
      {"anna", "it's+ok", "my files/#1?", "ftp://anna:it's+ok@ftp.test/my%20files/%231%3F"},
      {"anna", "x", "pub\\\\", "ftp://anna:x@ftp.test/pub"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FtpBrowseAddress(Server(c.user, c.password, c.directory)), c.address) << c.address;
  }
}

TEST(FtpBrowseAddress, DirectoryBytesAreKeptAsHeld) {
  EXPECT_EQ(FtpBrowseAddress(Server("u", "p", "上传")), "ftp://u:p@ftp.test/%E4%B8%8A%E4%BC%A0");
  // Under GBK, a character whose second byte is "\" is not a trailing backslash.
  const ActiveCodePage gbk(936);
  const std::string gbkName = "\xD5\x5C";  // one double-byte character ending in 0x5C
  EXPECT_EQ(FtpBrowseAddress(Server("u", "p", gbkName + "\\")), "ftp://u:p@ftp.test/%D5%5C");
}

TEST(BrowseFtpServer, HandsTheAddressToTheDesktop) {
  const DesktopHandler handler;
  UploaderConfig.servers[0] = Server("anna", "s:cret", "pub");
  BrowseFtpServer();
  // No window: the handler is awaited by polling the file it writes.
  for (int i = 0; i < 500 && handler.Opened().empty(); ++i) usleep(10000);
  EXPECT_EQ(handler.Opened(), std::vector<std::string>{"ftp://anna:s%3Acret@ftp.test/pub"});
}

}  // namespace
