#pragma once
// What a pane's header and tab show besides its own title: the name the
// peer gave its window (OSC 0 or 2) after the title, and a mark before it
// while a bell rang in the pane since it was last selected. The state here
// is the user-interface thread's copy, taken from the pane's terminal by the
// output pipeline; the window layer writes the texts.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "panes/once_per_interval.hpp"

namespace skarvell {

// Between the pane's title and the peer's name for its window.
inline constexpr std::string_view deviceTitleSeparator = " \u2014 ";
// Before the title of a pane whose bell rang while it was not selected.
inline constexpr std::string_view bellMark = "\u25CF ";
// A flood of bells changes a header, or flashes the taskbar, at most this often.
inline constexpr std::chrono::seconds bellEvery{1};

struct PaneLabels {
  std::string deviceTitle;  // as last copied out of the pane's terminal
  bool bellMarked = false;  // a bell rang since the pane was last selected
  bool bellWaiting = false;  // copied out, not yet handled by the window
  bool stale = false;       // the texts written no longer say all of the above
  OncePerInterval bells{bellEvery};
  std::string headerShown, tabShown;  // the texts as last written
};

// Takes a copy's news in: a changed title, a bell. True when the labels must
// be looked at again.
bool takeLabelNews(PaneLabels& labels, const std::optional<std::string>& deviceTitle, bool bell);

// What the window does for a bell that waits: mark the pane (not selected,
// not marked already) and flash the taskbar (the window is not in front),
// both at most once per bellEvery for the pane.
struct BellResponse {
  bool mark = false;
  bool flash = false;
};
BellResponse answerBell(PaneLabels& labels, bool selected, bool windowInFront, OncePerInterval::Clock::time_point now);

// The pane's title as its tab shows it: the bell's mark, the title, the
// peer's name for the window after the separator when there is one.
std::string paneTitleLabel(std::string_view title, const PaneLabels& labels);

}  // namespace skarvell
