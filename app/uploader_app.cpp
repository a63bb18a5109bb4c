// The application object: the paths from the command line and the one modal main dialog.
#include "app/uploader_app.h"

#include "app/uploader_dlg.h"

std::string g_strUploadPath;
std::vector<std::string> g_uploadPaths;

bool CUploaderApp::InitInstance() {
  g_strUploadPath = CommandLineRemainder();
  if (CommandLineArguments().size() >= 2) g_uploadPaths = CommandLineArguments();
  CUploaderDlg dialog;
  dialog.DoModal();
  return false;
}
