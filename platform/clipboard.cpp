// X11 keeps a selection only as long as its owner serves it. Qt hands the text over to a
// clipboard manager at exit when one runs; without one, this process stays (windowless)
// until another program owns the clipboard.
#include "platform/clipboard.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "platform/qt_text.h"

namespace platform {
namespace {

// True when a clipboard manager runs on the X display (or when this is not X at all, where
// nothing here can help).
bool ClipboardManagerPresent() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return true;
  xcb_connection_t* connection = x11->connection();
  static constexpr char kName[] = "CLIPBOARD_MANAGER";
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName),
                            nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection,
                                    xcb_get_selection_owner(connection, atom->atom), nullptr),
      &std::free);
  return owner && owner->owner != XCB_NONE;
}

}  // namespace

void SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(ToQString(text), QClipboard::Clipboard);
}

void KeepClipboardUntilTaken() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->ownsClipboard() || ClipboardManagerPresent()) return;
  QObject::connect(clipboard, &QClipboard::changed, qGuiApp, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) {
      QCoreApplication::quit();
    }
  });
  // A posted quit may have ended the event loops; exec() starts a fresh one.
  QGuiApplication::exec();
}

}  // namespace platform
