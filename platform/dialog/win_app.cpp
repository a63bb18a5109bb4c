// The application object's registry, the entry point and the quit request.
#include "platform/dialog/win_app.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "platform/codepage/module_path.h"
#include "platform/dialog/clipboard.h"

namespace platform {
namespace {

CWinApp* g_app = nullptr;
int g_exitCode = 0;

std::function<void(int)>& QuitHandler() {
  static std::function<void(int)> handler;
  return handler;
}

constexpr char kNoDisplay[] = "：找不到可以打开窗口的显示（DISPLAY 未设置或连接不上），无法运行。\n";

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Qt aborts the process when it cannot reach the display it tries. This tries it first for
// X11, which Qt takes unless another platform is asked for or a Wayland display is there
// (those Qt tries, and falls back to X11, on its own).
bool X11DisplayMissing() {
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = asked != nullptr ? asked : "";
  if (!platform.empty() && !platform.starts_with("xcb")) return false;
  if (platform.empty() && IsSet("WAYLAND_DISPLAY")) return false;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  const bool missing = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return missing;
}

}  // namespace

CWinApp::CWinApp() {
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
  return g_app;
}

std::string AfxGetAppName() {
  std::string name = GetModuleFileName();
  name.erase(0, name.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string JoinCommandLineRemainder(int argc, char** argv) {
  std::string remainder;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) remainder += ' ';
    remainder += argv[i];
  }
  return remainder;
}

int AfxWinMain(int argc, char** argv) {
  // Qt sees the program name only: a path given to upload must not be taken for one of
  // Qt's own options (-style, -display, ...).
  static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("quillark"), nullptr};
  static int qtArgc = 1;
  if (X11DisplayMissing()) {
    std::fputs((AfxGetAppName() + Utf8ToActive(kNoDisplay)).c_str(), stderr);
    return 1;
  }
  QApplication application(qtArgc, qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->m_strCmdLine = JoinCommandLineRemainder(argc, argv);
  app->m_arguments.assign(argv + std::min(argc, 1), argv + argc);
  app->InitInstance();
  KeepClipboardUntilTaken();
  return g_exitCode;
}

void SetExitCode(int exitCode) {
  g_exitCode = exitCode;
}

void PostQuitMessage(int exitCode) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [exitCode] {
        g_exitCode = exitCode;
        // Every running event loop ends and none starts again, as with a posted quit.
        if (QuitHandler()) {
          QuitHandler()(exitCode);
        } else {
          QCoreApplication::exit(exitCode);
        }
      },
      Qt::QueuedConnection);
}

void SetQuitHandler(std::function<void(int exitCode)> handler) {
  QuitHandler() = std::move(handler);
}

}  // namespace platform
