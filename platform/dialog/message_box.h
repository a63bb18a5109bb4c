// Message boxes with the button sets and answers of the dialog framework. The caption is the
// application's name. Tests answer boxes through a responder instead of a person.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Button sets and icons; combine one of each.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// The second button is the default one (Enter answers No in a Yes/No box).
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

// Answers; IDOK and IDCANCEL are also the command ids of a dialog's OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows `text` (active code page) modally over the active window and returns the answer.
// Esc or closing the box answers Cancel where the set has it, OK where OK is its only
// button, and does nothing on a Yes/No box: it stays until Yes or No is chosen.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);

// Replaces the boxes by `responder` (text, type) -> answer; an empty function restores them.
using MessageBoxResponder = std::function<int(const std::string& text, unsigned type)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

}  // namespace platform
