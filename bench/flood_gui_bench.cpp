// Telnet floods through the real program: a peer on the Linux host (outside
// Wine, as a device is outside the machine) sends over loopback 20 MiB of
// numbered 80-column lines into one pane as fast as TCP takes them, while a
// thread times a WM_NULL round trip to the main window every 10 ms. Two
// floods, each into a fresh program: plain lines, then lines as a coloured
// directory listing prints them (three SGR runs a line: bold blue, bold
// green and a 256-colour orange, each reset after its name), so that the
// cost of renditions shows beside the same bytes' worth without them.
// Prints for each when the peer finished, when the last line showed in the
// pane's view (and how long after the peer finished), the round trips'
// median, p99 and maximum during the flood and while the view then fills in
// its older text, and whether the view ends with exactly the tail of what
// was sent (nothing lost on the way): for the coloured flood, the tail of its
// visible text, the SGR sequences it holds taken out (the view holds no
// escapes), and how its last line's three names look in the view (read from
// its character format); then a table of both.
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
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/main_window.hpp"
#include "gui_bench_probes.hpp"
#include "host_flood_peers.hpp"
#include "pane_gui_rig.hpp"
#include "panes/output_pipeline.hpp"
#include "telnet_panes_setup.hpp"
#include "view_format_reader.hpp"
#include "common/wide_text_win.hpp"

