// The pane output pipeline under a flood, with a real message loop and real
// rich edit views: megabytes per second from queueOutput on a worker thread
// (as a peer's reader feeds its pane's terminal) until the last screen is
// painted in every view, and how long single output messages (the wake-up and
// the frame timer) and, apart from them, the views' WM_PAINT keep the loop,
// for 1 MB and 20 MB of 80-column lines into one pane and into ten panes at
// once (the size split between them), for the largest size the same lines
// coloured as a directory listing colours them (three SGR runs a line, into
// one pane and into ten) and with a colour of its own on every character
// (into one pane), and a hostile peer's bytes into ten panes. Each pane's terminal takes the size in
// characters its view fits, as the program sizes it, so narrow views wrap.
// How long the views then take to fill in their older text is shown too, but
// waited for only a while (narrow views take minutes).
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "desktop/main_window.hpp"
#include "desktop/output_view_win.hpp"
#include "desktop/pane_view_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_terminal.hpp"
#include "panes/terminal_tab.hpp"
#include "terminal/style_marks.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace skarvell;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == outputReadyMessage) {
    flushOutput();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A hostile peer's bytes, 8192 at a time in turn: a line that never ends,
// colour changes and nothing else, bytes that are not UTF-8, and a title
// sequence (ESC ] 0 ;) whose end (BEL) comes only with the next piece.
std::string hostileBytes(std::size_t total) {
  std::string all;
  all.reserve(total + 100);
  for (int kind = 0; all.size() + 8192 <= total; kind = (kind + 1) % 4) {
    std::string piece;
    if (kind == 0) piece = "\x07" + std::string(8191, 'x');  // the BEL ends the title before it
    if (kind == 1)
      while (piece.size() < 8192) piece += "\x1b[1;31m\x1b[0m";
    if (kind == 2)
      for (int i = 0; piece.size() < 8192; ++i) piece += static_cast<char>(0x80 + (i * 37) % 0x80);
    if (kind == 3) piece = "\x1b]0;" + std::string(8188, 't');
    piece.resize(8192);
    all += piece;
  }
  return all + "\x07";
}

enum class Flood { plain, coloured, everyCell, hostile };

// Line n of 78 visible characters as a coloured directory listing prints
// three names in columns of 26: bold blue, bold green, a 256-colour orange,
// each reset after its name (119 bytes with CR LF).
std::string colouredLine(long n) {
  const std::string number = std::to_string(n);
  const std::string dir = "dir-" + number, run = "run-" + number + ".sh";
  std::string pack = "pack-" + number + "-";
  pack.resize(26, static_cast<char>('a' + n % 26));
  return "\x1b[01;34m" + dir + "\x1b[0m" + std::string(26 - dir.size(), ' ') + "\x1b[01;32m" + run + "\x1b[0m" +
         std::string(26 - run.size(), ' ') + "\x1b[38;5;208m" + pack + "\x1b[0m\r\n";
}

// Line n of 78 visible characters, each in a palette colour of its own
// (SGR 31..37 in turn), the number first, then a reset.
std::string everyCellLine(long n) {
  std::string text = "line " + std::to_string(n) + " ";
  text.resize(78, static_cast<char>('a' + n % 26));
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) (line += "\x1b[3" + std::to_string(1 + i % 7) + "m") += text[i];
  return line + "\x1b[0m\r\n";
}

// 80-column lines (78 characters and CR LF, coloured if asked) numbered
// across the run, whole lines up to `total` bytes, after bytes of a hostile
// peer if asked, cut into reads of 8192 bytes as a connection reader makes
// them.
std::vector<std::string> floodChunks(std::size_t total, Flood kind) {
  std::string all = kind == Flood::hostile ? hostileBytes(total - total / 8) + "\r\n" : std::string();
  all.reserve(total + 200);
  for (long n = 0;; ++n) {
    std::string line;
    if (kind == Flood::coloured) {
      line = colouredLine(n);
    } else if (kind == Flood::everyCell) {
      line = everyCellLine(n);
    } else {
      line = "line " + std::to_string(n) + " ";
      line.resize(78, static_cast<char>('a' + n % 26));
      line += "\r\n";
    }
    if (all.size() + line.size() > total) break;
    all += line;
  }
  std::vector<std::string> out;
  for (std::size_t off = 0; off < all.size(); off += 8192) out.push_back(all.substr(off, 8192));
  return out;
}

