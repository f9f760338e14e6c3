// What single operations on a rich edit view cost here: appending at the end,
// deleting the oldest or the newest text, with and without redraw. The output
// pipeline sizes its per-message steps from these figures. Then coloured
// text, two ways: the RTF of a styled text streamed into the selection once
// per change, or the plain text put in and each run formatted by a message.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/wide_text_win.hpp"
#include "desktop/pane_rtf.hpp"
#include "desktop/pane_run_look.hpp"
#include "desktop/rich_edit_stream_win.hpp"
#include "terminal/style_marks.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Returns exactly `chars` characters: full lines of 78 plus CR LF, 80 in all, with the last one
// cut where the count runs out. lines(100) is one full line and the first 20 characters of the
// next; lines(0) is empty.
std::wstring lines(std::size_t chars) {
  std::wstring out;
  int n = 0;
  while (out.size() < chars) {
    std::wstring line = L"line " + std::to_wstring(n++) + L" ";
    line.resize(78, L'x');
    out += line + L"\r\n";
  }
  out.resize(chars);
  return out;
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

long length(HWND edit) {
  // GTL_PRECISE asks for an exact count instead of a quick estimate, since callers turn the result
  // into character positions for deleting.
  GETTEXTLENGTHEX g{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<long>(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
}

// Selects from..to and puts `text` in its place, so one helper covers each operation: -1, -1
// appends, equal positions insert, and an empty text deletes.
void replace(HWND edit, long from, long to, const std::wstring& text) {
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
  SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND freshView(HWND host, std::size_t chars) {
  HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_READONLY |
                                  ES_AUTOVSCROLL | ES_MULTILINE,
                              0, 0, 1200, 700, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  // A rich edit's default text limit lies below the 100000 characters loaded later, so it is
  // raised before any text goes in.
  SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  if (chars) replace(view, -1, -1, lines(chars));
  // Handles the messages left by creating and filling the view, so that its first paint does not
  // fall into the caller's timing.
  pump();
  return view;
}

// Median of a few runs of `op` on a fresh view holding `chars` characters.
template <class Op>
double median(HWND host, std::size_t chars, bool redraw, Op op) {
  std::vector<double> ms;
  for (int i = 0; i < 3; ++i) {
    HWND view = freshView(host, chars);
    const auto start = Clock::now();
    // Switching redraw off and on again is timed too, as it is part of what the caller of such a
    // step pays.
    if (!redraw) SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    op(view);
    if (!redraw) {
      SendMessageW(view, WM_SETREDRAW, TRUE, 0);
      // Turning redraw back on does not repaint what changed meanwhile. This only marks the view;
      // the paint itself comes in pump(), after the clock has stopped, so these figures leave it
      // out.
      InvalidateRect(view, nullptr, FALSE);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    pump();
    DestroyWindow(view);
  }
  std::sort(ms.begin(), ms.end());
  // The middle of three sorted runs: 9, 5 and 6 ms give 6. The index depends on the loop count
  // above.
  return ms[1];
}

using skarvell::term::CellColor;
using skarvell::term::CellStyle;

std::string mark(const CellStyle& style) {
  std::string out;
  skarvell::term::appendStyleMark(out, style);
  return out;
}

// (a) 50 prompt lines of 3 runs each, CR LF after each.
std::string promptLines() {
  std::string out;
  for (int i = 0; i < 50; ++i)
    out += mark({CellColor::index(2), {}, skarvell::term::bold}) + "user@host" + mark({CellColor::index(4), {}, 0}) +
           ":~/src/project" + mark({}) + "$ make all target number " + std::to_string(i) + "\r\n";
  return out;
}

// (b) 24 screen rows of 80 cells, 4 runs each, joined by CR LF.
std::string screenRows() {
  std::string out;
  for (int r = 0; r < 24; ++r) {
    if (r) out += "\r\n";
    std::string row = mark({CellColor::index(15), CellColor::index(4), 0}) + " " + std::to_string(r) + " status " +
                      mark({CellColor::index(3), {}, 0}) + std::string(20, '=') +
                      mark({CellColor::rgb(200, 120, 40), CellColor::index(236), skarvell::term::underline}) +
                      " some coloured text in the row " + mark({}) + std::string(20, '.');
    out += row;
  }
  return out;
}

// (c) one row of 200 cells, each its own colour.
std::string rainbowRow() {
  std::string out;
  for (int i = 0; i < 200; ++i) out += mark({CellColor::index(16 + i), CellColor::index(255 - i % 24), 0}) + "#";
  return out;
}

int runCount(const std::string& styled) {
  int n = 0;
  skarvell::term::forEachStyledRun(styled, [&](std::string_view, const CellStyle&) { ++n; });
  return n;
}

COLORREF colorOf(skarvell::Rgb c) { return RGB(c.r, c.g, c.b); }

// The plain text in with one EM_REPLACESEL, then each run selected and
// formatted by a message.
void formatPerRun(HWND view, long from, long to, const std::string& styled) {
  replace(view, from, to, skarvell::widenText(skarvell::term::plainText(styled)));
  long at = from;
  skarvell::term::forEachStyledRun(styled, [&](std::string_view run, const CellStyle& style) {
    const skarvell::RunLook look = skarvell::runLookOf(style, true);
    std::wstring units = skarvell::widenText(std::string(run));
    long chars = 0;
    for (std::size_t i = 0; i < units.size(); ++i)
      if (!(units[i] == L'\r' && i + 1 < units.size() && units[i + 1] == L'\n')) ++chars;
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_COLOR | CFM_BACKCOLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    f.dwEffects = (look.bold ? CFE_BOLD : 0) | (look.underline ? CFE_UNDERLINE : 0);
    f.crTextColor = colorOf(look.text);
    f.crBackColor = colorOf(look.back);
    SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(at), at + chars);
    SendMessageW(view, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    at += chars;
  });
}

void streamRtf(HWND view, long from, long to, const std::string& rtf) {
  SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(from), to);
  skarvell::streamRtfIntoSelection(view, rtf);
}

// Where the view's last `rows` lines start.
long lastRowsStart(HWND view, int rows) {
  const long lines = static_cast<long>(SendMessageW(view, EM_GETLINECOUNT, 0, 0));
  return static_cast<long>(SendMessageW(view, EM_LINEINDEX, static_cast<WPARAM>(std::max(0L, lines - rows)), 0));
}

void colouredRuns(HWND host) {
  const skarvell::RtfFont font{"Consolas", 21};
  const struct {
    const char* what;
    std::string styled;
    int rows;  // the view's last rows replaced, 0 to append
  } cases[] = {{"(a) append 50 lines, 3 runs each", promptLines(), 0},
               {"(b) replace 24 rows, 4 runs each", screenRows(), 24},
               {"(c) replace 1 row of 200 one-cell runs", rainbowRow(), 1}};
  for (const auto& c : cases) {
    const std::string rtf = skarvell::styledTextRtf(c.styled, font, true);
    const int runs = runCount(c.styled);
    const auto range = [&](HWND v) {
      return std::pair<long, long>(c.rows ? lastRowsStart(v, c.rows) : -1, c.rows ? length(v) : -1);
    };
    const double streamed = median(host, 100000, false, [&](HWND v) {
      const auto r = range(v);
      streamRtf(v, r.first, r.second, rtf);
    });
    const double perRun = median(host, 100000, false, [&](HWND v) {
      const auto r = range(v);
      formatPerRun(v, r.first, r.second, c.styled);
    });
    std::printf("redraw off, 100000 held: %-40s %3d runs: RTF stream-in %6.2f ms (%5.1f us a run, %5zu bytes), "
                "format per run %6.2f ms (%5.1f us a run)\n",
                c.what, runs, streamed, streamed * 1000 / runs, rtf.size(), perRun, perRun * 1000 / runs);
  }
  // What the plain text alone costs, for comparison.
  const std::wstring plain = skarvell::widenText(skarvell::term::plainText(promptLines()));
  std::printf("redraw off, 100000 held: (a) as plain text, one EM_REPLACESEL: %6.2f ms\n",
              median(host, 100000, false, [&](HWND v) { replace(v, -1, -1, plain); }));
}

}  // namespace

int main() {
  LoadLibraryW(L"Msftedit.dll");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SkarvellRichEditOps";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"ops", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1280,
                              800, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) {
    std::printf("rich_edit_ops_bench: no window\n");
    return 0;
  }
  colouredRuns(host);
  if (GetEnvironmentVariableW(L"SKARVELL_OPS_COLOUR", nullptr, 0)) return 0;
  // The fixed part: a tiny append into views of growing size.
  const std::wstring tiny = lines(100);
  for (std::size_t size : {0u, 10000u, 50000u, 100000u}) {
    std::printf("append 100 into %6zu: redraw on %7.2f ms, off %7.2f ms, off without undo %7.2f ms\n", size,
                median(host, size, true, [&](HWND v) { replace(v, -1, -1, tiny); }),
                median(host, size, false, [&](HWND v) { replace(v, -1, -1, tiny); }),
                median(host, size, false, [&](HWND v) {
                  SendMessageW(v, EM_SETUNDOLIMIT, 0, 0);
                  replace(v, -1, -1, tiny);
                }));
  }
  for (std::size_t k : {1000u, 4000u, 16000u}) {
    const std::wstring text = lines(k);
    std::printf("redraw off, 100000 held: append %5zu %7.2f ms, delete oldest %5zu %7.2f ms, newest %7.2f ms\n", k,
                median(host, 100000, false, [&](HWND v) { replace(v, -1, -1, text); }), k,
                median(host, 100000, false, [&](HWND v) { replace(v, 0, static_cast<long>(k), L""); }),
                median(host, 100000, false, [&](HWND v) {
                  const long n = length(v);
                  replace(v, n - static_cast<long>(k), n, L"");
                }));
  }
  std::printf("paint of a full view at its end: %7.2f ms\n", median(host, 100000, true, [&](HWND v) {
                SendMessageW(v, EM_SETSEL, static_cast<WPARAM>(-1), -1);
                SendMessageW(v, EM_SCROLLCARET, 0, 0);
                pump();
                const auto start = Clock::now();
                InvalidateRect(v, nullptr, FALSE);
                UpdateWindow(v);
                std::printf("  (paint alone %.2f ms)\n",
                            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
              }));
  if (GetEnvironmentVariableW(L"SKARVELL_OPS_SHORT", nullptr, 0)) return 0;
  for (bool redraw : {true, false}) {
    const char* how = redraw ? "redraw on " : "redraw off";
    for (std::size_t k : {2000u, 8000u, 20000u}) {
      const std::wstring text = lines(k);
      std::printf("%s append %6zu into 100000: %7.2f ms\n", how, k,
                  median(host, 100000, redraw, [&](HWND v) { replace(v, -1, -1, text); }));
    }
    for (std::size_t k : {2000u, 8000u, 20000u}) {
      std::printf("%s delete oldest %6zu of 100000: %7.2f ms\n", how, k,
                  median(host, 100000, redraw, [&](HWND v) { replace(v, 0, static_cast<long>(k), L""); }));
      std::printf("%s delete newest %6zu of 100000: %7.2f ms\n", how, k, median(host, 100000, redraw, [&](HWND v) {
                    const long n = length(v);
                    replace(v, n - static_cast<long>(k), n, L"");
                  }));
    }
    std::printf("%s delete all 100000 at once: %7.2f ms\n", how,
                median(host, 100000, redraw, [&](HWND v) { replace(v, 0, -1, L""); }));
    std::printf("%s delete all 100000 from the end, 20000 a step: %7.2f ms\n", how,
                median(host, 100000, redraw, [&](HWND v) {
                  for (long n = length(v); n > 0; n = length(v)) replace(v, std::max(0L, n - 20000), n, L"");
                }));
    const std::wstring front = lines(8000);
    std::printf("%s insert 8000 at the start of 8000: %7.2f ms\n", how,
                median(host, 8000, redraw, [&](HWND v) { replace(v, 0, 0, front); }));
    std::printf("%s insert 8000 at the start of 100000: %7.2f ms\n", how,
                median(host, 100000, redraw, [&](HWND v) { replace(v, 0, 0, front); }));
  }
  DestroyWindow(host);
  return 0;
}

#else

int main() {
  std::printf("rich_edit_ops_bench: runs in the Windows build (needs the window system)\n");
  return 0;
}

#endif
