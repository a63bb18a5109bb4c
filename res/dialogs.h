// The program's three dialog templates (main, about, error list) and the maker's addresses
// the about dialog shows and links to.
#pragma once

#include "platform/dialog_template.h"

// Captions of statics IDC_ABOUT_WEB and IDC_ABOUT_MAIL, and the targets of their links.
inline constexpr char kAboutWebAddress[] = "http://www.example.com/quillark";
inline constexpr char kAboutMailAddress[] = "quillark@example.com";

const platform::DialogTemplate& UploaderDialogTemplate();   // IDD_UPLOADER_DIALOG
const platform::DialogTemplate& AboutDialogTemplate();      // IDD_ABOUTBOX
const platform::DialogTemplate& ErrorListDialogTemplate();  // IDD_ERRORLIST