namespace {

using namespace std::chrono_literals;
using namespace skarvell;
using namespace skarvell::bench;

constexpr std::size_t floodBytes = 20u << 20;
constexpr auto visibleLimit = 100s;        // from the first byte sent
constexpr auto pingEvery = 10ms;
constexpr auto pollEvery = 5ms;
constexpr auto settleLimit = 20s;  // for the view to hold still after the last line showed

// Plain line n: "line 0000042 " and a letter up to 78 characters, then CR LF.
std::string numberedLine(std::size_t n) {
  char head[16];
  std::snprintf(head, sizeof head, "line %07zu ", n);
  std::string line(head);
  line.resize(78, static_cast<char>('a' + n % 26));
  return line + "\r\n";
}

// Coloured line n: three names in columns of 26, as `ls --color` in a wide
// pane prints them, 78 visible characters in all (the last name runs to the
// end, so that no blank is left at the line's end for a view to drop).
std::string colouredLine(std::size_t n) {
  char dir[16], run[20], pack[20];
  std::snprintf(dir, sizeof dir, "dir-%07zu", n);
  std::snprintf(run, sizeof run, "run-%07zu.sh", n);
  std::snprintf(pack, sizeof pack, "pack-%07zu-", n);
  std::string last(pack);
  last.resize(78 - 52, static_cast<char>('a' + n % 26));
  const auto column = [](const std::string& name) { return std::string(26 - name.size(), ' '); };
  return "\x1b[01;34m" + std::string(dir) + "\x1b[0m" + column(dir) + "\x1b[01;32m" + run + "\x1b[0m" + column(run) +
         "\x1b[38;5;208m" + last + "\x1b[0m\r\n";
}

// The visible text of a stream: its SGR sequences (ESC [ parameters m, the
// only escapes these floods hold) taken out.
std::string withoutSgr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t m = text.find('m', i + 2);
      if (m != std::string_view::npos) {
        i = m;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

struct Flood {
  const char* name;
  std::string (*line)(std::size_t);
  bool coloured;
};

// Whole lines, up to floodBytes.
std::string floodText(const Flood& flood, std::size_t& lines) {
  std::string all;
  all.reserve(floodBytes);
  for (lines = 0;; ++lines) {
    const std::string line = flood.line(lines);
    if (all.size() + line.size() > floodBytes) break;
    all += line;
  }
  return all;
}

struct Figures {
  bool ran = false;
  std::size_t bytes = 0;
  std::optional<double> afterPeer;  // last line shown, seconds after the peer finished
  double mbPerSecond = 0;
  double p99DuringMs = 0, maxDuringMs = 0;
  bool exactTail = false;
  int namesLook = -1;  // -1 not read; 1 the last line's three names in three looks, none that of its blanks; 0 not
};

// The look of the view's characters [from, from + count) counted from the
// start of `at` in `shown`, the view's end.
std::optional<ViewCharFormat> lookAt(const ViewFormatReader& formats, HWND view, const std::string& shown,
                                     std::size_t at, std::size_t count) {
  const long length = formats.length(view);
  if (at == std::string::npos || length <= 0) return std::nullopt;
  const long from = length - static_cast<long>(widenText(std::string_view(shown).substr(at)).size());
  return formats.format(view, from, from + static_cast<long>(count));
}

Figures measure(const Flood& flood) {
  Figures figures;
  const Clock::time_point benchStart = Clock::now();
  std::size_t lineCount = 0;
  const std::string text = floodText(flood, lineCount);
  // What the view should end with: the visible text.
  const std::string visibleText = flood.coloured ? withoutSgr(text) : text;
  // The last line's number as the view shows it: "line 0262143 " or "dir-0176012".
  const std::string lastLine = withoutSgr(flood.line(lineCount - 1));
  const std::string lastNumber = lastLine.substr(0, flood.coloured ? 11 : 13);
  HostFloodPeers peer({text});
  if (!peer.ready()) {
    std::printf("flood_gui_bench: no peer: %s\n", peer.why().c_str());
    return figures;
  }

  gui::PaneRig rig;
  if (!openTelnetPanes(
          rig, "flood_gui_bench", 1, [&](std::size_t) { return peer.port(0); },
          [&](std::size_t) { return peer.connected(0); }))
    return figures;
  HWND view = rig.view(0);
  HWND main = rig.program().mainWindow();
  const ViewTailReader reader(main);
  if (!reader.ready()) {
    std::printf("flood_gui_bench: the view cannot be read (error %lu)\n", GetLastError());
    return figures;
  }

  Pinger pings(main, pingEvery, std::chrono::duration_cast<std::chrono::seconds>(visibleLimit + 60s));
  if (!peer.go()) {
    std::printf("flood_gui_bench: the peer did not start sending\n");
    return figures;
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
  const std::string viewText = reader.tail(view, ViewTailReader::mostChars);
  std::string shown = viewText;
  // The cursor's blank is left out of the comparison (and said so).
  const bool cursorBlank = dropCursorBlank(shown);

  const std::string shownClean = oneLineEnd(shown);
  // How much of the view's end is the stream's end; all of it when exact.
  const std::size_t matching = matchingTail(visibleText, shown, oneLineEnd);
  const bool exactTail = !shownClean.empty() && matching == shownClean.size();
  std::string namesFigure;
  if (flood.coloured && !programEnded) {
    // The last line's names: "dir-…" bold blue, "run-…" bold green, "pack-…"
    // orange, the blanks between them in the default look.
    const ViewFormatReader formats(rig.program().pid());
    const std::size_t dir = viewText.rfind(lastNumber);
    const std::string number = lastNumber.substr(4);
    const std::size_t run = dir == std::string::npos ? dir : viewText.find("run-" + number, dir);
    const std::size_t pack = dir == std::string::npos ? dir : viewText.find("pack-" + number, dir);
    const auto a = lookAt(formats, view, viewText, dir, 11), b = lookAt(formats, view, viewText, run, 11),
               c = lookAt(formats, view, viewText, pack, 12), gap = lookAt(formats, view, viewText, dir + 11, 2);
    if (a && b && c && gap)
      figures.namesLook = a->uniform && b->uniform && c->uniform && !a->sameLook(*b) && !b->sameLook(*c) &&
                                  !a->sameLook(*c) && !a->sameLook(*gap) && !b->sameLook(*gap) && !c->sameLook(*gap)
                              ? 1
                              : 0;
    if (figures.namesLook == 1)
      namesFigure = "  the last line's three names show in three looks, none that of the blanks between them\n";
    else
      namesFigure = "  the last line's three names do NOT show in three looks of their own: " +
                    (a ? a->describe() : "-") + " | " + (b ? b->describe() : "-") + " | " + (c ? c->describe() : "-") +
                    ", blanks " + (gap ? gap->describe() : "-") + "\n";
  }

  std::printf("flood_gui_bench, %s: %zu lines of %zu bytes (%zu visible) over Telnet into one pane (view %d x %d) of "
              "the real program\n",
              flood.name, lineCount, text.size() / lineCount, lastLine.size() - 2, viewRect.width, viewRect.height);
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
    std::printf("\n  final view: %zu characters (line ends as one%s), the exact tail of the stream (0 bytes lost); ",
                shownClean.size(), cursorBlank ? "; the cursor's blank cell after them left out" : "");
  else
    std::printf("\n  final view: %zu characters (line ends as one%s), NOT the exact tail of the stream: "
                "only its last %zu are; ",
                shownClean.size(), cursorBlank ? "; the cursor's blank cell after them left out" : "", matching);
  if (!exactTail && !programEnded) {
    // Where they part: the view's and the stream's last characters, line
    // ends as |, the view's first one not in the stream in [].
    const auto ending = [](const std::string& whole, std::size_t keep) {
      std::string end = oneLineEnd(whole);
      end = end.substr(end.size() - std::min(end.size(), keep));
      for (char& ch : end) ch = ch == '\n' ? '|' : ch;
      return end;
    };
    const std::string viewEnd = ending(shown, matching + 1);
    std::printf("\n    the view ends \"[%s]%s\", the stream \"%s\"; ", viewEnd.substr(0, 1).c_str(),
                viewEnd.substr(1, 60).c_str(), ending(visibleText, std::min<std::size_t>(matching, 60)).c_str());
  }
  if (programEnded)
    std::printf("\n");
  else if (still >= 3)
    std::printf("it last changed %.2f s after the end of the wait for the last line\n",
                secondsBetween(settleFrom, lastChange));
  else
    std::printf("it was still changing %.0f s after the end of the wait for the last line\n",
                std::chrono::duration<double>(settleLimit).count());
  std::printf("%s  flood ran %.1f s\n", namesFigure.c_str(), secondsBetween(benchStart, Clock::now()));
  std::fflush(stdout);

  figures.ran = true;
  figures.bytes = text.size();
  if (visible) {
    figures.mbPerSecond = static_cast<double>(text.size()) / secondsBetween(start, visibleAt) / 1e6;
    if (finished) figures.afterPeer = secondsBetween(*finished, visibleAt);
  }
  const std::vector<double> during = pings.millisBetween(start, floodShown);
  figures.p99DuringMs = percentile(during, 0.99);
  figures.maxDuringMs = largest(during);
  figures.exactTail = exactTail;
  return figures;
}

int run() {
  const Clock::time_point benchStart = Clock::now();
  const Flood floods[] = {{"plain", numberedLine, false}, {"coloured", colouredLine, true}};
  std::vector<Figures> all;
  for (const Flood& flood : floods) all.push_back(measure(flood));
  std::printf("flood_gui_bench: the floods side by side\n");
  std::printf("  %-9s %10s %14s %9s %13s %13s %-18s %s\n", "flood", "bytes", "shown after", "MB/s",
              "WM_NULL p99", "WM_NULL max", "view's end", "colours");
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Figures& f = all[i];
    if (!f.ran) {
      std::printf("  %-9s did not run\n", floods[i].name);
      continue;
    }
    char after[32] = "not shown";
    if (f.afterPeer) std::snprintf(after, sizeof after, "%.2f s", *f.afterPeer);
    std::printf("  %-9s %10zu %14s %9.2f %10.1f ms %10.1f ms %-18s %s\n", floods[i].name, f.bytes, after,
                f.mbPerSecond, f.p99DuringMs, f.maxDuringMs, f.exactTail ? "exact tail" : "NOT THE EXACT TAIL",
                f.namesLook == 1 ? "shown" : f.namesLook == 0 ? "NOT SHOWN" : "-");
  }
  std::printf("  (shown after: the last line's showing after the peer finished, target at most 1 s; MB/s: bytes sent "
              "over the time to it; WM_NULL during the flood, target p99 at most 10 ms)\n");
  std::printf("  bench ran %.1f s\n", secondsBetween(benchStart, Clock::now()));
  for (const Figures& f : all)
    if (!f.ran) return 1;
  return 0;
}

}  // namespace

int main() { return run(); }
