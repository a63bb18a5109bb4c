// The application object and the paths the program was started with.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/win_app.h"

// The command-line remainder: the one file or folder to upload; empty means none.
extern std::string g_strUploadPath;
// Every argument, in order, when there are two or more (a file manager passes a selection of
// several items one argument each); empty otherwise, and one path is g_strUploadPath alone.
extern std::vector<std::string> g_uploadPaths;

class CUploaderApp : public platform::CWinApp {
 public:
  // Takes the paths, runs the main dialog modally and returns false, ending the program.
  bool InitInstance() override;
};
