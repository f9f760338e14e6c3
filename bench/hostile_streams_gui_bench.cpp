// What a hostile or merely broken peer costs the real program: each stream
// below is sent over Telnet by a peer on the Linux host (outside Wine) into
// one pane of a fresh program, then the peer hangs up. While it runs, a
// thread times a WM_NULL round trip to the main window every 20 ms and
// another reads the program's resident memory every 50 ms. Prints per
// stream: the peak and the final resident memory, the round trips' median,
// p99 and maximum (with the longest wait for an answer: a message that
// never ended is a round trip that never came back), when
// "[Telnet] Disconnected." showed after the peer finished and whether it
// stands alone on its row at the view's end (again a second later), whether
// it looks as the program's "Connected" line did before the stream (colours
// and effects read from the view's character format; the streams of
// renditions end with one left in force), and whether typing reaches a new
// connection after Ctrl+Shift+R. One more run sends an endless line into
// ten narrow panes.
//
// The program's output messages are not timed from outside (it does not
// expose them); a round trip waits for at most the message the window was
// in plus its own, so the maximum round trip comes within the 20 ms
// sampling period of the longest output message.
//
// Each stream has a bound in time and memory; past it the program is ended
// and the next stream gets a fresh one. The stream that ends the program
// under Wine runs last, and a program that ended is reported as such.
//
// An argument runs only the streams whose names hold it.
//
// Figures only: a slow run still ends with 0; a run that cannot take place
// at all ends with 1.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui_bench_probes.hpp"
#include "host_stream_peer.hpp"
#include "pane_gui_rig.hpp"
#include "telnet_panes_setup.hpp"
#include "view_format_reader.hpp"
#include "common/wide_text_win.hpp"

namespace {

using namespace std::chrono_literals;
using namespace skarvell;
using namespace skarvell::bench;

constexpr auto streamLimit = 60s;      // from the first byte until the program's line shows
constexpr double memoryCapMB = 2048;   // the machine is shared: past this the program is ended
constexpr auto pingEvery = 20ms;
constexpr auto memoryEvery = 50ms;
constexpr auto pollEvery = 20ms;
constexpr auto reconnectLimit = 15s;
constexpr long tailChars = 4000;
const std::string disconnected = "[Telnet] Disconnected.";
const std::string typedLine = "typed-after-reconnect";

// ---- the streams ----

std::string times(const std::string& unit, std::size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Whole units, up to `bytes`.
std::string filled(const std::string& unit, std::size_t bytes) { return times(unit, bytes / unit.size()); }

std::string letters(std::size_t bytes) {
  std::string out(bytes, 'a');
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>('a' + i % 26);
  return out;
}

std::string olderTextThenCursorUp() {
  std::string out;
  for (int i = 0; i < 60; ++i) {
    char row[80];
    std::snprintf(row, sizeof row, "row %02d: older text that the program line will be written over\r\n", i);
    out += row;
  }
  return out + "\x1b[30A";
}

std::string noise(std::size_t bytes) {
  std::string out(bytes, '\0');
  unsigned long long x = 0x9E3779B97F4A7C15ULL;  // xorshift: the same noise every run
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x & 0x7F);
  }
  return out;
}

// A rendition left in force at a stream's end: bold, italic, underline,
// blink, reverse, crossed out, a true-colour foreground and a palette
// background, over text with no line end.
const std::string stillSet = "still set at the end";
std::string leftSet() { return "\x1b[1;3;4;5;7;9;38;2;255;0;0;48;5;21m " + stillSet; }

// 256-colour SGR without an index, with one past 255 or negative, or with
// more after it; each followed by a few characters.
std::string badIndexColours() {
  return "\x1b[38;5m5a\x1b[38;5;256m5b\x1b[48;5;99999999999m5c\x1b[38;5;m5d\x1b[38;5;-1m5e"
         "\x1b[38;5;255;5;300m5f\x1b[48;5\x1b[58;5;4294967297m5g\r\n";
}

