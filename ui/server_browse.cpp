// The server's address for the file manager.
#include "ui/server_browse.h"

#include <QByteArray>

#include "platform/codepage/codepage.h"
#include "platform/desktop/desktop_open.h"

namespace {

// Sub-delimiters stay as they are (RFC 3986); everything else beyond the unreserved set is
// encoded, with ":" and "@" too in the user information.
constexpr char kSubDelimiters[] = "!$&'()*+,;=";
constexpr char kPathExtras[] = "!$&'()*+,;=:@/";

std::string Encoded(const std::string& bytes, const char* kept) {
  return QByteArray::fromStdString(bytes).toPercentEncoding(kept).toStdString();
}

// `text` without the "\" characters at its end; a double-byte character whose second byte is
// "\" stays whole.
std::string WithoutTrailingBackslashes(const std::string& text) {
  std::size_t keep = 0;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    length = platform::CharacterLength(text, i);
    if (length == 2 || text[i] != '\\') keep = i + length;
  }
  return text.substr(0, keep);
}

}  // namespace

// The address ends with the directory, whose trailing "\" are dropped.
std::string FtpBrowseAddress(const ServerEntry& server) {
  const std::string directory = WithoutTrailingBackslashes(server.DefaultDirectory);
  return "ftp://" + Encoded(server.UserName, kSubDelimiters) + ":" +
         Encoded(server.Password, kSubDelimiters) + "@" + server.FTPServerAddr + "/" +
         Encoded(directory, kPathExtras);
}

void BrowseFtpServer() {
  platform::OpenWithDefaultHandler(FtpBrowseAddress(UploaderConfig.servers[0]));
}
