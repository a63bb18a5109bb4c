// xdg-open started as a child of its own session and watched without blocking the window.
#include "platform/desktop/desktop_open.h"

#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "platform/desktop/spawn.h"

namespace platform {
namespace {

constexpr int kPollMs = 20;
constexpr int kVerdictMs = 2000;  // a handler still running by then has taken the address
constexpr int kReapPollMs = 1000;  // after the verdict, only its end is awaited

struct Watch {
  QElapsedTimer clock;
  bool reported = false;
  OpenResult done;
};

// Reaps `pid` when it ends and reports its outcome once: its exit status, or success when
// it is still running after kVerdictMs (it is reaped later all the same).
void WatchHandler(pid_t pid, OpenResult done) {
  auto* timer = new QTimer(QCoreApplication::instance());
  auto watch = std::make_shared<Watch>();
  watch->clock.start();
  watch->done = std::move(done);
  QObject::connect(timer, &QTimer::timeout, [timer, pid, watch] {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0 && watch->clock.elapsed() < kVerdictMs) return;
    if (!watch->reported && watch->done) {
      const bool exitedCleanly = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      watch->done(ended == 0 || exitedCleanly);
    }
    watch->reported = true;
    if (ended == 0) {
      timer->setInterval(kReapPollMs);
    } else {
      timer->deleteLater();
    }
  });
  timer->start(kPollMs);
}

void Report(const OpenResult& done, bool opened) {
  if (done) QTimer::singleShot(0, QCoreApplication::instance(), [done, opened] { done(opened); });
}

}  // namespace

void OpenWithDefaultHandler(const std::string& address, OpenResult done) {
  if (address.empty() || address.front() == '-') return Report(done, false);
  const std::optional<pid_t> pid = SpawnInNewSession({"xdg-open", address});
  if (!pid) return Report(done, false);
  WatchHandler(*pid, std::move(done));
}

}  // namespace platform