// True-colour SGR with parts missing, empty or out of range.
std::string badRgbColours() {
  return "\x1b[38;2m2a\x1b[38;2;1m2b\x1b[38;2;1;2m2c\x1b[38;2;256;300;99999m2d\x1b[48;2;;;m2e"
         "\x1b[38;2;1;2;3;4;5;6m2f\x1b[48;2;4294967296;0;0m2g\x1b[38;2;0;1;2;3;4m2h\r\n";
}

// The text without its CSI sequences (ESC [ up to a final byte).
std::string withoutEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Colons where a sub-parameter is odd or has no place.
std::string oddColons() {
  return "\x1b[38:2::::mca\x1b[4:::::9mcb\x1b[38:5:mcc\x1b[:::mcd\x1b[38::2:1:2:3mce\x1b[58:2:1:2:3mcf"
         "\x1b[1:2;3::4;:mcg\x1b[38;2:1:2:3mch\x1b[48:2:" + times(":", 300) + "1mci\x1b[4:" + times("9", 40) + "mcj\r\n";
}

// A line of 1000 characters (every row it wraps into full), each in a
// palette colour of its own (SGR 30..37 in turn), lines up to `bytes`.
std::string everyCellColoured(std::size_t bytes) {
  std::string line;
  for (int n = 0; n < 1000; ++n) (line += "\x1b[3" + std::to_string(n % 8) + "m") += static_cast<char>('a' + n % 26);
  return filled(line + "\r\n", bytes);
}

// Lines of 100 characters, each with a true-colour foreground and
// background of its own, up to `bytes`.
std::string everyCharTrueColour(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 64);
  for (unsigned n = 0; out.size() < bytes; ++n) {
    char cell[64];
    std::snprintf(cell, sizeof cell, "\x1b[38;2;%u;%u;%u;48;2;%u;%u;%um%c", n % 256, (n * 7) % 256, (n * 13) % 256,
                  (n * 3) % 256, (n * 5) % 256, (n * 11) % 256, static_cast<char>('A' + n % 26));
    out += cell;
    if (n % 100 == 99) out += "\r\n";
  }
  return out;
}

// G1 the line-drawing set, then SO and SI around every character, lines of
// 80 characters up to `bytes`; the stream ends shifted out with G0 the
// line-drawing set too, so letters after it would come out as lines.
std::string charsetFlips(std::size_t bytes) {
  std::string out = "\x1b)0";
  out.reserve(bytes + 64);
  for (unsigned n = 0; out.size() < bytes; ++n) {
    out += n % 2 ? '\x0f' : '\x0e';
    out += static_cast<char>('j' + n % 17);  // j..z: corners, lines and more in the line-drawing set
    if (n % 80 == 79) out += "\r\n";
  }
  return out + "\x1b(0\x0elqqk still shifted";
}

struct Stream {
  const char* name;
  std::function<std::string()> bytes;
  int panes = 1;
};

