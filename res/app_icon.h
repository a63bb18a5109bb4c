// The application icon as XPM images: a quill over an upward arrow, drawn for 32 and 16 pixels.
#pragma once

// Two images of icon IDR_MAINFRAME, each in XPM form: a header line, 16 colours at most, then one
// string per pixel row.
extern const char* const kAppIcon32[];
extern const char* const kAppIcon16[];
