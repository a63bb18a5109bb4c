// The dialog font and the dialog units measured with it. Templates give their geometry in
// dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
#pragma once

#include <QFont>
#include <QRect>

namespace platform {

// `face` at `pointSize` when installed; otherwise a Song face (AR PL UMing), otherwise the
// first family installed for Simplified Chinese, otherwise Qt's default family.
QFont DialogFont(const char* face, int pointSize);

// The base units of a font: average width of the Latin letters and the character height.
struct DialogBaseUnits {
  int x;
  int y;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// A rectangle in dialog units mapped to pixels; each edge is scaled on its own, as the
// edges of neighbouring controls must stay together.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

}  // namespace platform
