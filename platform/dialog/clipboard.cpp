// X11 keeps a selection only as long as its owner serves it. Qt hands the text over to a
// clipboard manager at exit when one runs; without one, this process stays (windowless)
// until another program owns the clipboard. Whether this process owns it is always asked
// of the X server: Qt's own idea of it can be wrong when copies claim at the same moment.
#include "platform/dialog/clipboard.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dialog/qt_text.h"

namespace platform {
namespace {

constexpr int kClaimAttempts = 4;
// How long a catch-up with the server's time may take; the event comes back at once.
constexpr int kClockWaitMs = 1000;
// How often the windowless wait asks the server who owns the clipboard.
constexpr int kOwnerPollMs = 300;

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The connection Qt talks to the X server on; null when this is not X at all.
xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
  const XcbReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(
          connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, std::strlen(name), name),
          nullptr),
      &std::free);
  return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  if (selection == XCB_ATOM_NONE) return XCB_NONE;
  const XcbReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                    nullptr),
      &std::free);
  return owner ? owner->owner : xcb_window_t{XCB_NONE};
}

// True when the X server names a window of this process as the clipboard's owner. Every id
// this connection makes, Qt's clipboard window among them, carries the connection's base.
bool OwnsClipboard(xcb_connection_t* connection) {
  const xcb_window_t owner = SelectionOwner(connection, Atom(connection, "CLIPBOARD"));
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return owner != XCB_NONE && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool ClipboardManagerPresent(xcb_connection_t* connection) {
  return SelectionOwner(connection, Atom(connection, "CLIPBOARD_MANAGER", true)) != XCB_NONE;
}

// Qt claims the clipboard with the time of the last X event it has seen, and the X server
// ignores a claim older than the current owner's: another copy of the program that claimed
// a moment earlier would win for good. A property change on a window of ours comes back as
// an event stamped with the server's present time, which Qt takes as its own, so the next
// claim carries it. The window is never shown.
class ServerClockWindow final : public QWindow {
 public:
  // Returns once Qt has seen the server's present time (or after kClockWaitMs).
  void CatchUp(xcb_connection_t* connection) {
    create();
    m_property = Atom(connection, "_QUILLARK_CLOCK");
    // An empty append changes nothing but still raises the event.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(winId()),
                        m_property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(kClockWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_loop = nullptr;
  }

 protected:
  // Qt handles the event (and takes its time) right after this returns false.
  bool nativeEvent(const QByteArray&, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && m_loop != nullptr &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_property) {
      m_loop->quit();
    }
    return false;
  }

 private:
  xcb_atom_t m_property = XCB_ATOM_NONE;
  QEventLoop* m_loop = nullptr;
};

}  // namespace

bool SetClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  xcb_connection_t* connection = X11Connection();
  for (int attempt = 1;; ++attempt) {
    clipboard->setText(ToQString(text), QClipboard::Clipboard);
    if (connection == nullptr || OwnsClipboard(connection)) return true;
    if (attempt == kClaimAttempts) return false;
    ServerClockWindow().CatchUp(connection);
  }
}

void KeepClipboardUntilTaken() {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || !OwnsClipboard(connection) || ClipboardManagerPresent(connection)) {
    return;
  }
  // Qt's signal alone can miss the takeover (it drops one stamped no later than its own
  // claim), so the server is also asked now and then.
  const auto quitOnceTaken = [connection] {
    if (!OwnsClipboard(connection)) QCoreApplication::quit();
  };
  QTimer poll;  // also the context of the signal's connection, which ends with the wait
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &poll, quitOnceTaken);
  QObject::connect(&poll, &QTimer::timeout, quitOnceTaken);
  poll.start(kOwnerPollMs);
  // A posted quit may have ended the event loops; exec() starts a fresh one.
  QGuiApplication::exec();
}

}  // namespace platform
