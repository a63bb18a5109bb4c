// The dialog layer: notifications of the user's edits only, radio groups kept apart, the
// Cancel command, the validated number field, the command-line remainder and the dialog font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <utility>
#include <vector>

#include "platform/dialog/data_exchange.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"

namespace {

using platform::Notify;

// Edits 10 and 11, then two radio groups, 20/21 and 30/31, each opened by the control carrying
// kGroup, then a static text, a progress control and OK. The tests look all of them up by these
// ids.
constexpr platform::ControlTemplate kControls[] = {
    {10, platform::ControlClass::kEdit, "", 5, 5, 60, 12, platform::kBorder},
    {11, platform::ControlClass::kEdit, "", 5, 20, 60, 12, platform::kBorder},
    {20, platform::ControlClass::kButton, "a", 5, 40, 30, 10,
     platform::kAutoRadio | platform::kGroup},
    {21, platform::ControlClass::kButton, "b", 40, 40, 30, 10, platform::kAutoRadio},
    {30, platform::ControlClass::kButton, "c", 5, 55, 30, 10,
     platform::kAutoRadio | platform::kGroup},
    {31, platform::ControlClass::kButton, "d", 40, 55, 30, 10, platform::kAutoRadio},
    {40, platform::ControlClass::kStatic, "", 5, 70, 60, 10, platform::kStyleNone},
    {50, platform::ControlClass::kProgress, "", 5, 80, 60, 8, platform::kStyleNone},
    {platform::IDOK, platform::ControlClass::kButton, "ok", 75, 5, 40, 12, platform::kStyleNone},
};
// kSystemMenu gives the dialog the window menu that the tests extend through GetSystemMenu. The
// face named here is the one DialogFont is asked for below.
constexpr platform::DialogTemplate kTemplate = {
    1, "test", "宋体", 10, 120, 90, platform::kSystemMenu, kControls};

// Records every notification and exchanges one number and two radio groups.
class RecordingDialog : public platform::CDialog {
 public:
  RecordingDialog() : CDialog(kTemplate) {}
  // Every (id, code) pair that OnNotify receives, in order. The fixture clears it after showing
  // the dialog, so the focus notes of the first activation are not counted.
  std::vector<std::pair<int, Notify>> notes;
  // Shown as "7" once exchanged out. A failed exchange leaves it at 7.
  unsigned number = 7;
  // -1 checks no button of the 20/21 group, and exchanging it out unchecks both. second = 1 checks
  // 31, the second button of its group.
  int first = -1;
  int second = 1;
  // Bound to control 50 by DDX_Control, so the progress test exchanges once before it reads
  // widget().
  platform::CProgressCtrl progress;
  std::vector<int> sysCommands;
  // Counted by OnBusyCancel: one for each Esc, close box or OK while busy.
  int stopRequests = 0;

