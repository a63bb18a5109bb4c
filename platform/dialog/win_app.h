// The application object: one per program, created statically. The program's entry point
// takes the command-line remainder, starts Qt with the program name alone and runs the
// object's InitInstance; the process ends when it returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Runs the program; its result is ignored, as the process ends after it.
  virtual bool InitInstance() = 0;

  // The command line after the program name: the arguments joined by single blanks.
  const std::string& CommandLineRemainder() const { return m_strCmdLine; }
  // The same arguments one by one, as the system passed them.
  const std::vector<std::string>& CommandLineArguments() const { return m_arguments; }

 private:
  friend int AfxWinMain(int argc, char** argv);
  std::string m_strCmdLine;
  std::vector<std::string> m_arguments;
};

// The application object, or null before it is constructed.
CWinApp* AfxGetApp();
// The executable's file name without extension: the caption of message boxes.
std::string AfxGetAppName();

// The arguments after argv[0] joined by single blanks, unchanged otherwise.
std::string JoinCommandLineRemainder(int argc, char** argv);

// The program's entry: starts Qt, runs the application object and returns the exit code
// that the last quit request carried (0 when there was none). Without a display to open
// windows on it says so in one line on stderr and returns 1.
int AfxWinMain(int argc, char** argv);

// Asks the running event loops to end once the current handler has returned, as a posted
// quit message does; the modal dialog then ends and with it the program.
void PostQuitMessage(int exitCode);

// The exit code the program returns when it ends without a quit request carrying another
// (the user closes the window): 1 while an upload has failed, for example.
void SetExitCode(int exitCode);

// Replaces what a quit request does once it is delivered (tests watch for it instead of
// ending their event loops); an empty function restores the default.
void SetQuitHandler(std::function<void(int exitCode)> handler);

}  // namespace platform
