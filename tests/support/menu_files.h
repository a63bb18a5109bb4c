// Reading back what the file managers would read, and running it as they would: key files
// with their escapes undone, field codes replaced by a path, and a stand-in program that
// records the arguments it was started with.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

// group -> key -> value with the key-file escapes undone.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

inline std::string UnescapeKeyValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
  }
  return out;
}

inline KeyFile ParseKeyFile(const std::string& bytes) {
  KeyFile file;
  std::string group, line;
  std::size_t from = 0, end;
  while ((end = bytes.find('\n', from)) != std::string::npos) {
    line = bytes.substr(from, end - from);
    from = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t equals = line.find('=');
    file[group][line.substr(0, equals)] = UnescapeKeyValue(line.substr(equals + 1));
  }
  return file;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// An Exec line as a /bin/sh command: `code` ("%f" or "%F") becomes the quoted paths, each a
// word of its own, and "%%" a "%". Double-quoted desktop-entry arguments follow the shell's
// own double-quote rules.
inline std::string ExpandFieldCodes(const std::string& exec, const std::string& code,
                                    const std::vector<std::string>& paths) {
  std::string words;
  for (const std::string& path : paths) words += (words.empty() ? "" : " ") + ShellWord(path);
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec.compare(i, 2, "%%") == 0) {
      out += '%';
      ++i;
    } else if (exec.compare(i, code.size(), code) == 0) {
      out += words;
      i += code.size() - 1;
    } else {
      out += exec[i];
    }
  }
  return out;
}

inline std::string ExpandFieldCodes(const std::string& exec, const std::string& code,
                                    const std::string& path) {
  return ExpandFieldCodes(exec, code, std::vector<std::string>{path});
}

// Runs `argv` in `folder` and returns its exit status, or -1 when it could not start.
inline int RunIn(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  std::filesystem::current_path(previous);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names in `folder`, sorted; none when it is missing.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A program that writes its argument count and its arguments, each after a line break, to
// the file `record`.
inline void WriteStandIn(const std::string& path, const std::string& record) {
  std::ofstream(path, std::ios::binary)
      << "#!/bin/sh\n{ printf '%s' \"$#\"; for a; do printf '\\n%s' \"$a\"; done; } > "
      << ShellWord(record) << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The files below `root` by relative path: their permission bits and bytes.
inline std::map<std::string, std::string> FileTree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files[std::filesystem::relative(item.path(), root).string()] =
        std::to_string(static_cast<unsigned>(item.status().permissions())) + " " +
        ReadFile(item.path().string());
  }
  return files;
}

// The inode of each file below `root` by relative path: every write replaces a file by a new
// one, so an unchanged inode is a file left alone.
inline std::map<std::string, ino_t> Inodes(const std::string& root) {
  std::map<std::string, ino_t> inodes;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status {};
    if (item.is_regular_file() && stat(item.path().c_str(), &status) == 0) {
      inodes[std::filesystem::relative(item.path(), root).string()] = status.st_ino;
    }
  }
  return inodes;
}
