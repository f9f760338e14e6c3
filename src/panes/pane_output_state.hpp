#pragma once
// What the output pipeline keeps per pane besides the pane's text: where that
// text lies in the pane's stream of cleaned output, and what its view holds so
// far. The view is brought to the text a bounded step per message, so for a
// while it may hold outdated text (at its start, removed step by step) before
// a live part that is a piece of the pane's text. User-interface thread only.
#include <chrono>
#include <cstdint>
#include <string>

namespace skarvell {

struct PaneOutputState {
  std::string carry;           // an incomplete UTF-8 sequence awaiting its next bytes
  std::uint64_t epoch = 0;     // counts screen clears; stream offsets restart with each
  std::uint64_t bufStart = 0;  // stream offset of the pane text's first byte

  // The view's text, as inserted: `staleBytes` of outdated text, then the
  // live part, stream[liveStart, liveEnd) of epoch `liveEpoch`.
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
  // The outdated text is from before a screen clear: it goes before anything
  // new comes in.
  bool staleBeforeClear = false;

  // Cleaned text not yet applied to the pane's text, while the rest of its
  // burst is still queued; whether a screen clear came first; and how much
  // was cleaned into it.
  std::string gathered;
  bool gatheredClear = false;
  std::size_t gatheredBytes = 0;

  // The size of the view's steps, in characters (0 until the first), and
  // what the last one took.
  std::size_t stepChars = 0;
  std::chrono::steady_clock::duration stepTook{};

  bool drawingHeld = false;
  bool endUndrawn = false;  // the view's end changed since it was last drawn  // the view's redraw is off between messages
  std::chrono::steady_clock::time_point lastDrawn{};
};

}  // namespace skarvell
