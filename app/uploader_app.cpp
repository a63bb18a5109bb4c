// The application object: the path from the command line and the one modal main dialog.
#include "app/uploader_app.h"

#include "app/uploader_dlg.h"

std::string g_strUploadPath;

bool CUploaderApp::InitInstance() {
  g_strUploadPath = CommandLineRemainder();
  CUploaderDlg dialog;
  dialog.DoModal();
  return false;
}
