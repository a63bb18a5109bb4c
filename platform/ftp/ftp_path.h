// Remote paths as the FTP client tracks them: absolute, one raw byte string per folder, and
// the checks on names and paths before any of them reaches the server. Internal to the
// platform layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// Folder names from the server's root down, bytes exactly as the server knows them.
using RemotePath = std::vector<std::string>;

// Where `path` leads from `current`: from the root when it starts with "/", else from
// `current`. "." stays, ".." goes up one folder (never above the root), empty parts between
// slashes are skipped; every other part is a folder name taken byte for byte.
RemotePath ResolveRemotePath(const RemotePath& current, std::string_view path);

// "/a/b" for {"a", "b"}; "/" for the root.
std::string JoinRemotePath(const RemotePath& path);

// A user name or password can go into a command: no CR, LF or NUL, which would end the
// command early and let the rest run as commands of its own.
bool IsSendableText(std::string_view text);

// A path can go to the server: no control bytes at all (CR, LF and NUL would split the
// command; the client library refuses the others in paths and drops the connection).
bool IsSendablePath(std::string_view path);

// One file or folder name: sendable, not empty and not "." or "..", which name no entry
// of their own and would silently address another folder.
bool IsEntryName(std::string_view name);

}  // namespace platform::detail
