// The program's entry in the desktop's application menu and launcher: its name, the version
// block's description, this executable (started with no argument, it opens the settings), and the
// window's icon as PNG files.
#pragma once

#include <vector>

#include "platform/desktop/application_entry.h"

// The entry of this executable; its program is empty when the executable's path is unknown.
platform::ApplicationEntry ProgramApplicationEntry();
// The icons written with the entry (for their removal).
std::vector<platform::ApplicationIcon> ProgramApplicationIcons();
