// The resource tables: ids and geometry of the dialog templates, the radio groups, the icon
// images, the string table and the consistency of the version block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "res/app_icon.h"
#include "res/dialogs.h"
#include "res/resource.h"
#include "res/strings.h"
#include "res/version.h"

namespace {

using platform::ControlTemplate;
using platform::DialogTemplate;

struct TemplateCase {
  const char* name;
  const DialogTemplate& dialog;
  int id;
  std::set<int> addressed;  // ids the program looks controls up by
};

std::vector<TemplateCase> Templates() {
  return {
      {"main",
       UploaderDialogTemplate(),
       IDD_UPLOADER_DIALOG,
       {IDOK,
        IDCANCEL,
        IDC_STATUS,
        IDC_BROWSE,
        IDC_STATUS_FRAME,
        IDC_FILE_CLOSE_NOW,
        IDC_FILE_WAIT,
        IDC_FILE_DELAY,
        IDC_SERVER_NAME,
        IDC_ABOUT,
        IDC_UNINSTALL,
        IDC_PROGRESS_SIZE,
        IDC_FOLDER_CLOSE_NOW,
        IDC_FOLDER_WAIT,
        IDC_FOLDER_DELAY,
        IDC_DEFAULT_DIR,
        IDC_SERVER_ADDR,
        IDC_USER_NAME,
        IDC_PASSWORD,
        IDC_PROGRESS_FILES,
        IDC_ERROR_LIST,
        IDC_HTTP_ADDR}},
      {"about", AboutDialogTemplate(), IDD_ABOUTBOX, {IDOK, IDC_ABOUT_WEB, IDC_ABOUT_MAIL}},
      {"error list",
       ErrorListDialogTemplate(),
       IDD_ERRORLIST,
       {IDC_ERRORLIST_BUTTON, IDC_ERRORLIST_TEXT}},
  };
}

// Ids are unique, and exactly the addressed ones are named; every control lies inside the
// client area (none of the templates places one outside it).
TEST(DialogTemplates, IdsAreUniqueAndControlsFitTheirDialog) {
  for (const TemplateCase& c : Templates()) {
    SCOPED_TRACE(c.name);
    const DialogTemplate& dialog = c.dialog;
    EXPECT_EQ(dialog.id, c.id);
    std::multiset<int> ids;
    for (const ControlTemplate& control : dialog.controls) {
      SCOPED_TRACE(control.caption);
      ASSERT_NE(control.caption, nullptr);
      if (control.id != platform::kNoControlId) ids.insert(control.id);
      EXPECT_GE(control.x, 0);
      EXPECT_GE(control.y, 0);
      EXPECT_GT(control.cx, 0);
      EXPECT_GT(control.cy, 0);
      EXPECT_LE(control.x + control.cx, dialog.cx);
      EXPECT_LE(control.y + control.cy, dialog.cy);
    }
    EXPECT_EQ(ids, std::multiset<int>(c.addressed.begin(), c.addressed.end()));
  }
}

// A radio group runs from a control with kGroup to the next one; the file and folder choices
// must each form their own group, or clicking one would clear the other.
TEST(DialogTemplates, CloseChoicesFormTwoRadioGroups) {
  std::vector<std::vector<int>> groups;
  std::vector<int> current;
  for (const ControlTemplate& control : UploaderDialogTemplate().controls) {
    if (control.style & platform::kGroup) {
      if (!current.empty()) groups.push_back(current);
      current.clear();
    }
    if (control.style & platform::kAutoRadio) current.push_back(control.id);
  }
  if (!current.empty()) groups.push_back(current);
  const std::vector<std::vector<int>> expected = {{IDC_FILE_CLOSE_NOW, IDC_FILE_WAIT},
                                                  {IDC_FOLDER_CLOSE_NOW, IDC_FOLDER_WAIT}};
  EXPECT_EQ(groups, expected);
}

// Parses an XPM image far enough to check its size, palette and pixel rows; returns an empty
// string when it is well formed, else what is wrong.
std::string CheckXpm(const char* const* xpm, int size) {
  int width = 0, height = 0, colours = 0, charsPerPixel = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charsPerPixel) != 4) {
    return "bad header";
  }
  if (width != size || height != size) return "size " + std::to_string(width);
  if (colours < 1 || colours > 16) return "colours " + std::to_string(colours);
  if (charsPerPixel != 1) return "chars per pixel " + std::to_string(charsPerPixel);
  std::set<char> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[i];
    if (line.size() < 5 || line.substr(1, 3) != " c ") return "colour line " + line;
    if (!palette.insert(line[0]).second) return "colour twice: " + line;
  }
  for (int row = 0; row < height; ++row) {
    const std::string pixels = xpm[1 + colours + row];
    if (static_cast<int>(pixels.size()) != width) return "row " + std::to_string(row);
    for (char pixel : pixels) {
      if (!palette.count(pixel)) return "unknown pixel in row " + std::to_string(row);
    }
  }
  return "";
}

TEST(AppIcon, BothImagesAreWellFormedSixteenColourXpm) {
  EXPECT_EQ(CheckXpm(kAppIcon32, 32), "");
  EXPECT_EQ(CheckXpm(kAppIcon16, 16), "");
}

TEST(StringTable, KnownAndUnknownIds) {
  ASSERT_NE(LoadResourceString(IDS_ABOUTBOX), nullptr);
  EXPECT_STREQ(LoadResourceString(IDS_ABOUTBOX), "Quillark.exe版权声明");
  EXPECT_EQ(LoadResourceString(0), nullptr);
  EXPECT_EQ(LoadResourceString(IDD_ABOUTBOX), nullptr);
}

// The textual versions, the block key and the keys agree with the rest of the block.
TEST(VersionBlock, StringsAgreeWithTheNumbers) {
  const VersionBlock& block = ProgramVersion();
  char key[9];
  std::snprintf(key, sizeof key, "%04x%04x", block.language, block.codePage);
  EXPECT_STREQ(block.stringBlockKey, key);
  std::set<std::string> keys;
  for (const VersionString& entry : block.strings) {
    EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
    const std::string name = entry.key;
    if (name == "FileVersion" || name == "ProductVersion") {
      const auto& numbers = name == "FileVersion" ? block.fileVersion : block.productVersion;
      std::ostringstream text;
      text << numbers[0] << ", " << numbers[1] << ", " << numbers[2] << ", " << numbers[3];
      EXPECT_EQ(entry.value, text.str()) << name;
    }
  }
  EXPECT_TRUE(keys.count("FileVersion") && keys.count("ProductVersion"));
}

}  // namespace
