// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS at a private temporary folder
// for a test and restores them afterwards, so no test ever touches the user's own home or reads
// the machine's own configuration (a system Thunar/uca.xml would change what is written).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

class XdgHome {
 public:
  XdgHome() {
    for (const Variable& v : kVariables) {
      const char* value = std::getenv(v.name);
      m_saved[&v - kVariables] = value ? std::optional<std::string>(value) : std::nullopt;
      setenv(v.name, m_dir.Path(v.folder).c_str(), 1);
    }
  }
  ~XdgHome() {
    for (const Variable& v : kVariables) {
      const auto& saved = m_saved[&v - kVariables];
      saved ? setenv(v.name, saved->c_str(), 1) : unsetenv(v.name);
    }
  }
  XdgHome(const XdgHome&) = delete;
  XdgHome& operator=(const XdgHome&) = delete;

  std::string Data(const std::string& name) const { return m_dir.Path("data/" + name); }
  std::string Config(const std::string& name) const { return m_dir.Path("config/" + name); }
  std::string SystemConfig(const std::string& name) const {
    return m_dir.Path("system-config/" + name);
  }
  std::string Path(const std::string& name) const { return m_dir.Path(name); }

 private:
  struct Variable {
    const char* name;
    const char* folder;
  };
  static constexpr Variable kVariables[] = {{"HOME", "home"},
                                            {"XDG_DATA_HOME", "data"},
                                            {"XDG_CONFIG_HOME", "config"},
                                            {"XDG_CONFIG_DIRS", "system-config"}};
  TempDir m_dir;
  std::optional<std::string> m_saved[std::size(kVariables)];
};
