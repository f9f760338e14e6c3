#pragma once
// What the GUI benches observe of the real program from outside: WM_NULL
// round trips to its main window (how long a user's input would wait), the
// end of a pane view, percentiles, and text compared with line ends as one.
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gui_driver.hpp"
#include "view_tail_reader.hpp"

namespace skarvell::bench {

using Clock = std::chrono::steady_clock;
using gui::ViewTailReader;

inline double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The value at or below which a share `p` of the values lie (0 when none).
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(p * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

inline double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// Every line end (CR LF, lone CR, lone LF) as one LF: a rich edit keeps a
// line end as one character and gives it back as it likes.
inline std::string oneLineEnd(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back('\n');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The text without any line end: a pane narrower than its lines shows its
// screen rows (not its history) with a line end where each line wrapped.
inline std::string withoutLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// A view draws the terminal's cursor on its cell: after the last line end,
// on the empty row the cursor waits on, that cell is one blank the stream
// never sent. Drops it from a view's text (true when there was one).
inline bool dropCursorBlank(std::string& viewText) {
  const std::size_t n = viewText.size();
  if (n < 2 || viewText[n - 1] != ' ' || (viewText[n - 2] != '\r' && viewText[n - 2] != '\n')) return false;
  viewText.pop_back();
  return true;
}

// How many characters at the end of `shown` are the end of `sent`, both
// taken through `clean`; all of `shown` when the view is exactly the
// stream's tail.
template <class Clean>
std::size_t matchingTail(std::string_view sent, std::string_view shown, Clean clean) {
  const std::string a = clean(sent), b = clean(shown);
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// WM_NULL round trips to a window every `every` on a thread of its own, as a
// user's input would wait for the window; at most `most` of them. A round
// trip longer than the period is followed by the next one at once, not by a
// burst.
class Pinger {
public:
  static constexpr UINT limitMs = 30000;
  Pinger(HWND window, std::chrono::milliseconds every, std::chrono::seconds most)
      : period(every), worker([this, window, most] { run(window, most / period); }) {}
  ~Pinger() { stop(); }
  void stop() {
    stopping = true;
    if (worker.joinable()) worker.join();
  }
  // Only after stop().
  const std::vector<double>& millis() const { return roundTripMillis; }
  // Only after stop(): the round trips sent in [from, to).
  std::vector<double> millisBetween(Clock::time_point from, Clock::time_point to) const {
    std::vector<double> out;
    for (std::size_t i = 0; i < roundTripMillis.size(); ++i)
      if (sentAt[i] >= from && sentAt[i] < to) out.push_back(roundTripMillis[i]);
    return out;
  }
  int unanswered() const { return unansweredCount; }
  long long periodMs() const { return static_cast<long long>(period.count()); }

private:
  void run(HWND window, long long count) {
    for (auto k = count; k > 0 && !stopping; --k) {
      DWORD_PTR result = 0;
      const Clock::time_point sent = Clock::now();
      if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &result) == 0) {
        if (!IsWindow(window)) return;  // gone: no round trip to time
        ++unansweredCount;
      }
      roundTripMillis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      sentAt.push_back(sent);
      std::this_thread::sleep_until(sent + period);
    }
  }

  std::chrono::milliseconds period;
  std::atomic<bool> stopping{false};
  std::vector<double> roundTripMillis;
  std::vector<Clock::time_point> sentAt;
  int unansweredCount = 0;
  std::thread worker;  // last: it starts once the rest is set
};

// Says so when the program's window went away during `when` (its exit code
// if the process ended within 5 s).
inline void reportWindowGone(gui::App& program, const char* when) {
  if (const auto code = program.waitForExit(std::chrono::seconds(5)))
    std::printf("  THE PROGRAM'S WINDOW WENT AWAY DURING THE %s: it ended with exit code 0x%lX\n", when, *code);
  else
    std::printf("  THE PROGRAM'S WINDOW WENT AWAY DURING THE %s (its process had not ended 5 s later)\n", when);
}

// "n, median, p99, max" of round trips.
inline std::string roundTripFigures(const std::vector<double>& ms) {
  char text[128];
  std::snprintf(text, sizeof text, "%zu, median %.1f ms, p99 %.1f ms, max %.1f ms", ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.99), largest(ms));
  return text;
}

}  // namespace skarvell::bench
