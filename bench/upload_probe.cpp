// Times one upload through the main window's own upload steps, on the offscreen platform:
//   upload_probe file|folder PATH [HOST [USER [PASSWORD [DIRECTORY]]]]
// defaults: 127.0.0.1, anonymous, no password, "pub". The window is created as at a start
// without a path (configuration read from a private folder, file-manager entries written to
// a private home), then the upload runs as the upload timer would run it:
//   file:   UploadFile (connect, log in, change to DIRECTORY, send, close);
//   folder: CountFolderTree, OpenFolderRoot, UploadFolderTree, CloseConnection: the folder
//           upload without the pause that shows the counts and without the summary.
// Prints "seconds S" (wall clock of those steps) and exits 0 when every file arrived,
// 1 when anything failed, 2 on wrong arguments.
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/uploader_app.h"
#include "app/uploader_dlg.h"
#include "config/config_file.h"
#include "config/uploader_config.h"
#include "platform/codepage/module_path.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"
#include "res/resource.h"
#include "upload/upload_stats.h"

namespace {

namespace fs = std::filesystem;

// Long enough that no countdown ends the program while it is being timed.
constexpr int kFinishDelaySeconds = 600;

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
  UploaderConfig.FileFinishDelayTime = kFinishDelaySeconds;
  UploaderConfig.FolderFinishDelayTime = kFinishDelaySeconds;
  UploaderConfig.ServerNum = 1;
  SaveConfiguration();
}

// The steps of CUploaderDlg::StartUpload without the pause and the summary; true when every
// file arrived. A successful single file starts the countdown; a failed one does not.
bool RunUpload(CUploaderDlg& dialog, bool folder) {
  dialog.SetBusy(true);
  bool succeeded = false;
  if (folder) {
    UploadStats = UploadStatsRecord();
    dialog.CountFolderTree(g_strUploadPath);
    dialog.OpenFolderRoot(g_strUploadPath);
    dialog.UploadFolderTree(g_strUploadPath);
    dialog.CloseConnection();
    succeeded = UploadStats.nFailed == 0 && UploadStats.nSucceeded == UploadStats.nFiles;
  } else {
    dialog.UploadFile();
    succeeded = dialog.HasTimer(CUploaderDlg::kCountdownTimer);
  }
  dialog.SetBusy(false);
  return succeeded;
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
  platform::SetQuitHandler([](int) {});
  platform::SetMessageBoxResponder([](const std::string& text, unsigned) {
    std::fprintf(stderr, "upload_probe: unexpected message box: %s\n", text.c_str());
    return platform::IDOK;
  });
  WriteConfiguration(args.server);
  g_strUploadPath.clear();  // no upload timer: the probe runs the upload itself
  CUploaderDlg dialog;
  dialog.Create();
  g_strUploadPath = args.path;

  const auto start = std::chrono::steady_clock::now();
  const bool succeeded = RunUpload(dialog, args.folder);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("seconds %.6f\n", elapsed.count());
  if (!succeeded) {
    std::fprintf(stderr, "upload_probe: the upload failed: %s\n%s\n",
                 dialog.GetDlgItemText(IDC_STATUS).c_str(), g_strErrorList.c_str());
  }
  return succeeded ? 0 : 1;
}
