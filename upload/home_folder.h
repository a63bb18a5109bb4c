// The folders a folder upload refuses: the user's home and every folder above it. A file
// manager that offers the folder entry on the background of the folder being viewed (Thunar
// does, and its actions cannot tell a selection from the view) would otherwise send the whole
// home, hidden files and all, with one mis-click.
#pragma once

#include <string>

// True when `folder` (its links resolved) is the home folder (resolved too) or holds it.
bool IsHomeOrAbove(const std::string& folder);
