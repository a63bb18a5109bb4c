// The file's web link. The host is the user's own web address, which may carry escapes, a
// query or a port of its own on purpose, so only its unreadable bytes are encoded; the
// directory and the name are names, and nothing in them may act as the link's syntax.
#include "upload/file_link.h"

#include <string_view>

#include "platform/codepage/codepage.h"

namespace {

// What would start an escape, a fragment or a query. None of them is ever the trail byte of
// a double-byte character, so a single-byte character is all they can be.
constexpr std::string_view kLinkSyntax = "%#?";

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::string EncodePiece(std::string_view piece, std::string_view alsoEncoded) {
  std::string out;
  for (std::size_t at = 0; at < piece.size();) {
    const std::size_t length = platform::ValidCharacterLength(piece, at);
    if (length == 0 || (length == 1 && alsoEncoded.find(piece[at]) != std::string_view::npos)) {
      AppendPercentEncoded(out, static_cast<unsigned char>(piece[at]));
      ++at;
    } else {
      out.append(piece.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace

std::string FileLink(const std::string& httpAddr, const std::string& directory,
                     const std::string& name) {
  return "http://" + EncodePiece(httpAddr, {}) + "/" + EncodePiece(directory, kLinkSyntax) + "/" +
         EncodePiece(name, kLinkSyntax);
}
