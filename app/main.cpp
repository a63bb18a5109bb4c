// The program's entry point and its one application object.
#include "app/uploader_app.h"

namespace {
CUploaderApp theApp;
}

int main(int argc, char** argv) {
  return platform::AfxWinMain(argc, argv);
}
