// The program's three dialog templates (main, about, error list) and the maker's addresses
// the about dialog shows and links to.
#pragma once

#include "platform/dialog/dialog_template.h"

// The targets of the links of statics IDC_ABOUT_WEB and IDC_ABOUT_MAIL, and the captions
// they show: the addresses themselves do not fit the statics at the dialog font (only
// "http://" and "quillark@exampl" showed), so the captions name what they lead to.
inline constexpr char kAboutWebAddress[] = "http://www.example.com/quillark";
inline constexpr char kAboutMailAddress[] = "quillark@example.com";
inline constexpr char kAboutWebCaption[] = "Quillark 主页";
inline constexpr char kAboutMailCaption[] = "开发者";  // after "如有问题，请联系"

const platform::DialogTemplate& UploaderDialogTemplate();   // IDD_UPLOADER_DIALOG
const platform::DialogTemplate& AboutDialogTemplate();      // IDD_ABOUTBOX
const platform::DialogTemplate& ErrorListDialogTemplate();  // IDD_ERRORLIST
