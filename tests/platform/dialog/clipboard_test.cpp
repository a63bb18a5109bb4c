// The clipboard against a real X server (the suite runs under tests/support/in_xvfb.sh): a
// second client claims the clipboard at the moments that make Qt's claim fail, or make Qt
// miss the takeover, and what the program says and does must follow the server.
#include "platform/dialog/clipboard.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Another program on the display: a window of its own, the server's time, claims of the
// clipboard at the time it chooses.
class OtherClient {
 public:
  OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    m_clipboard = Atom("CLIPBOARD");
    m_touch = Atom("_TEST_TOUCH");
  }
  ~OtherClient() { xcb_disconnect(m_connection); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  xcb_window_t Window() const { return m_window; }
  xcb_atom_t TouchAtom() const { return m_touch; }

  // Changes nothing of `window` but raises a property event (to every client watching it)
  // and returns the server time stamped on it.
  xcb_timestamp_t Touch(xcb_window_t window) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, window, m_touch, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(m_connection);
    for (;;) {
      const XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(m_connection), &std::free);
      if (!event) return XCB_CURRENT_TIME;
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (notify->window == window && notify->atom == m_touch) return notify->time;
    }
  }

  void Claim(xcb_timestamp_t time) {
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, time);
    xcb_flush(m_connection);
  }

  xcb_window_t ClipboardOwner() {
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection,
                                      xcb_get_selection_owner(m_connection, m_clipboard), nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t{XCB_NONE};
  }

 private:
  xcb_atom_t Atom(const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection,
                              xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  xcb_connection_t* m_connection;
  xcb_window_t m_window = XCB_NONE;
  xcb_atom_t m_clipboard = XCB_ATOM_NONE;
  xcb_atom_t m_touch = XCB_ATOM_NONE;
};

// A window of Qt's that notes when Qt has handled the other client's touch of it.
class WatchedWindow final : public QWindow {
 public:
  explicit WatchedWindow(xcb_atom_t touch) : m_touch(touch) { create(); }
  bool touched = false;

 protected:
  bool nativeEvent(const QByteArray&, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_touch) {
      touched = true;
    }
    return false;
  }

 private:
  xcb_atom_t m_touch;
};

// Qt claims the clipboard with the time of the last event it handled. One event both clients
// see makes that time known to the other client: returned here.
xcb_timestamp_t ShareQtsTime(OtherClient& other) {
  WatchedWindow window(other.TouchAtom());
  const xcb_timestamp_t time = other.Touch(static_cast<xcb_window_t>(window.winId()));
  while (!window.touched) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return time;
}

bool MadeByQt(xcb_window_t window) {
  const xcb_setup_t* setup =
      xcb_get_setup(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
  return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

int g_ignoredClaims = 0;

void CountIgnoredClaims(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains(QStringLiteral("Cannot set X11 selection owner"))) ++g_ignoredClaims;
}

TEST(Clipboard, AClaimTheServerIgnoredIsMadeAgainUntilThisProcessOwnsTheClipboard) {
  OtherClient other;
  const xcb_timestamp_t qtsTime = ShareQtsTime(other);
  xcb_timestamp_t later = other.Touch(other.Window());
  while (later <= qtsTime) later = other.Touch(other.Window());
  other.Claim(later);
  ASSERT_EQ(other.ClipboardOwner(), other.Window());

  g_ignoredClaims = 0;
  const QtMessageHandler previous = qInstallMessageHandler(CountIgnoredClaims);
  const bool copied = platform::SetClipboardText("http://www.test/pub/a");
  qInstallMessageHandler(previous);
  ASSERT_GE(g_ignoredClaims, 1) << "Qt's first claim, older than the other's, was to be ignored";
  EXPECT_TRUE(copied);
  EXPECT_TRUE(MadeByQt(other.ClipboardOwner()));
}

// Qt drops a takeover stamped with the time of its own claim and goes on believing it owns
// the clipboard; the wait must end all the same, whether the takeover came before it began
// or while it ran. Qt may have seen a later event than the shared one before it claimed (a
// slow run sees more of them), and then the takeover at the shared time has no effect: that
// run takes the clipboard at the current time instead, which shows nothing, and is tried
// again.
TEST(Clipboard, TheWaitEndsOnceTheServerNamesAnotherOwnerThoughQtMissedTheTakeover) {
  constexpr int kAttempts = 5;
  for (const bool duringTheWait : {false, true}) {
    SCOPED_TRACE(duringTheWait ? "taken during the wait" : "taken before the wait");
    bool shown = false;
    for (int attempt = 0; attempt < kAttempts && !shown; ++attempt) {
      OtherClient other;
      const xcb_timestamp_t qtsTime = ShareQtsTime(other);
      ASSERT_TRUE(platform::SetClipboardText("http://www.test/pub/a"));
      const auto takeOver = [&other, &shown, qtsTime] {
        other.Claim(qtsTime);
        shown = other.ClipboardOwner() == other.Window();
        if (!shown) other.Claim(XCB_CURRENT_TIME);
      };
      if (duringTheWait) {
        QTimer::singleShot(0, takeOver);
      } else {
        takeOver();
      }
      // Only a wait that never ends reaches this: it would hold the test for ever.
      bool hung = false;
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [&hung] {
        hung = true;
        QCoreApplication::exit();
      });
      guard.start(20000);
      platform::KeepClipboardUntilTaken();
      EXPECT_FALSE(hung);
      EXPECT_EQ(other.ClipboardOwner(), other.Window());
    }
    EXPECT_TRUE(shown) << "no takeover at Qt's own time in " << kAttempts << " attempts";
  }
}

}  // namespace