 protected:
  void OnBusyCancel() override { ++stopRequests; }
  // Returning true marks the notification handled. For IDCANCEL that keeps the dialog open, which
  // the Cancel test checks with isVisible.
  bool OnNotify(int id, Notify code) override {
    notes.emplace_back(id, code);
    return id == platform::IDCANCEL;  // the Cancel command is handled, so nothing ends
  }
  void OnSysCommand(int commandId) override { sysCommands.push_back(commandId); }
  // The order matters: group 20, then field 10, then group 30. A bad number stops the exchange at
  // field 10, so `second` keeps its value, as the bad-number test expects.
  void DoDataExchange(platform::CDataExchange* pDX) override {
    platform::DDX_Radio(pDX, 20, first);
    platform::DDX_Text(pDX, 10, number);
    platform::DDX_Radio(pDX, 30, second);
    platform::DDX_Control(pDX, 50, progress);
  }
};

class DialogTest : public testing::Test {
 protected:
  DialogTest() {
    // Message boxes are recorded and answered OK at once, so no real box blocks a test.
    platform::SetMessageBoxResponder([this](const std::string& text, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    // The window is created, activated and awaited before notes are cleared, so the tests start
    // with the focus in edit 10 and an empty record.
    dialog.Create();
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.notes.clear();
  }
  // Later tests get real message boxes again.
  ~DialogTest() override { platform::SetMessageBoxResponder({}); }

  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
  // Only for radio ids: for any other control qobject_cast yields null.
  bool Checked(int id) { return qobject_cast<QRadioButton*>(dialog.GetDlgItem(id))->isChecked(); }

  RecordingDialog dialog;
  std::vector<std::string> boxes;
};

TEST_F(DialogTest, OnlyTheUsersOwnEditsAreNotified) {
  // Text set by the program and an exchange out must raise no notification.
  dialog.SetDlgItemText(11, "set by the program");
  dialog.UpdateData(false);
  EXPECT_TRUE(dialog.notes.empty());

  QTest::mouseClick(Edit(11), Qt::LeftButton);
  QTest::keyClicks(Edit(11), "x");
  QTest::mouseClick(Edit(10), Qt::LeftButton);
  // The focus starts in 10. A click moves it to 11, the typed "x" is the one change, and a click
  // moves it back.
  const std::vector<std::pair<int, Notify>> expected = {
      {10, Notify::kKillFocus}, {11, Notify::kSetFocus}, {11, Notify::kChange},
      {11, Notify::kKillFocus}, {10, Notify::kSetFocus}};
  EXPECT_EQ(dialog.notes, expected);
}

// The window losing and regaining activation is no move between its controls.
TEST_F(DialogTest, WindowActivationIsNoFocusChange) {
  QTest::mouseClick(Edit(11), Qt::LeftButton);
  dialog.notes.clear();
  QWidget other;
  other.show();
  // Deactivating and reactivating the dialog must not report edit 11 losing and regaining the
  // focus.
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(&dialog);
  EXPECT_TRUE(dialog.notes.empty());
}

TEST_F(DialogTest, RadioGroupsAreExchangedApart) {
  // Create has already exchanged the members out: -1 leaves 20 and 21 unchecked, and 1 checks 31.
  EXPECT_FALSE(Checked(20) || Checked(21));
  EXPECT_TRUE(Checked(31));
  QTest::mouseClick(dialog.GetDlgItem(20), Qt::LeftButton);
  EXPECT_TRUE(Checked(31)) << "a click in one group leaves the other alone";
  ASSERT_TRUE(dialog.UpdateData(true));
  // 0 is the index of button 20 within its group.
  EXPECT_EQ(dialog.first, 0);
  EXPECT_EQ(dialog.second, 1);
  dialog.first = -1;
  dialog.UpdateData(false);
  EXPECT_FALSE(Checked(20) || Checked(21));
}

TEST_F(DialogTest, BadNumberStopsTheExchangeWithTheFrameworkMessage) {
  // "12a" is refused by the number parse. The clicks leave 30 checked, which would make `second` 0
  // if its exchange were reached.
  dialog.SetDlgItemText(10, "12a");
  dialog.SetDlgItemText(11, "");
  QTest::mouseClick(dialog.GetDlgItem(31), Qt::LeftButton);
  QTest::mouseClick(dialog.GetDlgItem(30), Qt::LeftButton);
  EXPECT_FALSE(dialog.UpdateData(true));
  EXPECT_EQ(boxes, std::vector<std::string>{"“请填入一个正整数。”"});
  EXPECT_EQ(dialog.number, 7u);
  EXPECT_EQ(dialog.second, 1) << "members after the bad one keep their values";
  // The failed field takes the focus, so the user lands on it.
  EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(10));
}

TEST_F(DialogTest, EscapeAndCloseBoxRaiseTheCancelCommand) {
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.close();
  const std::vector<std::pair<int, Notify>> expected = {{platform::IDCANCEL, Notify::kClicked},
                                                        {platform::IDCANCEL, Notify::kClicked}};
  EXPECT_EQ(dialog.notes, expected);
  EXPECT_TRUE(dialog.isVisible());
}

// While a long step runs, clicks, keys, typing and the context menu are not acted upon; Esc,
// the close box and the OK button only ask the step to stop. Afterwards all is as before.
TEST_F(DialogTest, BusyDialogTakesNoInputButARequestToStop) {
  // Every kind of input the busy dialog must ignore: a radio click, typing, Return and a context
  // menu.
  const auto everything = [this] {
    QTest::mouseClick(dialog.GetDlgItem(21), Qt::LeftButton);
    QTest::keyClicks(Edit(10), "5");
    QTest::keyClick(Edit(10), Qt::Key_Return);
    const QPoint at(5, 5);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, dialog.mapToGlobal(at));
    QApplication::sendEvent(&dialog, &menu);  // a menu that opened would block here
  };
  dialog.GetSystemMenu()->AppendItem(0x0010, "about");
  dialog.UpdateData(false);
  // From here until SetBusy(false), only stop requests reach the dialog.
  dialog.SetBusy(true);
  everything();
  EXPECT_TRUE(dialog.notes.empty());
  EXPECT_EQ(Edit(10)->text(), "7");
  EXPECT_EQ(dialog.stopRequests, 0);
  // Three stop requests follow: Esc, the close box and OK, giving stopRequests == 3 and no notes.
  QTest::keyClick(Edit(10), Qt::Key_Escape);
  dialog.close();
  QTest::mouseClick(dialog.GetDlgItem(platform::IDOK), Qt::LeftButton);
  EXPECT_EQ(dialog.stopRequests, 3);
  EXPECT_TRUE(dialog.notes.empty());
  EXPECT_TRUE(dialog.isVisible());

  // Once idle, Esc raises Cancel again and typed "5" is appended to "7", giving "75".
  dialog.SetBusy(false);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.notes.back(), std::make_pair(platform::IDCANCEL, Notify::kClicked));
  QTest::keyClicks(Edit(10), "5");
  EXPECT_EQ(Edit(10)->text(), "75");
  EXPECT_EQ(dialog.stopRequests, 3);
}

TEST_F(DialogTest, StaticTextIsNeverMarkup) {
  dialog.SetDlgItemText(40, "<b>name</b>");
  EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(40))->textFormat(), Qt::PlainText);
}

