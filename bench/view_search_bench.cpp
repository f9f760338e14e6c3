// What searching a pane view costs here: EM_FINDTEXTEXW's rate over a
// full view (how many characters one step can search in its aim), and the
// stepped search of desktop/view_search_win.hpp over a full view for text
// it does not hold: the number of steps, the longest and the mean.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "desktop/view_search_win.hpp"
#include "panes/output_pipeline.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `chars` characters of lines `width` long (line ends as CR, as a view holds them).
std::wstring lines(std::size_t chars, std::size_t width) {
  std::wstring out;
  int n = 0;
  while (out.size() < chars) {
    std::wstring line = (L"line " + std::to_wstring(n++) + L" ").substr(0, width - 1);
    line.resize(width - 1, L'x');
    out += line + L"\r";
  }
  out.resize(chars);
  return out;
}

HWND viewHolding(const std::wstring& text) {
  HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, 0, 0,
                              1200, 700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  SetWindowTextW(view, text.c_str());
  return view;
}

// Characters EM_FINDTEXTEXW goes through in a millisecond, searching the
// whole view for text it does not hold.
double findRate(HWND view, bool down, bool matchCase) {
  const LONG length = skarvell::viewLength(view);
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    FINDTEXTEXW find{};
    find.chrg = down ? CHARRANGE{0, length} : CHARRANGE{length, 0};
    find.lpstrText = L"not in the view";
    const Clock::time_point start = Clock::now();
    SendMessageW(view, EM_FINDTEXTEXW, (down ? FR_DOWN : 0) | (matchCase ? FR_MATCHCASE : 0),
                 reinterpret_cast<LPARAM>(&find));
    best = std::max(best, length / std::max(msSince(start), 0.001));
  }
  return best;
}

void steppedSearch(const char* what, HWND view, bool down) {
  const LONG length = skarvell::viewLength(view);
  skarvell::ViewSearch search(view, {L"not in the view", down, false}, down ? 0 : length);
  double longest = 0, total = 0;
  int steps = 0;
  LONG smallest = 1 << 30, largest = 0;
  for (; steps < 100000; ++steps) {
    smallest = std::min(smallest, search.pieceChars());
    largest = std::max(largest, search.pieceChars());
    const Clock::time_point start = Clock::now();
    const auto step = search.step();
    const double ms = msSince(start);
    longest = std::max(longest, ms);
    total += ms;
    if (step != skarvell::ViewSearch::Step::more) {
      ++steps;
      break;
    }
  }
  std::printf("  %-30s %7ld chars: %4d steps, longest %.2f ms, mean %.2f ms, whole %.1f ms; pieces %ld-%ld\n",
              what, static_cast<long>(length), steps, longest, total / steps, total, static_cast<long>(smallest),
              static_cast<long>(largest));
}

}  // namespace

int main() {
  LoadLibraryW(L"Msftedit.dll");
  std::printf("view search (aim %.1f ms a step, first piece %ld characters)\n", skarvell::searchStepAimMs,
              static_cast<long>(skarvell::searchPieceFirst));
  struct Shape {
    const char* what;
    std::size_t chars, width;
  };
  // A full view: the pane's text at its trim (a byte a character), in long
  // lines and in 10,000 short ones.
  const Shape shapes[] = {{"full view, 80-column lines", skarvell::paneBufLimit, 80},
                          {"10,000 lines of 16", 160000, 16},
                          {"80,000 lines of 2 (the worst)", 160000, 2}};
  for (const Shape& shape : shapes) {
    HWND view = viewHolding(lines(shape.chars, shape.width));
    std::printf("%s: EM_FINDTEXTEXW %.0f chars/ms down, %.0f up, %.0f down with case\n", shape.what,
                findRate(view, true, false), findRate(view, false, false), findRate(view, true, true));
    steppedSearch("stepped, down", view, true);
    steppedSearch("stepped, up", view, false);
    DestroyWindow(view);
  }
  return 0;
}

#else
int main() {
  std::puts("view search bench: Windows only");
  return 0;
}
#endif
