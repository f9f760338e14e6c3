// A Telnet flood through the real program: a peer on the Linux host (outside
// Wine, as a device is outside the machine) sends over loopback 20 MB of
// numbered 80-column lines into one pane as fast as TCP takes them, while a
// thread times a WM_NULL round trip to the main window every 10 ms. Prints
// when the peer finished, when the last line showed in the pane's view (and
// how long after the peer finished), the round trips' median, p99 and
// maximum during the flood and while the view then fills in its older text,
// and whether the view ends with exactly the tail of what was sent (nothing
// lost on the way).
//
// Figures only: a slow or lossy run still ends with 0; a run that cannot
// take place at all (no program, no connection) ends with 1.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "desktop/main_window.hpp"
#include "gui_bench_probes.hpp"
#include "host_flood_peers.hpp"
#include "pane_gui_rig.hpp"
#include "panes/output_pipeline.hpp"
#include "telnet_panes_setup.hpp"

namespace {

using namespace std::chrono_literals;
using namespace skarvell;
using namespace skarvell::bench;

constexpr std::size_t lineCount = 262144;  // 80 bytes each: 20 MiB
constexpr auto visibleLimit = 100s;        // from the first byte sent
constexpr auto pingEvery = 10ms;
constexpr auto pollEvery = 5ms;
constexpr auto settleLimit = 20s;  // for the view to hold still after the last line showed

// Line n: "line 0000042 " and a letter up to 78 characters, then CR LF.
std::string numberedLine(std::size_t n) {
  char head[16];
  std::snprintf(head, sizeof head, "line %07zu ", n);
  std::string line(head);
  line.resize(78, static_cast<char>('a' + n % 26));
  return line + "\r\n";
}

std::string floodText() {
  std::string all;
  all.reserve(lineCount * 80);
  for (std::size_t n = 0; n < lineCount; ++n) all += numberedLine(n);
  return all;
}

int run() {
  const Clock::time_point benchStart = Clock::now();
  const std::string text = floodText();
  const std::string lastNumber = numberedLine(lineCount - 1).substr(0, 13);  // "line 0262143 "
  HostFloodPeers peer({text});
  if (!peer.ready()) {
    std::printf("flood_gui_bench: no peer: %s\n", peer.why().c_str());
    return 1;
  }

  gui::PaneRig rig;
  if (!openTelnetPanes(
          rig, "flood_gui_bench", 1, [&](std::size_t) { return peer.port(0); },
          [&](std::size_t) { return peer.connected(0); }))
    return 1;
  HWND view = rig.view(0);
  HWND main = rig.program().mainWindow();
  const ViewTailReader reader(main);
  if (!reader.ready()) {
    std::printf("flood_gui_bench: the view cannot be read (error %lu)\n", GetLastError());
    return 1;
  }

  Pinger pings(main, pingEvery, std::chrono::duration_cast<std::chrono::seconds>(visibleLimit + 60s));
  if (!peer.go()) {
    std::printf("flood_gui_bench: the peer did not start sending\n");
    return 1;
  }
  const Clock::time_point start = *peer.started(0);
  Clock::time_point visibleAt{};
  bool visible = false;
  int polls = 0;
  while (Clock::now() - start < visibleLimit) {
    std::this_thread::sleep_for(pollEvery);
    // While the program changes a view it holds its drawing (the view is not
    // visible then, and its rows are laid out only once drawing is on again):
    // what it holds is on the screen only while it is visible.
    if (!IsWindowVisible(view) && IsWindow(main)) continue;
    const std::string tail = reader.tail(view);
    ++polls;
    if (!IsWindow(main)) break;  // the program ended
    if (tail.find(lastNumber) != std::string::npos) {
      visibleAt = Clock::now();
      visible = true;
      break;
    }
  }
  const Clock::time_point floodShown = Clock::now();
  const bool programEnded = !IsWindow(main);

  // The view may still fill in older text before the newest; its final text
  // is read once its length holds still.
  const Clock::time_point settleFrom = Clock::now();
  Clock::time_point lastChange = settleFrom;
  LRESULT lastLength = gui::sendMessage(view, WM_GETTEXTLENGTH, 0, 0);
  int still = 0;
  while (!programEnded && still < 3 && Clock::now() - settleFrom < settleLimit) {
    std::this_thread::sleep_for(200ms);
    const LRESULT length = gui::sendMessage(view, WM_GETTEXTLENGTH, 0, 0);
    if (length != lastLength) lastChange = Clock::now();
    still = length == lastLength ? still + 1 : 0;
    lastLength = length;
  }
  pings.stop();
  const Clock::time_point settled = Clock::now();
  const gui::Rect viewRect = rig.program().childRect(view);
  const std::string shown = reader.tail(view, ViewTailReader::mostChars);

  const std::string shownClean = oneLineEnd(shown);
  // How much of the view's end is the stream's end; all of it when exact.
  const std::size_t matching = matchingTail(text, shown, oneLineEnd);
  const bool exactTail = !shownClean.empty() && matching == shownClean.size();

  std::printf("flood_gui_bench: %zu lines of 80 bytes over Telnet into one pane (view %d x %d) of the real program\n",
              lineCount, viewRect.width, viewRect.height);
  if (programEnded) reportWindowGone(rig.program(), "FLOOD");
  const std::optional<Clock::time_point> finished = peer.finished(0);
  if (finished)
    std::printf("  bytes sent: %zu; the peer finished after %.2f s\n", text.size(), secondsBetween(start, *finished));
  else
    std::printf("  the peer did NOT FINISH sending\n");
  if (visible) {
    std::printf("  last line visible after %.2f s from the first byte: %.2f MB/s\n", secondsBetween(start, visibleAt),
                static_cast<double>(text.size()) / secondsBetween(start, visibleAt) / 1e6);
    std::printf("  last line visible %.2f s after the peer finished (target at most 1 s)\n",
                finished ? secondsBetween(*finished, visibleAt) : 0.0);
  }
  else if (!programEnded)
    std::printf("  last line not visible after %.0f s: did not finish\n",
                std::chrono::duration<double>(visibleLimit).count());
  std::printf("  view read %d times during the flood, then the final text\n", polls);
  std::printf("  WM_NULL round trips every %lld ms (target: p99 at most 10 ms)\n",
              static_cast<long long>(pingEvery.count()));
  std::printf("    from the first byte until the last line showed: %s\n",
              roundTripFigures(pings.millisBetween(start, floodShown)).c_str());
  std::printf("    then while the view filled in older text, %.1f s: %s\n", secondsBetween(floodShown, settled),
              roundTripFigures(pings.millisBetween(floodShown, settled)).c_str());
  std::printf("    in all: %s", roundTripFigures(pings.millis()).c_str());
  if (pings.unanswered() > 0) std::printf(" (%d unanswered within %u ms)", pings.unanswered(), Pinger::limitMs);
  if (exactTail)
    std::printf("\n  final view: %zu characters (line ends as one), the exact tail of the stream (0 bytes lost); ",
                shownClean.size());
  else
    std::printf("\n  final view: %zu characters (line ends as one), NOT the exact tail of the stream: "
                "only its last %zu are; ", shownClean.size(), matching);
  if (programEnded)
    std::printf("\n");
  else if (still >= 3)
    std::printf("it last changed %.2f s after the end of the wait for the last line\n",
                secondsBetween(settleFrom, lastChange));
  else
    std::printf("it was still changing %.0f s after the end of the wait for the last line\n",
                std::chrono::duration<double>(settleLimit).count());
  std::printf("  bench ran %.1f s\n", secondsBetween(benchStart, Clock::now()));
  return 0;
}

}  // namespace

int main() { return run(); }
