// Ten Telnet floods at once through the real program: ten peers on the
// Linux host (outside Wine, as a device is outside the machine) each send
// 32 MiB of numbered 80-byte lines over loopback into a pane of their own,
// all starting together, as fast as TCP takes them, while a thread times
// a WM_NULL round trip to the main window every 10 ms. Prints, for each pane,
// how long after its peer finished its last line showed in its view and
// whether its final view is exactly the tail of its stream; the worst pane,
// the whole run, and the round trips' median, p99 and maximum during the
// flood and while the views then fill in their older text.
//
// Figures only: a slow or lossy run still ends with 0; a run that cannot
// take place at all (no program, no connection) ends with 1.
#include <windows.h>

#include <array>
#include <optional>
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

constexpr int paneCount = 10;
constexpr std::size_t linesPerPane = 419431;  // 80 bytes each: just over 32 MiB
constexpr auto visibleLimit = 60s;           // from the first byte sent
constexpr auto pingEvery = 10ms;
constexpr auto pollEvery = 50ms;
constexpr auto settleLimit = 10s;  // for the views to hold still after the last lines showed
constexpr auto target = 2s;        // from a peer finishing to its last line visible

// Line n of pane p: "p3 line 0000042 " and a letter up to 78 characters, then
// CR LF. The pane's number in every line shows that no pane got another's text.
std::string numberedLine(int pane, std::size_t n) {
  char head[24];
  std::snprintf(head, sizeof head, "p%d line %07zu ", pane, n);
  std::string line(head);
  line.resize(78, static_cast<char>('a' + n % 26));
  return line + "\r\n";
}

std::string floodText(int pane) {
  std::string all;
  all.reserve(linesPerPane * 80);
  for (std::size_t n = 0; n < linesPerPane; ++n) all += numberedLine(pane, n);
  return all;
}