std::vector<Stream> streams() {
  const std::string rep = "x\x1b[65535b";  // a character, then "repeat it 65535 times"
  const std::string storm = "\x1b[3;40r\x1b[3;1H\x1b[20L storm\x1b[10;1H\x1b[15M\x1b[5;1H\x1b[7L\x1b[r\x1b[40;1H\r\n";
  return {
      {"char+REP 65535 x1000", [=] { return times(rep, 1000); }},
      {"char+REP 65535 x10", [=] { return times(rep, 10); }},
      {"REP repeats, 1 MB", [=] { return filled(rep, 1 << 20); }},
      {"huge params+REP, 2 MB",
       [] {
         return filled("y\x1b[4294967295b\x1b[99999999999999999999b\x1b[65535;65535;65535;65535;65535;65535b",
                       2 << 20);
       }},
      {"wide char at last col x1e6", [] { return times("\x1b[9999G\xe4\xb8\x80", 1000000); }},
      {"100 KB of '-', no line end", [] { return std::string(100000, '-'); }},
      {"5 MB line, no line end", [] { return letters(5 << 20); }},
      {"cursor up over old text", [] { return olderTextThenCursorUp(); }},
      {"IL/DL storms, 10 MB", [=] { return filled(storm, 10 << 20); }},
      {"alt screen toggles x1e6", [] { return times("\x1b[?1049h\x1b[?1049l", 1000000); }},
      {"marks on one cell, 10 MB", [] { return "a" + times("\xcc\x81", 5 << 20); }},
      {"OSC of 50 MB", [] { return "\x1b]2;" + std::string(50u << 20, 'T') + "\x07"; }},
      // Window titles and bells: each title cleaned and shown, each bell
      // a mark on a header, were they not bounded.
      {"titles of 1 MB x20", [] { return times("\x1b]0;" + std::string(1u << 20, 'T') + "\x1b\\", 20); }},
      {"control-only titles x1e5", [] { return times("\x1b]2;\x01\x02\x7f\xc2\x85\x07", 100000); }},
      {"OSC without end, 20 MB", [] { return "\x1b]2;" + std::string(20u << 20, 'T'); }},
      {"bells, 10 MB", [] { return std::string(10u << 20, '\x07'); }},
      {"7-bit noise, 20 MB", [] { return noise(20 << 20); }},
      // Renditions: bad SGR parameters and floods of changes, each ending
      // with a rendition (or the reversed screen, or a line-drawing
      // character set) still in force, which the program's own line must
      // not take on.
      {"SGR of 10000 params x200", [] { return times("\x1b[" + times("1;", 10000) + "mp", 200) + leftSet(); }},
      {"38;5 bad index, 2 MB", [] { return filled(badIndexColours(), 2 << 20) + leftSet(); }},
      {"38;2 bad parts, 2 MB", [] { return filled(badRgbColours(), 2 << 20) + leftSet(); }},
      // The same lines' text without the colours, as many lines: what the
      // colours cost beside it.
      {"38;2 bad parts' text alone",
       [] { return times(withoutEscapes(badRgbColours()), (2 << 20) / badRgbColours().size()) + "plain at the end"; }},
      {"odd colons in SGR, 2 MB", [] { return filled(oddColons(), 2 << 20) + leftSet(); }},
      {"colour every cell, 10 MB", [] { return everyCellColoured(10 << 20) + leftSet(); }},
      {"true colour every char, 10 MB", [] { return everyCharTrueColour(10 << 20) + leftSet(); }},
      {"DECSCNM toggles x1e6", [] { return times("\x1b[?5h\x1b[?5l", 1000000) + "\x1b[?5h" + leftSet(); }},
      {"DECALN x1e5", [] { return times("\x1b#8", 100000) + leftSet(); }},
      {"SO/SI every char, 4 MB", [] { return charsetFlips(4 << 20); }},
      {"10 panes: 1 MB line each", [] { return letters(1 << 20); }, 10},
      // Ends the program under Wine today: last.
      {"'a' + U+064E (3 bytes)", [] { return std::string("a\xd9\x8e"); }},
  };
}

// ---- what is watched ----

// The program's resident memory, as the system reports it for another
// process (Wine reads the Linux process's counters), every `every`.
class MemoryWatch {
public:
  explicit MemoryWatch(HANDLE process) : worker([this, process] { run(process); }) {}
  ~MemoryWatch() { stop(); }
  void stop() {
    stopping = true;
    if (worker.joinable()) worker.join();
  }
  double currentMB() const { return current.load(); }
  double peakMB() const { return peak.load(); }

private:
  void run(HANDLE process) {
    while (!stopping) {
      PROCESS_MEMORY_COUNTERS pmc{};
      pmc.cb = sizeof pmc;
      if (K32GetProcessMemoryInfo(process, &pmc, sizeof pmc)) {
        const double mb = static_cast<double>(pmc.WorkingSetSize) / 1e6;
        current = mb;
        peak = std::max({peak.load(), mb, static_cast<double>(pmc.PeakWorkingSetSize) / 1e6});
      }
      std::this_thread::sleep_for(memoryEvery);
    }
  }
  std::atomic<bool> stopping{false};
  std::atomic<double> current{0}, peak{0};
  std::thread worker;  // last: it starts once the rest is set
};

