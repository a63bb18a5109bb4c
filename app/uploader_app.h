// The application object and the path the program was started with.
#pragma once

#include <string>

#include "platform/win_app.h"

// The command-line remainder: the one file or folder to upload; empty means none.
extern std::string g_strUploadPath;

class CUploaderApp : public platform::CWinApp {
 public:
  // Takes the path, runs the main dialog modally and returns false, ending the program.
  bool InitInstance() override;
};
