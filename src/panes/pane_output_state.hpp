#pragma once
// What the output pipeline keeps per pane besides the pane's text (its
// history, as last copied out of the pane's terminal): where that text lies
// in the pane's stream of history, the screen rows last copied, and what the
// view holds so far. The view is brought to the text a bounded step per
// message: it holds a run of the history (perhaps an outdated one, removed
// step by step before anything new goes in, or older text trimmed off the
// pane's text, which still joins on), then, once that run reaches the
// history's end, the screen rows. User-interface thread only.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace skarvell {

struct PaneOutputState {
  std::uint64_t epoch = 0;     // counts the times the pane was emptied; offsets restart with each
  std::uint64_t bufStart = 0;  // stream offset of the pane text's first byte
  std::vector<std::string> rows;  // the screen rows the view is to show

  // The view's history part, as inserted: `staleBytes` of outdated text,
  // then the live part, stream[liveStart, liveEnd) of epoch `liveEpoch`.
  std::string shown;
  std::size_t staleBytes = 0;
  std::size_t staleChars = 0;  // view characters of the outdated text
  std::size_t liveChars = 0;   // view characters of the live part
  std::uint64_t liveEpoch = 0;
  std::uint64_t liveStart = 0;
  std::uint64_t liveEnd = 0;
  // The live part starts with a line feed whose carriage return was cut off
  // by a trim; it went into the view as CR LF (one line end either way).
  bool liveStartsWithLoneLf = false;
  // The outdated text does not join the live part (a screen clear, or the
  // view started again from the newest text): it goes before anything new
  // comes in, so the two never show side by side.
  bool staleFirst = false;

  // The screen rows after the history part, when the view shows them.
  bool screenShown = false;
  std::vector<std::string> viewRows;
  std::size_t screenChars = 0;  // view characters of the rows and the line ends between

  // The size of the view's steps, in characters (0 until the first), and
  // what the last step of that size took (steps that moved less, such as a
  // screen row replaced, teach nothing of either).
  std::size_t stepChars = 0;
  std::chrono::steady_clock::duration stepTook{};

  bool drawingHeld = false;
  bool endUndrawn = false;  // the view's end changed since it was last drawn
  std::chrono::steady_clock::time_point lastDrawn{};
};

}  // namespace skarvell
