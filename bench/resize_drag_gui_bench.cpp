// A window edge dragged during a flood, through the real program: two Telnet
// panes, each flooded by its own peer on the Linux host with numbered 80-byte
// lines, while another thread sizes the main window fifty times a second for
// 10 s (asynchronous SetWindowPos, as a drag's moves arrive, the client area
// swinging between 1000 x 700 and 1290 x 815) and a third times a WM_NULL
// round trip to it every 10 ms. Prints the round trips during the drag and
// after it, and whether each pane's final view is exactly the tail of its
// stream (no text lost while the panes changed size).
//
// Where the time goes, by what the window holds during the same drag (the
// first argument): "flood" (the default, as above), "full" (each view holding
// the tail of a short stream that was shown before the drag, nothing
// arriving during it), "empty" (the panes open, their views empty) and "none"
// (no pane at all).
//
// Figures only: a slow or lossy run still ends with 0; a run that cannot take
// place at all ends with 1.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gui_bench_probes.hpp"
#include "host_flood_peers.hpp"
#include "pane_gui_rig.hpp"
#include "telnet_panes_setup.hpp"

namespace {

using namespace std::chrono_literals;
using namespace skarvell;
using namespace skarvell::bench;

enum class Holding { flood, full, empty, none };

int paneCount = 2;
std::size_t linesPerPane = 300000;  // 80 bytes each: 24 MB, more than the drag lasts
constexpr auto dragFor = 10s;
constexpr auto moveEvery = 20ms;  // fifty moves a second
constexpr auto pingEvery = 10ms;
constexpr auto shownLimit = 90s;

std::string numberedLine(int pane, std::size_t n) {
  char head[24];
  std::snprintf(head, sizeof head, "p%d line %07zu ", pane, n);
  std::string line(head);
  line.resize(78, static_cast<char>('a' + n % 26));
  return line + "\r\n";
}

// The client size of move k: a triangle between the two sizes, 2 s a swing.
SIZE clientOfMove(long k) {
  const long phase = k % 100;
  const long t = phase < 50 ? phase : 100 - phase;  // 0..50
  return {1000 + static_cast<LONG>(290 * t / 50), 700 + static_cast<LONG>(115 * t / 50)};
}

const char* nameOf(Holding h) {
  switch (h) {
    case Holding::flood: return "flooded during the drag";
    case Holding::full: return "full views, nothing arriving";
    case Holding::empty: return "empty views";
    case Holding::none: return "no panes";
  }
  return "";
}

// Waits until every view shows its stream's last line and its length holds
// still; false after `limit`.
bool shownBeforeTheDrag(const ViewTailReader& reader, const std::vector<HWND>& views, HostFloodPeers& peers) {
  const Clock::time_point start = Clock::now();
  std::vector<LRESULT> lengths(views.size(), -1);
  for (int still = 0; still < 3 && Clock::now() - start < 60s;) {
    std::this_thread::sleep_for(200ms);
    bool same = true;
    for (std::size_t i = 0; i < views.size(); ++i) {
      const bool last = peers.finished(i) &&
                        reader.tail(views[i]).find(numberedLine(static_cast<int>(i), linesPerPane - 1).substr(0, 16)) !=
                            std::string::npos;
      const LRESULT length = gui::sendMessage(views[i], WM_GETTEXTLENGTH, 0, 0);
      same = same && last && length == lengths[i];
      lengths[i] = length;
    }
    still = same ? still + 1 : 0;
  }
  return Clock::now() - start < 60s;
}

int run(Holding holding) {
  if (holding == Holding::full) linesPerPane = 2000;  // 160 KB: the view holds all it keeps
  if (holding == Holding::none) paneCount = 0;
  std::vector<std::string> texts;
  for (int p = 0; p < paneCount; ++p) {
    std::string all;
    all.reserve(linesPerPane * 80);
    for (std::size_t n = 0; n < linesPerPane; ++n) all += numberedLine(p, n);
    texts.push_back(std::move(all));
  }
  HostFloodPeers peers(texts);
  if (!peers.ready()) {
    std::printf("resize_drag_gui_bench: no peers: %s\n", peers.why().c_str());
    return 1;
  }
  gui::PaneRig rig;
  if (!openTelnetPanes(
          rig, "resize_drag_gui_bench", paneCount, [&](std::size_t i) { return peers.port(i); },
          [&](std::size_t i) { return peers.connected(i); }))
    return 1;
  const std::vector<HWND> views = rig.views();
  HWND main = rig.program().mainWindow();
  const ViewTailReader reader(main);
  if (!reader.ready()) {
    std::printf("resize_drag_gui_bench: the views cannot be read (error %lu)\n", GetLastError());
    return 1;
  }
  RECT outer{}, inner{};
  GetWindowRect(main, &outer);
  GetClientRect(main, &inner);
  const int extraWidth = (outer.right - outer.left) - inner.right;
  const int extraHeight = (outer.bottom - outer.top) - inner.bottom;

  if (holding == Holding::full) {
    if (!peers.go() || !shownBeforeTheDrag(reader, views, peers)) {
      std::printf("resize_drag_gui_bench: the streams were not shown before the drag\n");
      return 1;
    }
  }
  Pinger pings(main, pingEvery, 120s);
  if (holding == Holding::flood && !peers.go()) {
    std::printf("resize_drag_gui_bench: the peers did not all start sending\n");
    return 1;
  }
  const Clock::time_point dragStart = Clock::now();
  long moves = 0;
  for (; Clock::now() - dragStart < dragFor; ++moves) {
    const SIZE client = clientOfMove(moves);
    SetWindowPos(main, nullptr, 0, 0, client.cx + extraWidth, client.cy + extraHeight,
                 SWP_ASYNCWINDOWPOS | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::this_thread::sleep_until(dragStart + (moves + 1) * moveEvery);
  }
  const Clock::time_point dragEnd = Clock::now();
  // The drag ends at its last size; the window gets there once it has worked through the moves.
  const SIZE last = clientOfMove(moves - 1);
  const bool reached = gui::waitUntil(
      [&] {
        const SIZE now = rig.program().clientSize();
        return now.cx == last.cx && now.cy == last.cy;
      },
      30s);
  const Clock::time_point sizeReached = Clock::now();

  int shown = 0;
  std::vector<bool> visible(static_cast<std::size_t>(paneCount), false);
  if (holding == Holding::empty) shown = paneCount;  // nothing to show
  while (shown < paneCount && Clock::now() - dragStart < shownLimit && IsWindow(main)) {
    std::this_thread::sleep_for(100ms);
    for (int p = 0; p < paneCount; ++p) {
      const auto i = static_cast<std::size_t>(p);
      if (visible[i] || !peers.finished(i)) continue;
      if (reader.tail(views[i]).find(numberedLine(p, linesPerPane - 1).substr(0, 16)) != std::string::npos) {
        visible[i] = true;
        ++shown;
      }
    }
  }
  // Older text may still fill in; read once the lengths hold still.
  std::vector<LRESULT> lengths(views.size(), -1);
  for (int still = 0, rounds = 0; still < 3 && rounds < 50 && IsWindow(main); ++rounds) {
    std::this_thread::sleep_for(200ms);
    bool same = true;
    for (std::size_t i = 0; i < views.size(); ++i) {
      const LRESULT length = gui::sendMessage(views[i], WM_GETTEXTLENGTH, 0, 0);
      same = same && length == lengths[i];
      lengths[i] = length;
    }
    still = same ? still + 1 : 0;
  }
  pings.stop();

  std::printf("resize_drag_gui_bench (%s): %d Telnet panes of the real program, %zu lines of 80 bytes each, "
              "the window sized %ld times in %.1f s (asynchronous SetWindowPos every %lld ms)\n",
              nameOf(holding), paneCount, holding == Holding::empty ? std::size_t{0} : linesPerPane, moves, secondsBetween(dragStart, dragEnd),
              static_cast<long long>(moveEvery.count()));
  if (!IsWindow(main)) reportWindowGone(rig.program(), "DRAG");
  std::printf("  the window reached the drag's last size %.2f s after the drag ended%s\n",
              secondsBetween(dragEnd, sizeReached), reached ? "" : " (NOT within 30 s)");
  int exact = 0;
  for (int p = 0; p < paneCount && IsWindow(main) && holding != Holding::empty; ++p) {
    const auto i = static_cast<std::size_t>(p);
    std::string tail = reader.tail(views[i], ViewTailReader::mostChars);
    dropCursorBlank(tail);  // the cursor's cell, which the stream never sent
    const std::size_t matching = matchingTail(texts[i], tail, withoutLineEnds);
    const std::size_t chars = withoutLineEnds(tail).size();
    // A view that holds all of its stream (a short one) also holds the pane's banner before it.
    const bool whole = !tail.empty() && (matching == chars || matching == withoutLineEnds(texts[i]).size()) && visible[i];
    exact += whole ? 1 : 0;
    std::printf("  pane %d: last line %s; final view %s (%zu of %zu characters match, line ends aside)\n", p,
                visible[i] ? "visible" : "NOT VISIBLE", whole ? "the exact tail of its stream" : "NOT its tail",
                matching, chars);
  }
  if (holding != Holding::empty) std::printf("  panes with no text lost: %d of %d\n", exact, paneCount);
  std::printf("  WM_NULL round trips every %lld ms (target during the drag: every answer within 50 ms)\n",
              pings.periodMs());
  std::printf("    during the drag: %s\n", roundTripFigures(pings.millisBetween(dragStart, dragEnd)).c_str());
  std::printf("    from the drag's end to its last size: %s\n",
              roundTripFigures(pings.millisBetween(dragEnd, sizeReached)).c_str());
  std::printf("    in all: %s", roundTripFigures(pings.millis()).c_str());
  if (pings.unanswered() > 0) std::printf(" (%d unanswered within %u ms)", pings.unanswered(), Pinger::limitMs);
  std::printf("\n");
  rig.program().close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string asked = argc > 1 ? argv[1] : "flood";
  for (const Holding h : {Holding::flood, Holding::full, Holding::empty, Holding::none})
    if (asked == (h == Holding::flood ? "flood" : h == Holding::full ? "full" : h == Holding::empty ? "empty" : "none"))
      return run(h);
  std::printf("resize_drag_gui_bench: flood, full, empty or none\n");
  return 1;
}
