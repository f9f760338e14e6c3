// Find in a full pane view of the real program: a peer fills one pane with
// 12,000 numbered lines (the pane's text near its trim) and another with
// 50,000 one-letter lines (the most paragraphs a view holds, the slowest to
// search), and a third with the first's lines and then a line every 2 ms
// throughout, and Find Next looks for the last of the lines from the view's
// start,
// five times a pane, while a thread times a WM_NULL round trip to the main
// window every millisecond: how long a user's input waits while a search
// runs. Prints the time to the match and the round trips' figures.
#include <cstdio>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "find_box_driver.hpp"
#include "gui_bench_probes.hpp"
#include "pane_gui_rig.hpp"
#include "support/script_server.hpp"

namespace skarvell::bench {
namespace {

using namespace std::chrono_literals;

struct Shape {
  const char* what;
  int lines;
  bool numbered;  // "00042 thread", else "x"
  bool trickle;   // after the lines, a line every 2 ms while the searches run
  const char* last;
};

std::string text(const Shape& shape) {
  std::string out;
  char line[32];
  for (int n = 0; n < shape.lines; ++n) {
    if (!shape.numbered) {
      out += "x\r\n";
      continue;
    }
    std::snprintf(line, sizeof line, "%05d thread\r\n", n);
    out += line;
  }
  return out + shape.last + "\r\n";
}

}  // namespace
}  // namespace skarvell::bench

int main() {
  using namespace skarvell;
  using namespace skarvell::bench;
  const Shape shapes[] = {{"12,000 lines of 12", 12000, true, false, "numbered lines end"},
                          {"50,000 lines of 1", 50000, false, false, "short lines end"},
                          {"the same, output on", 12000, true, true, "numbered lines end"}};
  constexpr int paneCount = static_cast<int>(std::size(shapes));
  std::atomic<bool> done{false};
  std::atomic<int> connection{0};
  test::ScriptServer server(
      [&](test::ScriptPeer& peer) {
        const Shape& shape = shapes[connection++ % paneCount];
        peer.send(text(shape));
        char line[32];
        for (int i = 0; i < 60000 && !done; ++i) {
          if (shape.trickle) {
            std::snprintf(line, sizeof line, "trickle %06d\r\n", i);
            peer.send(line);
          }
          std::this_thread::sleep_for(2ms);
        }
      },
      paneCount);
  gui::PaneRig rig;
  if (!rig.ready()) {
    std::puts("find gui bench: the program did not start");
    return 0;
  }
  std::printf("find in a full pane view (Find Next from the start for the last line, 5 times a pane)\n");
  const DWORD pid = rig.program().pid();
  long fullLength = 0;  // the first pane's view, filled
  for (int pane = 0; pane < paneCount; ++pane) {
    if (!rig.connect(gui::protocolIndexTelnet, "127.0.0.1", std::to_string(server.port())) ||
        !rig.waitForText(static_cast<std::size_t>(pane), shapes[pane].last, 60s)) {
      std::printf("  %s: the pane did not fill\n", shapes[pane].what);
      continue;
    }
    HWND view = rig.view(static_cast<std::size_t>(pane));
    // The view fills in older text at its front after the newest shows; it is full once its length holds.
    // (With output on it never holds: until it holds as much as the first pane's.)
    long length = 0;
    const gui::RemoteBlock block(pid, 64);
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(200ms);
      const long now = block.viewLength(view, 0);
      if (shapes[pane].trickle ? now >= fullLength : now == length && now > 0) break;
      length = now;
    }
    if (pane == 0) fullLength = length;
    const auto selected = [&] {
      CHARRANGE range{0, 0};
      if (!block.put(32, &range, sizeof range)) return false;
      gui::sendMessage(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(block.at(32)));
      block.get(32, &range, sizeof range);
      return range.cpMax > range.cpMin;
    };
    gui::paneMenuCommand(rig.program(), PaneCommand::find, pane);
    HWND box = nullptr;
    gui::waitUntil([&] { return (box = gui::findBoxOf(pid)) != nullptr; }, 15s);
    if (box == nullptr) {
      std::printf("  %s: no Find box\n", shapes[pane].what);
      continue;
    }
    std::vector<double> searches;
    Pinger pinger(rig.program().mainWindow(), 1ms, 120s);
    std::vector<std::pair<Clock::time_point, Clock::time_point>> searching;
    for (int round = 0; round < 5; ++round) {
      // Nothing selected: the search goes down from the view's start, to its
      // last line. The view's scroll to its start is painted first.
      gui::sendMessage(view, EM_SETSEL, 0, 0);
      std::this_thread::sleep_for(100ms);
      const Clock::time_point pressed = Clock::now();
      gui::pressFindNext(box, shapes[pane].last, true, round % 2 == 1);
      const bool found = gui::waitUntil(selected, 60s);
      if (found) searches.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
      searching.emplace_back(pressed, Clock::now());
    }
    const Clock::time_point end = Clock::now();
    // The same selection made and scrolled to without a search, for comparison:
    // what showing the match costs.
    for (int round = 0; round < 5; ++round) {
      gui::sendMessage(view, EM_SETSEL, 0, 0);
      gui::sendMessage(view, EM_SCROLLCARET, 0, 0);
      std::this_thread::sleep_for(30ms);
      gui::sendMessage(view, EM_SETSEL, static_cast<WPARAM>(length - 20), length - 1);
      gui::sendMessage(view, EM_SCROLLCARET, 0, 0);
      std::this_thread::sleep_for(30ms);
    }
    const Clock::time_point shown = Clock::now();
    pinger.stop();
    std::vector<double> during;
    for (const auto& [from, to] : searching) {
      const std::vector<double> these = pinger.millisBetween(from, to);
      during.insert(during.end(), these.begin(), these.end());
    }
    const std::vector<double> showing = pinger.millisBetween(end, shown);
    std::printf("  %-20s view %6ld chars: to the match median %.0f ms, longest %.0f ms; "
                "WM_NULL (%zu) median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                shapes[pane].what, length, percentile(searches, 0.5), largest(searches), during.size(),
                percentile(during, 0.5), percentile(during, 0.99), largest(during));
    std::printf("  %-20s the same selection and scroll without a search: WM_NULL (%zu) median %.2f ms, max %.2f ms\n",
                "", showing.size(), percentile(showing, 0.5), largest(showing));
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    gui::waitUntil([&] { return gui::findBoxOf(pid) == nullptr; }, 10s);
  }
  done = true;
  return 0;
}
