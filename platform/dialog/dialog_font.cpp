// Choosing the dialog font among the installed families and measuring its base units.
// fontconfig answers a request for a missing face with a Latin font, whose metrics would give
// the wrong dialog units, so the fallback is chosen here explicitly.
#include "platform/dialog/dialog_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace platform {
namespace {

constexpr const char* kSongFaces[] = {"SimSun", "AR PL UMing CN", "AR PL SungtiL GB"};

QString InstalledFamily(const QString& face) {
  const QStringList families = QFontDatabase::families();
  if (families.contains(face)) return face;
  for (const char* song : kSongFaces) {
    if (families.contains(QString::fromLatin1(song))) return QString::fromLatin1(song);
  }
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  return chinese.isEmpty() ? QString() : chinese.front();
}

int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) /
                          denominator);
}

}  // namespace

QFont DialogFont(const char* face, int pointSize) {
  QFont font;
  const QString family = InstalledFamily(QString::fromUtf8(face));
  if (!family.isEmpty()) font.setFamily(family);
  font.setPointSize(pointSize);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, units.x, 4);
  const int top = MulDiv(y, units.y, 8);
  const int right = MulDiv(x + cx, units.x, 4);
  const int bottom = MulDiv(y + cy, units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace platform
