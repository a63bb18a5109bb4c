// The program's application entry, its icons drawn from the window icon's images.
#include "app/application_launcher.h"

#include <QBuffer>
#include <QImage>
#include <string>
#include <string_view>

#include "platform/codepage/module_path.h"
#include "res/app_icon.h"
#include "res/version.h"

namespace {

// The version string `key`; "" when the block has none.
std::string VersionText(std::string_view key) {
  for (const ::VersionString& string : ProgramVersion().strings) {
    if (key == string.key) return string.value;
  }
  return {};
}

std::string PngOf(const char* const* xpm) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImage(xpm).save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace

std::vector<platform::ApplicationIcon> ProgramApplicationIcons() {
  return {{16, PngOf(kAppIcon16)}, {32, PngOf(kAppIcon32)}};
}

platform::ApplicationEntry ProgramApplicationEntry() {
  return {"Quillark", VersionText("FileDescription"), platform::GetModuleFileName(),
          ProgramApplicationIcons()};
}