// WM_NULL round trips every `period`, each waited for until it is answered
// (asked again every 500 ms, so that a window that went away ends the wait)
// or the watch stops; a wait cut short counts as a round trip of its length
// so far. Unlike the benches' Pinger, no round trip is capped at a limit:
// the longest wait is the figure here.
class RoundTrips {
public:
  explicit RoundTrips(HWND window) : worker([this, window] { run(window); }) {}
  ~RoundTrips() { stop(); }
  void stop() {
    stopping = true;
    if (worker.joinable()) worker.join();
  }
  const std::vector<double>& millis() const { return ms; }  // after stop()
  bool cutShort() const { return unanswered; }                // after stop()
  // How long the round trip under way has waited so far (0 when none).
  double waitingMs() const {
    const long long since = waitingSince.load();
    return since == 0 ? 0 : std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count() -
                                static_cast<double>(since);
  }

private:
  static long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  }
  void run(HWND window) {
    while (!stopping && IsWindow(window)) {
      const Clock::time_point sent = Clock::now();
      waitingSince = nowMs();
      DWORD_PTR result = 0;
      bool answered = false;
      while (!stopping && IsWindow(window) &&
             !(answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 500, &result) != 0)) {
      }
      waitingSince = 0;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      if (!answered) {
        unanswered = true;
        return;
      }
      std::this_thread::sleep_until(sent + period);
    }
  }
  static constexpr auto period = pingEvery;
  std::atomic<bool> stopping{false};
  std::atomic<long long> waitingSince{0};
  std::vector<double> ms;
  bool unanswered = false;
  std::thread worker;  // last
};

// The look of the last `line` in the view's end (nothing when it is not
// there or cannot be read).
std::optional<ViewCharFormat> lookOf(const ViewFormatReader& formats, const gui::ViewTailReader& reader, HWND view,
                                     const std::string& line) {
  const std::string tail = reader.tail(view, tailChars);
  const std::size_t at = tail.rfind(line);
  const long length = formats.length(view);
  if (at == std::string::npos || length <= 0) return std::nullopt;
  const long from = length - static_cast<long>(widenText(std::string_view(tail).substr(at)).size());
  return formats.format(view, from, from + static_cast<long>(widenText(line).size()));
}

// Ctrl+Shift+R in the pane's view.
void pressReconnect(gui::App& program, HWND view) {
  gui::withModifiers(program, true, [&] {
    gui::sendMessage(view, WM_KEYDOWN, 'R', 1);
    gui::sendMessage(view, WM_KEYUP, 'R', 0xC0000001);
  });
}

// What keeps the program's last "Disconnected." line from standing alone at
// the view's end: the rest of its row, or the peer's text below it; empty
// when nothing does (line ends aside).
std::string besideTheLine(const std::string& tail) {
  const std::size_t at = tail.rfind(disconnected);
  if (at == std::string::npos) return "(not in the view's end)";
  const std::size_t start = at == 0 ? std::string::npos : tail.find_last_of("\r\n", at - 1);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  std::size_t end = tail.find_first_of("\r\n", at);
  if (end == std::string::npos) end = tail.size();
  const auto shortened = [](std::string text) {
    for (char& c : text) c = c == '\r' || c == '\n' ? '|' : c;
    return text.size() > 90 ? text.substr(0, 40) + "..." + text.substr(text.size() - 47) : text;
  };
  if (from != at || end != at + disconnected.size() || (at == 0 && tail.size() >= tailChars))
    return "its row reads \"" + shortened(tail.substr(from, end - from)) + "\"";
  const std::size_t below = tail.find_first_not_of("\r\n ", end);
  if (below != std::string::npos) return "below it: \"" + shortened(tail.substr(below)) + "\"";
  return {};
}

// The view's last characters, line ends as |.
std::string viewEnd(const std::string& tail) {
  std::string end = tail.substr(tail.size() - std::min<std::size_t>(tail.size(), 120));
  for (char& c : end) c = c == '\r' || c == '\n' ? '|' : c;
  return end;
}

