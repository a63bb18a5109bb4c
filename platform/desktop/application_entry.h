// The per-user application entry that puts the program into the desktop's application menu
// and launcher: $XDG_DATA_HOME/applications/quillark.desktop, marked as ours, and the program's
// icon as PNG files in the hicolor theme ($XDG_DATA_HOME/icons/hicolor/NxN/apps/quillark.png).
// An entry or icon the user wrote is never touched: an entry without our mark, an icon whose
// bytes are not ours.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One icon file: its size in pixels (16 for 16x16) and its PNG bytes.
struct ApplicationIcon {
  int pixels;
  std::string png;
};

struct ApplicationEntry {
  std::string name;     // UTF-8
  std::string comment;  // UTF-8
  std::string program;  // the absolute path of the executable, as held
  std::vector<ApplicationIcon> icons;
};

// The entry's text: Type=Application, Name, Comment, Exec (the program quoted, no argument),
// Icon=quillark, Categories=Network;FileTransfer;, and our mark.
std::string ApplicationEntryText(const ApplicationEntry& entry);

// Writes the entry and its icons where they differ from what is there (a renamed or moved
// program rewrites the entry). False when any of them could not be written, or when a file
// of the user's stands at the entry's place (it is left as it is).
bool KeepApplicationEntry(const ApplicationEntry& entry);

// Removes our entry and the icons that hold `icons`' bytes; anything else stays.
void RemoveApplicationEntry(const std::vector<ApplicationIcon>& icons);

// Where the entry and an icon live.
std::string ApplicationEntryPath();
std::string ApplicationIconPath(int pixels);

}  // namespace platform
