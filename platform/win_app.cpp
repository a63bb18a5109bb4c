// The application object's registry, the entry point and the quit request.
#include "platform/win_app.h"

#include <QApplication>
#include <QMetaObject>

#include "platform/clipboard.h"
#include "platform/module_path.h"

namespace platform {
namespace {

CWinApp* g_app = nullptr;
int g_exitCode = 0;

std::function<void(int)>& QuitHandler() {
  static std::function<void(int)> handler;
  return handler;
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
  QApplication application(qtArgc, qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->m_strCmdLine = JoinCommandLineRemainder(argc, argv);
  app->InitInstance();
  KeepClipboardUntilTaken();
  return g_exitCode;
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