// The last characters of a view, as UTF-8.
std::string viewTail(HWND view, long count) {
  GETTEXTLENGTHEX g{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const long n = static_cast<long>(SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
  std::wstring buffer(static_cast<std::size_t>(count) + 1, L'\0');
  TEXTRANGEW range{{std::max(0L, n - count), n}, buffer.data()};
  SendMessageW(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  buffer.resize(std::char_traits<wchar_t>::length(buffer.c_str()));
  return narrow(buffer);
}

// The whole text of a view with its line ends as CR LF.
std::string wholeText(HWND view) {
  GETTEXTLENGTHEX g{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, 1200};
  const auto n = static_cast<std::size_t>(SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
  std::wstring buffer(n + 1, L'\0');
  GETTEXTEX get{static_cast<DWORD>((n + 1) * sizeof(wchar_t)), GT_USECRLF, 1200, nullptr, nullptr};
  SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(std::char_traits<wchar_t>::length(buffer.c_str()));
  return narrow(buffer);
}

// The characters a view fits: its formatting rectangle over the font's cell,
// measured as the program measures it (the mean width of the printable ASCII
// characters, the font's height).
struct CellCount {
  int cols = 80, rows = 24;
};

CellCount charactersFitting(HWND view, HFONT font) {
  RECT r{};
  SendMessageW(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  std::wstring sample;
  for (wchar_t ch = L' '; ch <= L'~'; ++ch) sample.push_back(ch);
  HDC dc = GetDC(view);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE run{};
  GetTextExtentPoint32W(dc, sample.c_str(), static_cast<int>(sample.size()), &run);
  SelectObject(dc, old);
  ReleaseDC(view, dc);
  CellCount c;
  const auto width = static_cast<double>(r.right - r.left), height = static_cast<double>(r.bottom - r.top);
  if (run.cx > 0) c.cols = std::max(10, static_cast<int>(width * static_cast<double>(sample.size()) / run.cx));
  if (tm.tmHeight > 0) c.rows = std::max(2, static_cast<int>(height / tm.tmHeight));
  return c;
}

// What the end of a view shows once the pane took every chunk: the screen
// rows of a terminal of the same size fed the same bytes, each line end as
// the view gives it back (CR), without their style marks (a view shows none).
std::string finalScreen(const std::vector<std::string>& chunks, CellCount size) {
  PaneTerminal term(size.cols, size.rows, LineFeed::sameColumn, nullptr);
  for (const std::string& chunk : chunks) term.feed(chunk, false);
  PaneSnapshot snap;
  term.takeChanges(1, 0, snap);
  std::string out;
  for (std::size_t i = 0; i < snap.rows.size(); ++i) term::appendPlainText(out += i ? "\r" : "", snap.rows[i]);
  return out;
}

// The last screens are painted within this or never (from the first chunk).
constexpr auto paintLimit = std::chrono::seconds(60);
// Narrow views fill in their older text slowly; the run waits this long for
// that after the last screens are painted, so that the bench stays short.
constexpr auto catchUpLimit = std::chrono::seconds(10);

// The loop's times: each output message (the wake-up and the frame timer)
// and the longest WM_PAINT of a view apart from them.
struct MessageTimes {
  std::vector<double> outputMs;
  double longestPaintMs = 0;

  // Runs one waiting message and times it, or waits up to 5 ms for one.
  void runOne() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      return;
    }
    const bool output = msg.message == outputReadyMessage || msg.message == WM_TIMER;
    const auto before = Clock::now();
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    if (output) outputMs.push_back(ms);
    if (msg.message == WM_PAINT) longestPaintMs = std::max(longestPaintMs, ms);
  }
  double longestOutputMs() const { return outputMs.empty() ? 0 : *std::max_element(outputMs.begin(), outputMs.end()); }
  double p99OutputMs() const {
    if (outputMs.empty()) return 0;
    std::vector<double> sorted = outputMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  }
};

struct RunFigures {
  double mbPerSecond = 0;    // until the last screen is painted at the end of every view
  double writerMbPerSecond = 0;   // the worker feeding the terminals alone
  double paintedAfterWriter = 0;  // seconds from the worker's last chunk to the last screen painted
  double settledMbPerSecond = 0;  // until every view holds its pane's whole text
  bool caughtUp = false;          // within catchUpLimit of the last screen painted
  double longestMs = 0;
  double p99Ms = 0;
  double longestPaintMs = 0;  // a view's WM_PAINT, apart from the output messages
  long messages = 0;
  bool complete = false;
};

RunFigures floodRun(HWND host, const std::vector<std::shared_ptr<terminalTab>>& panes, CellCount size,
                    std::size_t total, Flood kind) {
  // The views' first painting is not part of the run.
  MSG msg;
  for (auto idleSince = Clock::now(), until = idleSince + std::chrono::seconds(2);
       Clock::now() < until && Clock::now() - idleSince < std::chrono::milliseconds(100);) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      idleSince = Clock::now();
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  const std::vector<std::string> chunks = floodChunks(total / panes.size(), kind);
  // The screen each view ends with, and its length in the view's characters.
  const std::string lastScreen = finalScreen(chunks, size);
  const long lastScreenChars = static_cast<long>(utf(lastScreen).size());
  std::atomic<bool> written{false};
  std::atomic<Clock::rep> writtenAt{0};
  const auto start = Clock::now();
  std::thread writer([&] {
    for (const std::string& chunk : chunks) {
      for (const auto& tab : panes) {
        queueOutput(tab, chunk, OutputOrigin::peer);
      }
    }
    writtenAt = Clock::now().time_since_epoch().count();
    written = true;
    PostMessageW(host, WM_NULL, 0, 0);
  });
  MessageTimes times;
  std::vector<bool> seen(panes.size(), false);
  RunFigures f;
  Clock::time_point deadline = Clock::now() + paintLimit;
  while (Clock::now() < deadline) {
    // One message at a time, so the views are looked at during the flood too.
    times.runOne();
    if (written.load()) {
      // After each message, each view whose drawing is on and that has no
      // paint pending (what it holds is on the screen) is read until it
      // shows its last line.
      if (!f.complete) {
        bool all = true;
        for (std::size_t i = 0; i < panes.size(); ++i) {
          const HWND view = static_cast<HWND>(panes[i]->view);
          if (!seen[i])
            seen[i] = IsWindowVisible(view) && !GetUpdateRect(view, nullptr, FALSE) &&
                      viewTail(view, lastScreenChars) == lastScreen;
          all = all && seen[i];
        }
        if (all) {
          const auto now = Clock::now();
          const Clock::time_point wrote{Clock::duration(writtenAt.load())};
          f.complete = true;
          f.mbPerSecond = static_cast<double>(total) / std::chrono::duration<double>(now - start).count() / 1e6;
          f.writerMbPerSecond = static_cast<double>(total) / std::chrono::duration<double>(wrote - start).count() / 1e6;
          f.paintedAfterWriter = std::chrono::duration<double>(now - wrote).count();
          deadline = now + catchUpLimit;
        }
      }
      if (f.complete && !processOutput().pending() && !processOutput().viewsBehind()) {
        f.caughtUp = true;
        break;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  f.settledMbPerSecond = static_cast<double>(total) / seconds / 1e6;
  f.messages = static_cast<long>(times.outputMs.size());
  f.longestMs = times.longestOutputMs();
  f.p99Ms = times.p99OutputMs();
  f.longestPaintMs = times.longestPaintMs;
  return f;
}

// One refresh of a process monitor the size of the pane, as busybox top
// draws it: home and erase below, a few summary lines, a header and a row
// per process whose figures change with every refresh.
std::string topFrame(CellCount size, int frame, int pane) {
  auto row = [&](std::string text) {
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size.cols - 1)));
    return text;
  };
  std::string out = "\x1b[H\x1b[J";
  out += row("Mem: " + std::to_string(812000 + frame * 37 + pane) + "K used, 2021K free") + "\r\n";
  out += row("CPU: " + std::to_string(frame % 7) + "% usr 1% sys 0% nic 97% idle") + "\r\n";
  out += row("Load average: 0." + std::to_string(10 + frame) + " 0.07 0.02 1/97 " + std::to_string(900 + frame)) +
         "\r\n";
  out += "\x1b[7m" + row("  PID  PPID USER     STAT   VSZ %VSZ %CPU COMMAND") + "\x1b[0m";
  for (int r = 4; r < size.rows; ++r)
    out += "\r\n" + row(std::to_string(100 + r) + "     1 root     S     " + std::to_string(2000 + (r * frame) % 900) +
                       "   0%   " + std::to_string((r + frame) % 5) + "% process" + std::to_string(r));
  return out;
}

struct TopFigures {
  long messages = 0;
  double longestMs = 0;
  double p99Ms = 0;
  int over8Ms = 0;
  double longestPaintMs = 0;
};

// Panes running top: a refresh into every pane once a second, and every
// output message timed (each should stay within about 8 ms).
TopFigures topRun(HWND host, const std::vector<std::shared_ptr<terminalTab>>& panes, CellCount size, int frames) {
  std::thread writer([&] {
    for (int frame = 0; frame < frames; ++frame) {
      for (std::size_t i = 0; i < panes.size(); ++i) queueOutput(panes[i], topFrame(size, frame, static_cast<int>(i)), OutputOrigin::peer);
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    PostMessageW(host, WM_NULL, 0, 0);
  });
  MessageTimes times;
  const auto until = Clock::now() + std::chrono::seconds(frames) + std::chrono::milliseconds(500);
  while (Clock::now() < until) times.runOne();
  writer.join();
  TopFigures f;
  f.messages = static_cast<long>(times.outputMs.size());
  for (double ms : times.outputMs) f.over8Ms += ms > 8 ? 1 : 0;
  f.longestMs = times.longestOutputMs();
  f.p99Ms = times.p99OutputMs();
  f.longestPaintMs = times.longestPaintMs;
  return f;
}

// How many of the views hold exactly their pane's text.
int viewsHoldingTheirText(const std::vector<std::shared_ptr<terminalTab>>& panes) {
  int same = 0;
  for (const auto& tab : panes) same += wholeText(static_cast<HWND>(tab->view)) == paneViewText(*tab) ? 1 : 0;
  return same;
}

}  // namespace

int main() {
  LoadLibraryW(L"Msftedit.dll");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SkarvellPipelineBench";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1280,
                              800, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) {
    std::printf("pipeline_bench: no window (is a display set?)\n");
    return 0;
  }
  installOutputWindow(host);
  const GdiFont font = createFont(-16, L"Consolas", 400);

  // SKARVELL_PIPELINE_MB lists the sizes in MB (default "1 20").
  wchar_t wanted[64] = L"1 20";
  GetEnvironmentVariableW(L"SKARVELL_PIPELINE_MB", wanted, 64);
  std::vector<int> sizes;
  for (wchar_t* p = wanted; *p;) {
    wchar_t* end = nullptr;
    const long mb = std::wcstol(p, &end, 10);
    if (end == p) break;
    if (mb > 0) sizes.push_back(static_cast<int>(mb));
    p = end;
  }
  struct Run {
    int mb;
    int panes;
    Flood kind;
    bool top = false;
  };
  std::vector<Run> runs;
  for (int mb : sizes)
    for (int paneCount : {1, 10}) runs.push_back({mb, paneCount, Flood::plain});
  if (!sizes.empty()) {
    // The same size coloured, beside the plain one.
    for (int paneCount : {1, 10}) runs.push_back({sizes.back(), paneCount, Flood::coloured});
    runs.push_back({sizes.back(), 1, Flood::everyCell});
    // Bad input into all ten panes at once: the same bounds must hold.
    runs.push_back({sizes.back(), 10, Flood::hostile});
  }
  // Ten panes each running top, the load of a wall of monitored devices.
  runs.push_back({0, 10, Flood::plain, true});
  for (const Run& run : runs) {
    tabs.clear();
    for (int i = 0; i < run.panes; ++i) {
      const int w = run.panes == 1 ? 1200 : 240, h = run.panes == 1 ? 700 : 350;
      HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL |
                                      ES_MULTILINE,
                                  (i % 5) * 250, (i / 5) * 360, w, h, host, nullptr, wc.hInstance, nullptr);
      setUpPaneView(view, font.get());  // as the program makes its pane views
      auto tab = makeTerminalTab(nullptr, "bench", "Telnet");
      tab->view = view;
      tabs.push_back(tab);
    }
    // Every view of a run has one size: its terminal takes what it fits.
    const CellCount size = charactersFitting(static_cast<HWND>(tabs.front()->view), font.get());
    for (const auto& tab : tabs) resizePaneTerminal(tab, size.cols, size.rows);
    currentTab = 0;
    const auto began = Clock::now();
    if (run.top) {
      constexpr int frames = 5;
      const TopFigures t = topRun(host, tabs, size, frames);
      std::printf("pipeline: %d panes of %dx%d running top (%d refreshes a second apart): output messages: longest "
                  "%6.2f ms, p99 %6.2f ms, %d of %ld over 8 ms; longest paint apart %6.2f ms; %d of %d views hold "
                  "their pane's text; %.1f s\n",
                  run.panes, size.cols, size.rows, frames, t.longestMs, t.p99Ms, t.over8Ms, t.messages,
                  t.longestPaintMs, viewsHoldingTheirText(tabs), run.panes,
                  std::chrono::duration<double>(Clock::now() - began).count());
    } else {
      const RunFigures f = floodRun(host, tabs, size, static_cast<std::size_t>(run.mb) << 20, run.kind);
      char caughtUp[96];
      if (f.caughtUp)
        std::snprintf(caughtUp, sizeof caughtUp, "%7.3f MB/s until caught up", f.settledMbPerSecond);
      else
        std::snprintf(caughtUp, sizeof caughtUp, "NOT caught up %lld s after the last screen painted",
                      static_cast<long long>(catchUpLimit.count()));
      std::printf("pipeline: %2d MB%s into %2d pane(s) of %dx%d: %7.3f MB/s to the last screen painted%s "
                  "(%.2f s after the worker's last chunk; the worker alone %.1f MB/s), %s; "
                  "output messages: longest %7.2f ms, p99 %6.2f ms (%ld messages); longest paint apart %6.2f ms; "
                  "%d of %d views hold their pane's text; %.1f s\n",
                  run.mb,
                  run.kind == Flood::hostile     ? " of hostile bytes"
                  : run.kind == Flood::coloured  ? " coloured"
                  : run.kind == Flood::everyCell ? " a colour a cell"
                                                 : "",
                  run.panes, size.cols, size.rows, f.mbPerSecond,
                  f.complete ? "" : " (NOT REACHED)", f.paintedAfterWriter, f.writerMbPerSecond, caughtUp,
                  f.longestMs, f.p99Ms, f.messages, f.longestPaintMs, viewsHoldingTheirText(tabs), run.panes,
                  std::chrono::duration<double>(Clock::now() - began).count());
    }
    std::fflush(stdout);
    for (const auto& tab : tabs) {
      markClosed(*tab);
      DestroyWindow(static_cast<HWND>(tab->view));
    }
    tabs.clear();
    currentTab = -1;
  }
  DestroyWindow(host);
  return 0;
}

#else

int main() {
  std::printf("pipeline_bench: runs in the Windows build (needs the window system)\n");
  return 0;
}

#endif