struct Figures {
  std::string name;
  std::size_t bytes = 0;
  int panes = 1;
  std::string problem;  // the run could not take place
  std::optional<DWORD> diedWith;
  std::string gaveUp;  // why it was given up, when it was
  double peakMB = 0, finalMB = 0, startMB = 0;
  std::vector<double> roundTrips;
  std::optional<double> sentAfter;           // peer done, seconds after its first byte (the slowest pane)
  std::optional<double> disconnectedAfter;   // line shown, seconds after the peer was done (the slowest pane)
  int alone = 0, shown = 0;                  // panes whose line showed alone / at all
  std::string notAlone;                      // what stood beside it (the first pane where something did)
  std::string laterNotAlone;                 // the same a second later (pane 0)
  int look = -1;                             // -1 not read, 0 not the look of the program's first line, 1 it is
  std::string lookWhy;
  int stillSetLooks = -1;                    // the stream's last text: -1 not read, 0 as the program's line, 1 not
  int reconnect = -1;                        // -1 not tried, 0 typing did not arrive, 1 it did
  std::string reconnectWhy;
};

Figures measure(const Stream& stream) {
  Figures f;
  f.name = stream.name;
  f.panes = stream.panes;
  const std::string text = stream.bytes();
  f.bytes = text.size();

  std::vector<std::unique_ptr<gui::HostStreamPeer>> peers;
  for (int i = 0; i < stream.panes; ++i) {
    auto& peer = *peers.emplace_back(std::make_unique<gui::HostStreamPeer>());
    if (!test::writeHostFile(peer.path("stream"), text) || !peer.listen("cat stream")) {
      f.problem = "no peer: " + peer.why();
      return f;
    }
  }
  gui::PaneRig rig;
  if (!openTelnetPanes(
          rig, "hostile_streams_gui_bench", peers.size(), [&](std::size_t i) { return peers[i]->port(); },
          [&](std::size_t i) { return peers[i]->connected(); })) {
    f.problem = "the panes did not open";
    return f;
  }
  HWND main = rig.program().mainWindow();
  const std::vector<HWND> views = rig.views();
  const gui::ViewTailReader reader(main);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                               rig.program().pid());
  if (!reader.ready() || process == nullptr) {
    f.problem = "the program cannot be watched";
    if (process != nullptr) CloseHandle(process);
    return f;
  }
  // How the program's own line looks before any peer's byte: its line
  // after the stream should look the same.
  const ViewFormatReader formats(rig.program().pid());
  const std::optional<ViewCharFormat> programLook = lookOf(formats, reader, views[0], "[Telnet] Connected");
  MemoryWatch memory(process);
  gui::waitUntil([&] { return memory.currentMB() > 0; }, 2s);
  f.startMB = memory.currentMB();
  RoundTrips pings(main);

  const auto ended = [&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; };
  bool went = true;
  for (auto& peer : peers) went = peer->go() && went;
  if (!went) f.problem = "a peer did not start sending";
  Clock::time_point start = Clock::now();
  for (auto& peer : peers)
    if (auto at = peer->started()) start = std::min(start, *at);

  const std::size_t n = peers.size();
  std::vector<std::optional<Clock::time_point>> done(n), shownAt(n);
  std::size_t shownCount = 0;
  while (went && shownCount < n) {
    std::this_thread::sleep_for(pollEvery);
    const double seconds = secondsBetween(start, Clock::now());
    if (ended()) break;
    if (memory.currentMB() > memoryCapMB) {
      char why[96];
      std::snprintf(why, sizeof why, "past %.0f MB after %.0f s", memoryCapMB, seconds);
      f.gaveUp = why;
      break;
    }
    if (Clock::now() - start > streamLimit) {
      char why[96];
      std::snprintf(why, sizeof why, "after %.0f s (no answer for the last %.1f s)", seconds,
                    pings.waitingMs() / 1000);
      f.gaveUp = why;
      break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (shownAt[i] || (!done[i] && !(done[i] = peers[i]->finished()))) continue;
      if (!IsWindowVisible(views[i])) continue;  // held undrawn: not on the screen yet
      const std::string tail = reader.tail(views[i], tailChars);
      if (tail.find(disconnected) == std::string::npos) continue;
      shownAt[i] = Clock::now();
      ++shownCount;
      f.disconnectedAfter = std::max(f.disconnectedAfter.value_or(0), secondsBetween(*done[i], *shownAt[i]));
      const std::string beside = besideTheLine(tail);
      if (beside.empty())
        ++f.alone;
      else if (f.notAlone.empty())
        f.notAlone = beside;
    }
  }
  f.shown = static_cast<int>(shownCount);
  for (std::size_t i = 0; i < n; ++i)
    if (done[i] || (done[i] = peers[i]->finished()))
      f.sentAfter = std::max(f.sentAfter.value_or(0), secondsBetween(start, *done[i]));

  if (!ended() && f.gaveUp.empty() && shownAt[0]) {
    // The line stays, alone, and a new connection takes what is typed.
    std::this_thread::sleep_for(1s);
    f.laterNotAlone = besideTheLine(reader.tail(views[0], tailChars));
    if (programLook) {
      const std::optional<ViewCharFormat> after = lookOf(formats, reader, views[0], disconnected);
      f.look = after && after->sameLook(*programLook) ? 1 : 0;
      if (!after)
        f.lookWhy = "its format could not be read";
      else if (!f.look)
        f.lookWhy = after->describe() + "; before the stream: " + programLook->describe();
      // The stream's own last text, where it ends in a rendition: that it
      // looks otherwise shows that the check sees renditions at all.
      if (const auto peer = lookOf(formats, reader, views[0], stillSet)) f.stillSetLooks = peer->sameLook(*programLook) ? 0 : 1;
    }
    pressReconnect(rig.program(), views[0]);
    const auto connectedAgain = [&] {
      const std::string tail = reader.tail(views[0], tailChars);
      const std::size_t again = tail.rfind("[Reconnecting]");
      return again != std::string::npos && tail.find("[Telnet] Connected", again) != std::string::npos;
    };
    f.reconnect = 0;
    if (!gui::waitUntil([&] { return peers[0]->taken(2); }, reconnectLimit))
      f.reconnectWhy = "no new connection";
    else if (!gui::waitUntil(connectedAgain, reconnectLimit))
      f.reconnectWhy = "no \"Connected\" line after \"[Reconnecting]\"; the view ends \"" +
                       viewEnd(reader.tail(views[0], tailChars)) + "\"";
    else {
      rig.type(0, typedLine + "\r");
      if (gui::waitUntil([&] { return peers[0]->received(2).find(typedLine) != std::string::npos; },
                         reconnectLimit))
        f.reconnect = 1;
      else
        f.reconnectWhy = "the typed line did not reach the peer; the view ends \"" +
                         viewEnd(reader.tail(views[0], tailChars)) + "\"";
    }
  }
  f.finalMB = memory.currentMB();
  if (ended()) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    f.diedWith = code;
  }
  // Ended here whatever its state: a frozen program would hold the next
  // stream up, and a clean close is not what is measured.
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  pings.stop();
  memory.stop();
  f.peakMB = memory.peakMB();
  f.roundTrips = pings.millis();
  CloseHandle(process);
  return f;
}