TEST(ParseUnsignedField, AcceptsDecimalNumbersOfSigned32BitRange) {
  const struct {
    const char* text;
    bool ok;
    unsigned value;
  } kCases[] = {
      {"0", true, 0},           {" 12 ", true, 12}, {"2147483647", true, 2147483647u},
      {"2147483648", false, 0}, {"", false, 0},     {"  ", false, 0},
      {"-1", false, 0},         {"+1", false, 0},   {"1a", false, 0},
      {"1 2", false, 0},        {"\xEF\xBC\x91", false, 0},  // a full-width digit
  };
  for (const auto& c : kCases) {
    // 99 is preset so that a parse that returns true without writing would show.
    unsigned value = 99;
    EXPECT_EQ(platform::ParseUnsignedField(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(JoinCommandLineRemainder, JoinsArgumentsWithSingleBlanksUnchanged) {
  const struct {
    std::vector<const char*> arguments;
    const char* remainder;
  } kCases[] = {
      {{"quillark"}, ""},
      {{"quillark", "/a b/c d.txt"}, "/a b/c d.txt"},
      {{"quillark", "/a", "b"}, "/a b"},
      {{"quillark", "\"/q\""}, "\"/q\""},
      {{"quillark", "-style", "x"}, "-style x"},
  };
  for (const auto& c : kCases) {
    std::vector<char*> argv;
    // The function takes char**, so the literals are cast. The first argument, the program name,
    // never appears in the remainder.
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    EXPECT_EQ(platform::JoinCommandLineRemainder(static_cast<int>(argv.size()), argv.data()),
              c.remainder);
  }
}

// The requested face is missing here: a Chinese face stands in and sets the dialog units.
TEST(DialogFont, MissingFaceFallsBackToAChineseFamily) {
  // The face is asked for at size 10, and the test then checks that the fallback family is one of
  // the Chinese families installed.
  const QFont font = platform::DialogFont("宋体", 10);
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  if (chinese.isEmpty()) GTEST_SKIP() << "no Chinese font installed";
  EXPECT_TRUE(chinese.contains(font.family())) << font.family().toStdString();
  // The base units are derived from the chosen font and must be above 3 across and 8 down.
  const platform::DialogBaseUnits units = platform::BaseUnitsOf(font);
  EXPECT_GT(units.x, 3);
  EXPECT_GT(units.y, 8);
}

}  // namespace

namespace {

// A bar of no range shows its busy animation; a progress control of an empty range is an
// empty bar that no position fills.
TEST_F(DialogTest, AnEmptyProgressRangeShowsAnEmptyBar) {
  dialog.UpdateData(false);
  const QProgressBar* bar = dialog.progress.widget();
  ASSERT_NE(bar, nullptr);
  // 0..0, 5..5 and the reversed 3..1 are all empty. SetPos(upper + 10) lies beyond each, yet the
  // bar stays at its minimum and GetPos reports `lower`, e.g. 3 for 3..1.
  for (const auto& [lower, upper] : {std::pair{0, 0}, std::pair{5, 5}, std::pair{3, 1}}) {
    SCOPED_TRACE(std::to_string(lower) + ".." + std::to_string(upper));
    dialog.progress.SetRange32(lower, upper);
    dialog.progress.SetPos(upper + 10);
    // A Qt bar with minimum equal to maximum animates as busy, so an empty range must still keep
    // the minimum below the maximum.
    EXPECT_LT(bar->minimum(), bar->maximum()) << "no busy animation";
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(dialog.progress.GetPos(), lower);
  }
  // A real range works afterwards: position 4 of 0..10.
  dialog.progress.SetRange32(0, 10);
  dialog.progress.SetPos(4);
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(dialog.progress.GetPos(), 4);
}

}  // namespace

namespace {

// The window menu opens from the keyboard too, wherever the focus is: Alt+Space as on the
// system the program comes from, and F1, the help key, where the window manager keeps
// Alt+Space for its own menu.
TEST_F(DialogTest, WindowMenuOpensFromTheKeyboard) {
  // Command id 0x0010 is the one item added, and the last action of the menu.
  dialog.GetSystemMenu()->AppendItem(0x0010, "about");
  for (const QKeyCombination keys : {Qt::ALT | Qt::Key_Space, QKeyCombination(Qt::Key_F1)}) {
    SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
    dialog.sysCommands.clear();
    QApplication::setActiveWindow(&dialog);
    Edit(10)->setFocus();
    const QString before = Edit(10)->text();
    // The timer fires inside the menu's own event loop. It closes the menu and triggers that item,
    // which must reach OnSysCommand. Without a popup it does nothing, and the sysCommands check
    // fails.
    QTimer::singleShot(0, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      menu->close();
      menu->actions().back()->trigger();
    });
    // The key goes to edit 10, so the menu must open wherever the focus is and the key must not be
    // typed.
    QTest::keyClick(Edit(10), keys.key(), keys.keyboardModifiers());
    QApplication::processEvents();
    EXPECT_EQ(dialog.sysCommands, std::vector<int>{0x0010});
    EXPECT_EQ(Edit(10)->text(), before) << "the key is not typed into the field";
  }
}

}  // namespace
