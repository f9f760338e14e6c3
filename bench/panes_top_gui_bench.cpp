// Ten panes of the real program each running `busybox top -d 1` over a real
// busybox telnetd on loopback: a full screen redrawn every second in every
// pane. For about ten seconds a thread times a WM_NULL round trip to the main
// window every 10 ms; a round trip holds at most the one message the window
// was in when it came plus its own, so their p99 and maximum bound how long
// single output messages keep the window (the aim: every one within 8 ms).
// The program does not time its output messages itself (nor tell anyone),
// so these round trips are the figure for them. Top draws its header in
// reverse video, so the panes carry a rendition on every refresh.
// Beside them, the CPU time the window's thread spent over the same seconds,
// as far as the system tells it for another process's thread (the process's
// own total is left out: under Wine it comes out below its thread's).
//
// Figures only: a slow run still ends with 0; a run that cannot take place
// at all (no program, no telnetd, no connection) ends with 1.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui_bench_probes.hpp"
#include "pane_gui_rig.hpp"
#include "telnet_panes_setup.hpp"
#include "support/telnetd.hpp"

namespace {

using namespace std::chrono_literals;
using namespace skarvell;
using namespace skarvell::bench;

constexpr int paneCount = 10;
constexpr auto measureFor = 10s;
constexpr auto pingEvery = 10ms;
constexpr double messageAimMs = 8;

// Kernel plus user time, in seconds, of a thread of another program;
// nothing when the system does not tell.
std::optional<double> cpuSeconds(HANDLE thread) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return std::nullopt;
  auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

struct CpuProbe {
  HANDLE handle = nullptr;
  std::optional<double> from;
  ~CpuProbe() {
    if (handle) CloseHandle(handle);
  }
  void begin() { from = handle ? cpuSeconds(handle) : std::nullopt; }
  // The share of one core used since begin(), in percent.
  std::optional<double> percentOver(double seconds) const {
    const auto to = handle ? cpuSeconds(handle) : std::nullopt;
    if (!from || !to || seconds <= 0) return std::nullopt;
    return (*to - *from) / seconds * 100;
  }
};

void printPercent(const char* what, const std::optional<double>& share) {
  if (share)
    std::printf("  CPU time of %s: %.1f %% of one core\n", what, *share);
  else
    std::printf("  CPU time of %s: not told by the system\n", what);
}

int run() {
  const Clock::time_point benchStart = Clock::now();
  test::Telnetd server;
  if (!server.ok()) {
    std::printf("panes_top_gui_bench: %s\n", server.why().c_str());
    return 1;
  }
  gui::PaneRig rig;
  if (!openTelnetPanes(rig, "panes_top_gui_bench", paneCount, [&](std::size_t) { return server.port(); }))
    return 1;
  // Each shell gets the command once it prompts (or after the wait for it).
  for (int p = 0; p < paneCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    gui::waitUntil([&] { return rig.paneText(i).find("# ") != std::string::npos ||
                                rig.paneText(i).find("$ ") != std::string::npos; },
                   5s);
    rig.type(i, "busybox top -d 1\r");
  }
  int running = 0;
  for (int p = 0; p < paneCount; ++p)
    if (rig.waitForText(static_cast<std::size_t>(p), "PID", 15s)) ++running;
  const std::vector<HWND> views = rig.views();
  const gui::Rect viewRect = rig.program().childRect(views.front());
  HWND main = rig.program().mainWindow();

  CpuProbe windowThread{OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetWindowThreadProcessId(main, nullptr))};
  windowThread.begin();
  const Clock::time_point from = Clock::now();
  Pinger pings(main, pingEvery, std::chrono::duration_cast<std::chrono::seconds>(measureFor + 5s));
  std::this_thread::sleep_for(measureFor);
  pings.stop();
  const double seconds = secondsBetween(from, Clock::now());
  const auto threadShare = windowThread.percentOver(seconds);
  const bool programEnded = !IsWindow(main);

  std::printf("panes_top_gui_bench: %d panes (views %d x %d) of the real program, each with `busybox top -d 1` over "
              "busybox telnetd, for %.1f s\n",
              paneCount, viewRect.width, viewRect.height, seconds);
  if (programEnded) reportWindowGone(rig.program(), "RUN");
  std::printf("  panes showing top: %d of %d\n", running, paneCount);
  const auto& ms = pings.millis();
  long over = 0;
  for (double m : ms) over += m > messageAimMs ? 1 : 0;
  std::printf("  WM_NULL round trips every %lld ms: %zu, median %.1f ms, p99 %.1f ms, max %.1f ms; %ld over %.0f ms "
              "(the aim: every output message within %.0f ms, so p99 and max within it)",
              pings.periodMs(), ms.size(), percentile(ms, 0.5), percentile(ms, 0.99), largest(ms), over, messageAimMs,
              messageAimMs);
  if (pings.unanswered() > 0) std::printf(" (%d unanswered within %u ms)", pings.unanswered(), Pinger::limitMs);
  std::printf("\n  (the program does not expose its output messages' durations: a round trip waits for at most the "
              "message the window was in and its own, so the maximum comes within %lld ms of the longest)\n",
              pings.periodMs());
  printPercent("the window's thread", threadShare);
  for (int p = 0; p < paneCount && !programEnded; ++p) rig.type(static_cast<std::size_t>(p), "q");
  std::printf("  bench ran %.1f s\n", secondsBetween(benchStart, Clock::now()));
  return 0;
}

}  // namespace

int main() { return run(); }