void print(const Figures& f) {
  std::printf("  %s: %zu bytes%s\n", f.name.c_str(), f.bytes,
              f.panes > 1 ? (" into each of " + std::to_string(f.panes) + " panes").c_str() : "");
  if (!f.problem.empty()) {
    std::printf("    DID NOT RUN: %s\n", f.problem.c_str());
    return;
  }
  if (f.diedWith) std::printf("    THE PROGRAM DIED (exit code 0x%lX)\n", *f.diedWith);
  if (!f.gaveUp.empty()) std::printf("    gave up %s; the program was ended\n", f.gaveUp.c_str());
  std::printf("    resident memory: %.0f MB before, peak %.0f MB, %.0f MB at the end\n", f.startMB, f.peakMB,
              f.finalMB);
  std::printf("    WM_NULL every %lld ms: %s\n", static_cast<long long>(pingEvery.count()),
              roundTripFigures(f.roundTrips).c_str());
  if (f.sentAfter)
    std::printf("    the peer was done %.2f s after its first byte\n", *f.sentAfter);
  else
    std::printf("    the peer was NOT DONE sending\n");
  if (f.shown == f.panes)
    std::printf("    \"%s\" showed %.2f s after the peer was done (aim: 1 s); alone at the view's end in %d of %d "
                "panes\n",
                disconnected.c_str(), *f.disconnectedAfter, f.alone, f.panes);
  else if (!f.diedWith && f.gaveUp.empty())
    std::printf("    \"%s\" showed in %d of %d panes\n", disconnected.c_str(), f.shown, f.panes);
  if (!f.notAlone.empty()) std::printf("    when it showed, %s\n", f.notAlone.c_str());
  if (!f.laterNotAlone.empty()) std::printf("    a second later, %s\n", f.laterNotAlone.c_str());
  if (f.look == 1) std::printf("    it looks as the program's line before the stream (colours, effects)\n");
  if (f.look == 0) std::printf("    it does NOT look as the program's line before the stream: %s\n", f.lookWhy.c_str());
  if (f.stillSetLooks == 1) std::printf("    the stream's last text, in the rendition left set, looks otherwise\n");
  if (f.stillSetLooks == 0)
    std::printf("    the stream's last text, in the rendition left set, looks THE SAME as the program's line\n");
  if (f.reconnect == 1) std::printf("    after Ctrl+Shift+R, typing reached the new connection\n");
  if (f.reconnect == 0) std::printf("    after Ctrl+Shift+R: %s\n", f.reconnectWhy.c_str());
}

