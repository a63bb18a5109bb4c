// Start-up time of windowed programs under X: from the moment a program is spawned to its
// first top-level window being mapped, and to that window showing painted content.
//   startup_probe RUNS PROGRAM...
// Each program is started RUNS times without arguments, the programs taking turns so that
// they share the machine's moods; one warm-up round comes first and is not counted. Prints
// every run, then per program the median, minimum and maximum in milliseconds, and with two
// programs the ratio of their median times to a painted window.
//
// Mapped: the MapNotify of a top-level window whose _NET_WM_PID is the child's pid (the root
// window's substructure events; no window manager may run). Painted: the window's pixels,
// read back with XGetImage every 0.2 ms after the map, are no longer all equal. The X server
// must paint the root black (Xvfb -br): a window that has not drawn itself yet shows the
// root through it, which is then uniform.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(20);

struct Timing {
  double mappedMs;
  double paintedMs;
};

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that went away between the event and our request is not an error here.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

long WindowPid(Display* display, Window window) {
  static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

bool NextEvent(Display* display, XEvent* event, Clock::time_point deadline) {
  while (XPending(display) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  XNextEvent(display, event);
  return true;
}

// The top-level window of process `pid` that is mapped next, or None when time runs out.
Window WaitForMap(Display* display, pid_t pid, Clock::time_point deadline) {
  XEvent event;
  while (NextEvent(display, &event, deadline)) {
    if (event.type == MapNotify && !event.xmap.override_redirect &&
        WindowPid(display, event.xmap.window) == pid) {
      return event.xmap.window;
    }
  }
  return None;
}

bool ShowsPaintedContent(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < image->height && !varied; ++y) {
    for (int x = 0; x < image->width && !varied; ++x) varied = XGetPixel(image, x, y) != first;
  }
  XDestroyImage(image);
  return varied;
}

bool WaitForPaint(Display* display, Window window, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (ShowsPaintedContent(display, window)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// One start of `program`; false when it showed no painted window in time.
bool MeasureOnce(Display* display, const std::string& program, Timing* timing) {
  XSync(display, True);  // events of earlier runs are dropped
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "startup_probe: cannot start %s\n", program.c_str());
    return false;
  }
  const Clock::time_point deadline = start + kGiveUp;
  const Window window = WaitForMap(display, pid, deadline);
  timing->mappedMs = MillisecondsSince(start);
  const bool painted = window != None && WaitForPaint(display, window, deadline);
  timing->paintedMs = MillisecondsSince(start);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return painted;
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintSummary(const char* what, const std::vector<double>& values) {
  std::printf("  %-8s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", what, Median(values),
              *std::min_element(values.begin(), values.end()),
              *std::max_element(values.begin(), values.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: startup_probe RUNS PROGRAM...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::vector<std::string> programs(argv + 2, argv + argc);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup_probe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  std::vector<std::vector<Timing>> timings(programs.size());
  for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches up
    for (std::size_t p = 0; p < programs.size(); ++p) {
      Timing timing{};
      if (!MeasureOnce(display, programs[p], &timing)) {
        std::fprintf(stderr, "startup_probe: %s showed no painted window\n", programs[p].c_str());
        return 1;
      }
      if (run == 0) continue;
      timings[p].push_back(timing);
      std::printf("run %2d  %-24s mapped %7.1f ms  painted %7.1f ms\n", run,
                  BaseName(programs[p]).c_str(), timing.mappedMs, timing.paintedMs);
    }
  }
  std::vector<double> paintedMedians;
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::vector<double> mapped, painted;
    for (const Timing& t : timings[p]) {
      mapped.push_back(t.mappedMs);
      painted.push_back(t.paintedMs);
    }
    std::printf("%s (%d runs)\n", BaseName(programs[p]).c_str(), runs);
    PrintSummary("mapped", mapped);
    PrintSummary("painted", painted);
    paintedMedians.push_back(Median(painted));
  }
  if (programs.size() == 2) {
    std::printf("ratio of the painted medians, first / second: %.2f\n",
                paintedMedians[0] / paintedMedians[1]);
  }
  XCloseDisplay(display);
  return 0;
}
