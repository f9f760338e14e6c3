// A Telnet flood through the real program: a peer on loopback sends 20 MB of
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "desktop/main_window.hpp"
#include "gui_bench_probes.hpp"
#include "pane_gui_rig.hpp"
#include "panes/output_pipeline.hpp"
#include "support/script_server.hpp"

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

// The flooding peer: waits for the go, sends everything in 64 KiB writes,
// then keeps the connection open until told to end (so that no line of its
// closing lands in the view).
struct FloodPeer {
  enum Phase : int { waiting, go, abandon };
  std::atomic<int> state{waiting};
  std::atomic<bool> finished{false};
  std::atomic<bool> sentAll{false};
  std::atomic<std::size_t> sent{0};
  std::atomic<Clock::rep> firstByte{0}, lastByte{0};

  void operator()(test::ScriptPeer& peer, const std::string& text) {
    const Clock::time_point giveUp = Clock::now() + 60s;
    while (state.load() == waiting && Clock::now() < giveUp) std::this_thread::sleep_for(5ms);
    if (state.load() != go) return;
    firstByte = Clock::now().time_since_epoch().count();
    for (std::size_t off = 0; off < text.size(); off += 65536) {
      const std::string piece = text.substr(off, 65536);
      if (!peer.send(piece)) break;
      sent += piece.size();
    }
    lastByte = Clock::now().time_since_epoch().count();
    sentAll = sent.load() == text.size();
    const Clock::time_point end = Clock::now() + visibleLimit + 60s;
    while (!finished.load() && Clock::now() < end) std::this_thread::sleep_for(20ms);
  }
  static Clock::time_point at(const std::atomic<Clock::rep>& t) {
    return Clock::time_point(Clock::duration(t.load()));
  }
};

int run() {
  const Clock::time_point benchStart = Clock::now();
  const std::string text = floodText();
  const std::string lastNumber = numberedLine(lineCount - 1).substr(0, 13);  // "line 0262143 "
  FloodPeer flood;
  test::ScriptServer server([&](test::ScriptPeer& peer) { flood(peer, text); });
  struct Release {  // lets the peer go on every way out
    FloodPeer& f;
    ~Release() {
      int expected = FloodPeer::waiting;
      f.state.compare_exchange_strong(expected, FloodPeer::abandon);
      f.finished = true;
    }
  } releaseOnExit{flood};

  gui::PaneRig rig;
  if (!rig.ready()) {
    std::printf("flood_gui_bench: the program did not start (error %lu)\n", rig.program().startError());
    return 1;
  }
  // The view's width decides how many rows a line wraps into, which weighs
  // on the view's cost: the same size every run.
  if (!rig.program().resizeClient(1280, 800) && !rig.program().resizeClient(1280, 800))
    std::printf("flood_gui_bench: the window could not be sized to 1280 x 800\n");
  if (!rig.connect(gui::protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) {
    std::printf("flood_gui_bench: no Telnet pane: %s\n", rig.lastMessage().c_str());
    return 1;
  }
  if (!rig.waitForText(0, "[Telnet] Connected (unencrypted).")) {
    std::printf("flood_gui_bench: the pane did not connect: %s\n", rig.paneText(0).c_str());
    return 1;
  }
  HWND view = rig.view(0);
  HWND main = rig.program().mainWindow();
  const ViewTailReader reader(main);
  if (!reader.ready()) {
    std::printf("flood_gui_bench: the view cannot be read (error %lu)\n", GetLastError());
    return 1;
  }

  Pinger pings(main, pingEvery, std::chrono::duration_cast<std::chrono::seconds>(visibleLimit + 60s));
  flood.state = FloodPeer::go;
  if (!gui::waitUntil([&] { return flood.firstByte.load() != 0; }, 10s)) {
    std::printf("flood_gui_bench: the peer did not start sending\n");
    return 1;
  }
  const Clock::time_point start = FloodPeer::at(flood.firstByte);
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
  flood.finished = true;

  const std::string shownClean = oneLineEnd(shown);
  // How much of the view's end is the stream's end; all of it when exact.
  const std::size_t matching = matchingTail(std::string_view(text).substr(0, flood.sent.load()), shown, oneLineEnd);
  const bool exactTail = !shownClean.empty() && matching == shownClean.size();

  std::printf("flood_gui_bench: %zu lines of 80 bytes over Telnet into one pane (view %d x %d) of the real program\n",
              lineCount, viewRect.width, viewRect.height);
  if (programEnded) {
    if (const auto code = rig.program().waitForExit(5s))
      std::printf("  THE PROGRAM'S WINDOW WENT AWAY DURING THE FLOOD: it ended with exit code 0x%lX\n", *code);
    else
      std::printf("  THE PROGRAM'S WINDOW WENT AWAY DURING THE FLOOD (its process had not ended 5 s later)\n");
  }
  std::printf("  bytes sent: %zu%s; the peer finished after %.2f s\n", flood.sent.load(),
              flood.sentAll ? "" : " (the connection failed before the end)",
              secondsBetween(start, FloodPeer::at(flood.lastByte)));
  if (visible) {
    std::printf("  last line visible after %.2f s from the first byte: %.2f MB/s\n", secondsBetween(start, visibleAt),
                static_cast<double>(flood.sent.load()) / secondsBetween(start, visibleAt) / 1e6);
    std::printf("  last line visible %.2f s after the peer finished (target at most 1 s)\n",
                secondsBetween(FloodPeer::at(flood.lastByte), visibleAt));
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