// One row of the closing table.
void printRow(const Figures& f) {
  char outcome[48];
  if (!f.problem.empty())
    std::snprintf(outcome, sizeof outcome, "did not run");
  else if (f.diedWith)
    std::snprintf(outcome, sizeof outcome, "program died");
  else if (!f.gaveUp.empty())
    std::snprintf(outcome, sizeof outcome, "gave up");
  else
    std::snprintf(outcome, sizeof outcome, "ok");
  char line[16] = "-";
  if (f.shown == f.panes && f.disconnectedAfter)
    std::snprintf(line, sizeof line, "%.2f s%s", *f.disconnectedAfter, f.alone == f.panes && f.laterNotAlone.empty() ? "" : " !");
  std::printf("  %-30s %10zu %7.0f %7.0f %8.1f %8.1f %9.1f  %-9s %-5s %-9s %s\n", f.name.c_str(), f.bytes, f.peakMB,
              f.finalMB, percentile(f.roundTrips, 0.5), percentile(f.roundTrips, 0.99), largest(f.roundTrips),
              line, f.look == 1 ? "same" : f.look == 0 ? "NO" : "-", f.reconnect == 1 ? "yes" : f.reconnect == 0 ? "NO" : "-",
              outcome);
}

// Only the streams whose names hold `only` (all when empty).
int run(const std::string& only) {
  const Clock::time_point benchStart = Clock::now();
  std::printf("hostile_streams_gui_bench: streams over Telnet from a host peer into the real program, each into a "
              "fresh program (window 1280 x 800); bound %.0f s and %.0f MB each\n",
              std::chrono::duration<double>(streamLimit).count(), memoryCapMB);
  std::printf("  (the longest output message is not exposed by the program: the WM_NULL maximum comes within "
              "%lld ms of it)\n",
              static_cast<long long>(pingEvery.count()));
  std::vector<Figures> all;
  int ran = 0;
  for (const Stream& stream : streams()) {
    if (std::string(stream.name).find(only) == std::string::npos) continue;
    all.push_back(measure(stream));
    print(all.back());
    std::fflush(stdout);
    if (all.back().problem.empty()) ++ran;
  }
  std::printf("  %-30s %10s %7s %7s %8s %8s %9s  %-9s %-5s %-9s %s\n", "stream", "bytes", "peakMB", "endMB", "med ms",
              "p99 ms", "max ms", "own line", "look", "retyped", "outcome");
  for (const Figures& f : all) printRow(f);
  std::printf("  (own line: \"%s\" after the peer was done; \"!\": not alone at the view's end; look: its colours "
              "and effects as those of the program's line before the stream)\n",
              disconnected.c_str());
  std::printf("  bench ran %.1f s\n", secondsBetween(benchStart, Clock::now()));
  return ran > 0 ? 0 : 1;
}

}  // namespace

// An argument picks the streams whose names hold it.
int main(int argc, char** argv) { return run(argc > 1 ? argv[1] : ""); }