int run() {
  const Clock::time_point benchStart = Clock::now();
  std::vector<std::string> texts;
  for (int p = 0; p < paneCount; ++p) texts.push_back(floodText(p));
  HostFloodPeers peers(texts);
  if (!peers.ready()) {
    std::printf("panes_flood_gui_bench: no peers: %s\n", peers.why().c_str());
    return 1;
  }

  gui::PaneRig rig;
  if (!openTelnetPanes(
          rig, "panes_flood_gui_bench", paneCount, [&](std::size_t i) { return peers.port(i); },
          [&](std::size_t i) { return peers.connected(i); }))
    return 1;
  const std::vector<HWND> views = rig.views();
  HWND main = rig.program().mainWindow();
  const gui::Rect viewRect = rig.program().childRect(views.front());
  const ViewTailReader reader(main);
  if (!reader.ready()) {
    std::printf("panes_flood_gui_bench: the views cannot be read (error %lu)\n", GetLastError());
    return 1;
  }

  Pinger pings(main, pingEvery, std::chrono::duration_cast<std::chrono::seconds>(visibleLimit + 30s));
  if (!peers.go()) {
    std::printf("panes_flood_gui_bench: the peers did not all start sending\n");
    return 1;
  }
  Clock::time_point start = *peers.started(0);
  for (std::size_t i = 1; i < paneCount; ++i) start = std::min(start, *peers.started(i));

  std::array<std::optional<Clock::time_point>, paneCount> finishedAt{};
  std::array<Clock::time_point, paneCount> visibleAt{};
  std::array<bool, paneCount> visible{};
  int shownCount = 0;
  bool programEnded = false;
  while (shownCount < paneCount && Clock::now() - start < visibleLimit) {
    std::this_thread::sleep_for(pollEvery);
    if (!IsWindow(main)) {
      programEnded = true;
      break;
    }
    for (int p = 0; p < paneCount; ++p) {
      const auto i = static_cast<std::size_t>(p);
      // A pane cannot show its last line before its peer sent it; a view the
      // program holds undrawn shows nothing of what it holds yet.
      if (visible[i] || !IsWindowVisible(views[i])) continue;
      if (!finishedAt[i] && !(finishedAt[i] = peers.finished(i))) continue;
      const std::string lastNumber = numberedLine(p, linesPerPane - 1).substr(0, 16);
      if (reader.tail(views[i]).find(lastNumber) != std::string::npos) {
        visibleAt[i] = Clock::now();
        visible[i] = true;
        ++shownCount;
      }
    }
  }
  const Clock::time_point floodShown = Clock::now();

  // The views may still fill in older text before the newest; their final
  // texts are read once their lengths hold still.
  std::vector<LRESULT> lengths(views.size(), -1);
  int still = 0;
  for (int rounds = 0; !programEnded && still < 3 && rounds < settleLimit / 200ms; ++rounds) {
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
  const Clock::time_point settled = Clock::now();

  std::printf("panes_flood_gui_bench: %d panes (views %d x %d) of the real program, each flooded over Telnet by its "
              "own peer with %zu lines of 80 bytes, all at once\n",
              paneCount, viewRect.width, viewRect.height, linesPerPane);
  if (programEnded) reportWindowGone(rig.program(), "FLOOD");
  double worst = 0;
  int late = 0, exact = 0;
  Clock::time_point lastFinished = start, lastVisible = start;
  std::size_t sentTotal = 0;
  for (int p = 0; p < paneCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // A peer that had not finished when the views were last looked at may
    // have since.
    if (!finishedAt[i]) finishedAt[i] = peers.finished(i);
    if (!finishedAt[i]) {
      ++late;
      std::printf("  pane %d: its peer did NOT FINISH sending\n", p);
      continue;
    }
    const Clock::time_point finished = *finishedAt[i];
    sentTotal += texts[i].size();
    lastFinished = std::max(lastFinished, finished);
    std::printf("  pane %d: peer sent %zu bytes, finished after %.2f s; ", p, texts[i].size(),
                secondsBetween(start, finished));
    if (visible[i]) {
      const double after = secondsBetween(finished, visibleAt[i]);
      worst = std::max(worst, after);
      lastVisible = std::max(lastVisible, visibleAt[i]);
      if (after > std::chrono::duration<double>(target).count()) ++late;
      std::printf("last line visible %.2f s after that", after);
    } else {
      ++late;
      std::printf("last line NOT VISIBLE within %.0f s of the first byte",
                  std::chrono::duration<double>(visibleLimit).count());
    }
    if (!programEnded) {
      std::string shown = reader.tail(views[i], ViewTailReader::mostChars);
      dropCursorBlank(shown);  // the cursor's cell, which the stream never sent
      const std::size_t matching =
          matchingTail(texts[i], shown, withoutLineEnds);
      const std::size_t shownChars = withoutLineEnds(shown).size();
      if (!shown.empty() && matching == shownChars) {
        ++exact;
        std::printf("; final view the exact tail of its stream (%zu characters without line ends)\n", shownChars);
      } else {
        // Its end as it reads, line ends shown as |, for whoever looks into it.
        std::string end = shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 100));
        for (char& c : end) c = c == '\r' || c == '\n' ? '|' : c;
        std::printf("; final view NOT the exact tail of its stream: only its last %zu of %zu characters; it ends "
                    "\"%s\"\n",
                    matching, shownChars, end.c_str());
      }
    } else {
      std::printf("\n");
    }
  }
  std::printf("  worst pane: last line visible %.2f s after its peer finished (target at most %.0f s); %d of %d "
              "panes later or never\n",
              worst, std::chrono::duration<double>(target).count(), late, paneCount);
  if (shownCount == paneCount)
    std::printf("  overall: every last line visible %.2f s after the first byte (%.2f MB/s in all), %.2f s after the "
                "last peer finished\n",
                secondsBetween(start, lastVisible),
                static_cast<double>(sentTotal) / secondsBetween(start, lastVisible) / 1e6,
                secondsBetween(lastFinished, lastVisible));
  std::printf("  final views exactly the tails of their streams (0 bytes lost; line ends aside, as a narrow pane's "
              "screen rows break its wrapped lines): %d of %d; %s\n",
              exact, paneCount,
              still >= 3 ? "the views held still when read"
                         : "the views were still changing when read (filling in older text)");
  std::printf("  WM_NULL round trips every %lld ms (target: p99 at most 16 ms)\n", pings.periodMs());
  std::printf("    from the first byte until every last line showed: %s\n",
              roundTripFigures(pings.millisBetween(start, floodShown)).c_str());
  std::printf("    then while the views filled in older text, %.1f s: %s\n", secondsBetween(floodShown, settled),
              roundTripFigures(pings.millisBetween(floodShown, settled)).c_str());
  std::printf("    in all: %s", roundTripFigures(pings.millis()).c_str());
  if (pings.unanswered() > 0) std::printf(" (%d unanswered within %u ms)", pings.unanswered(), Pinger::limitMs);
  std::printf("\n  bench ran %.1f s\n", secondsBetween(benchStart, Clock::now()));
  return 0;
}

}  // namespace

int main() { return run(); }
