// Dialog templates as data: a window's caption, font, size and every control with its id,
// class, caption, rectangle in dialog units and style. The dialog layer builds windows from
// them; res/ holds the program's templates.
#pragma once

#include <span>

namespace platform {

enum class ControlClass {
  kButton,    // push button, radio button or group box, told apart by the style
  kEdit,
  kStatic,    // text, or a frame when it has kEtchedFrame
  kProgress,
  kIcon,      // the application icon
};

// Style bits of a control; only those the program's templates use.
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kDefPushButton = 1u << 0,
  kFlat = 1u << 1,
  kAutoRadio = 1u << 2,
  kGroupBox = 1u << 3,
  kGroup = 1u << 4,          // starts a group (radio groups end at the next control with it)
  kBorder = 1u << 5,
  kAutoHScroll = 1u << 6,
  kRightAlign = 1u << 7,
  kPassword = 1u << 8,
  kMultiLine = 1u << 9,
  kReadOnly = 1u << 10,
  kVScroll = 1u << 11,
  kAutoVScroll = 1u << 12,
  kWantReturn = 1u << 13,
  kEtchedFrame = 1u << 14,
  kSmooth = 1u << 15,
  kNoPrefix = 1u << 16,
  kLeftText = 1u << 17,
};

// Window style bits of a dialog.
enum DialogStyle : unsigned {
  kDialogNone = 0,
  kVisible = 1u << 0,
  kSystemMenu = 1u << 1,
  kMinimizeBox = 1u << 2,
  kAppWindow = 1u << 3,   // shown on the taskbar
  kToolWindow = 1u << 4,
};

inline constexpr int kNoControlId = -1;  // labels, frames and group boxes nobody addresses

struct ControlTemplate {
  int id;
  ControlClass controlClass;
  const char* caption;  // UTF-8
  int x, y, cx, cy;     // dialog units
  unsigned style;       // ControlStyle bits
};

struct DialogTemplate {
  int id;
  const char* caption;   // UTF-8
  const char* fontFace;  // UTF-8; a CJK face stands in when it is not installed
  int pointSize;
  int cx, cy;            // client size in dialog units
  unsigned style;        // DialogStyle bits
  std::span<const ControlTemplate> controls;  // in template (and tab) order
};

}  // namespace platform
