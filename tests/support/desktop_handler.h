// The desktop's default handler for a test: the real xdg-open, on a desktop it knows nothing
// of, hands every address to record_browser.sh through $BROWSER, which records it. The
// environment is restored afterwards. Needs QUILLARK_TEST_SUPPORT_DIR.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class DesktopHandler {
 public:
  DesktopHandler() {
    Set("BROWSER", QUILLARK_TEST_SUPPORT_DIR "/record_browser.sh");
    Set("QUILLARK_OPENED_LOG", m_dir.Path("opened").c_str());
    Set("QUILLARK_BROWSER_STATUS", nullptr);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      Set(name, nullptr);
    }
  }
  ~DesktopHandler() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
    }
  }
  DesktopHandler(const DesktopHandler&) = delete;
  DesktopHandler& operator=(const DesktopHandler&) = delete;

  // From now on the handler fails to open anything.
  void Refuse() { setenv("QUILLARK_BROWSER_STATUS", "1", 1); }

  // The addresses handed over so far, in order.
  std::vector<std::string> Opened() const { return m_dir.Lines("opened"); }

 private:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? setenv(name, value, 1) : unsetenv(name);
  }

  TempDir m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
