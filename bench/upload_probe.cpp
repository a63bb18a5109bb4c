// Times one upload through the program's upload engine, showing what it does in a window of
// the same controls as the main window's upload mode (a status text and two bars), on the
// offscreen platform:
//   upload_probe file|folder PATH [HOST [USER [PASSWORD [DIRECTORY]]]]
// defaults: 127.0.0.1, anonymous, no password, "pub". The configuration is written to a
// private folder (and the home is private too), then the upload runs as the window runs it:
//   file:   UploadFile (connect, log in, change to DIRECTORY, send, close);
//   folder: CountFolderTree, OpenFolderRoot, UploadFolderTree, CloseConnection: the folder
//           upload without the pause that shows the counts and without the summary.
// Prints "seconds S" (wall clock of those steps) and exits 0 when every file arrived,
// 1 when anything failed, 2 on wrong arguments.
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/module_path.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/qt_text.h"
#include "platform/dialog/win_app.h"
#include "upload/upload_engine.h"
#include "upload/upload_stats.h"
#include "upload/upload_view.h"

namespace {

namespace fs = std::filesystem;

struct Arguments {
  bool folder = false;
  std::string path;
  ServerEntry server;
};

bool ParseArguments(int argc, char** argv, Arguments* args) {
  if (argc < 3 || argc > 7) return false;
  const std::string mode = argv[1];
  if (mode != "file" && mode != "folder") return false;
  args->folder = mode == "folder";
  args->path = argv[2];
  ServerEntry& server = args->server;
  server.FTPServerName = "bench";
  server.FTPServerAddr = argc > 3 ? argv[3] : "127.0.0.1";
  server.UserName = argc > 4 ? argv[4] : "anonymous";
  server.Password = argc > 5 ? argv[5] : "";
  server.DefaultDirectory = argc > 6 ? argv[6] : "pub";
  server.HTTPAddr = "www.bench";
  return true;
}

// The program's folder (its configuration file) and its home, both private and temporary.
class PrivateFolders {
 public:
  PrivateFolders() {
    std::string pattern = (fs::temp_directory_path() / "quillark-probe.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw fs::filesystem_error("mkdtemp", {});
    m_root = pattern;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      const fs::path folder = m_root / name;
      fs::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    fs::permissions(m_root / "XDG_RUNTIME_DIR", fs::perms::owner_all, fs::perm_options::replace);
    platform::OverrideModuleFileName((m_root / "quillark").string());
  }
  ~PrivateFolders() {
    platform::OverrideModuleFileName({});
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

 private:
  fs::path m_root;
};

void WriteConfiguration(const ServerEntry& server) {
  UploaderConfig = UploaderConfigRecord();
  UploaderConfig.servers[0] = server;
  UploaderConfig.ServerNum = 1;
  SaveConfiguration();
}

// The upload mode's controls, painted as the main window paints them while it uploads.
class ProbeWindow : public UploadView {
 public:
  ProbeWindow() {
    auto* layout = new QVBoxLayout(&m_window);
    layout->addWidget(&m_status);
    layout->addWidget(&m_bytes);
    layout->addWidget(&m_files);
    m_window.show();
  }
  void ShowStatus(const std::string& text) override {
    PutStatus(text);
    KeepPainting();
  }
  void PutStatus(const std::string& text) override { m_status.setText(platform::ToQString(text)); }
  void SetBarRange(UploadBar bar, int limit) override {
    Bar(bar).setRange(0, limit);
    Bar(bar).setValue(0);
  }
  void SetBarPos(UploadBar bar, int position) override { Bar(bar).setValue(position); }
  void KeepPainting() override { QCoreApplication::processEvents(); }
  void KeepPaintingFor(int milliseconds) override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
  }
  void UploadSucceeded(const std::string&, int) override { m_succeeded = true; }
  void OfferErrorList() override {}

  bool Succeeded() const { return m_succeeded; }
  std::string Status() const { return platform::FromQString(m_status.text()); }

 private:
  QProgressBar& Bar(UploadBar bar) { return bar == UploadBar::kBytes ? m_bytes : m_files; }

  QWidget m_window;
  QLabel m_status{&m_window};
  QProgressBar m_bytes{&m_window};
  QProgressBar m_files{&m_window};
  bool m_succeeded = false;
};

// The window's upload steps without the pause and the summary; true when every file arrived.
bool RunUpload(UploadEngine& engine, const ProbeWindow& window, bool folder,
               const std::string& path) {
  engine.Begin();
  if (!folder) {
    engine.UploadFile(path);
    return window.Succeeded();
  }
  UploadStats = UploadStatsRecord();
  engine.CountFolderTree(path);
  engine.OpenFolderRoot(path);
  engine.UploadFolderTree(path);
  engine.CloseConnection();
  return UploadStats.nFailed == 0 && UploadStats.nSucceeded == UploadStats.nFiles;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: upload_probe file|folder PATH [HOST [USER [PASSWORD [DIRECTORY]]]]\n");
    return 2;
  }
  PrivateFolders folders;  // before Qt, which reads XDG_RUNTIME_DIR once
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The offscreen platform says at every window shown that it keeps no size hints.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints"))) {
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
  });
  platform::SetQuitHandler([](int) {});
  platform::SetMessageBoxResponder([](const std::string& text, unsigned) {
    std::fprintf(stderr, "upload_probe: unexpected message box: %s\n", text.c_str());
    return platform::IDOK;
  });
  WriteConfiguration(args.server);
  ProbeWindow window;
  UploadEngine engine(window);

  const auto start = std::chrono::steady_clock::now();
  const bool succeeded = RunUpload(engine, window, args.folder, args.path);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("seconds %.6f\n", elapsed.count());
  if (!succeeded) {
    std::fprintf(stderr, "upload_probe: the upload failed: %s\n%s\n", window.Status().c_str(),
                 g_strErrorList.c_str());
  }
  return succeeded ? 0 : 1;
}
