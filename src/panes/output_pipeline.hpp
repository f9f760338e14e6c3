#pragma once
// The one road of pane output from any thread to a pane's view. Writers append
// to one process-wide queue and wake the user-interface thread at most once
// per burst. Each output message on the user-interface thread takes what is
// queued, slice by slice for a bounded time, cleans it into the panes' texts
// (cheap), then spends a bounded time bringing the views toward those texts
// (dear: a rich edit control is slow). A view waits until its pane's burst is
// all cleaned, so text that a trim drops before the view got to it never
// reaches the view.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "panes/terminal_tab.hpp"

namespace skarvell {

inline constexpr std::size_t outputOverflowAt = 1200;   // one pane's queued events that trigger a discard
inline constexpr std::size_t outputOverflowDrop = 400;  // that pane's oldest events discarded then
inline constexpr std::size_t outputPieceBytes = 48000;   // largest queued text
inline constexpr std::size_t outputSliceBytes = 128u << 10;  // taken from the queue at a time
inline constexpr std::size_t paneBufLimit = 160000;      // largest buf still appended to
inline constexpr std::size_t paneBufKeep = 100000;       // code points kept by a trim
// Work per output message, cleaning and views together; the rest waits for
// the next one. Cleaning takes slices while its own share lasts (at least one
// slice), so a burst of megabytes is spread over several messages.
inline constexpr std::chrono::microseconds outputTurnBudget{5000};
inline constexpr std::chrono::microseconds outputCleanBudget{2000};
// A view waits for the rest of its pane's burst while less than this was
// cleaned for the pane meanwhile; past it, a flood that outruns the cleaning
// still shows its newest text now and then.
inline constexpr std::size_t outputHoldBytes = 2u << 20;
// A view that is still catching up is drawn at least this often.
inline constexpr std::chrono::milliseconds outputDrawEvery{250};

inline constexpr std::string_view throttleNotice = "[Output throttled to keep the app responsive]";

// Where a text comes from. A peer's bytes may leave the pane's filter inside
// an unfinished sequence; the program's own lines must show regardless.
enum class OutputOrigin { program, peer };

// One queued chunk for a pane, not yet cleaned; never empty and never larger
// than outputPieceBytes.
struct outputEvent {
  std::shared_ptr<terminalTab> tab;
  std::string text;
  OutputOrigin origin = OutputOrigin::program;
};

class PaneViewOps;

// What one output message may spend: in all, and on cleaning.
struct OutputTurn {
  std::chrono::microseconds total = outputTurnBudget;
  std::chrono::microseconds cleaning = outputCleanBudget;
};

class outputQueue {
public:
  // Appends a text, split into pieces of at most outputPieceBytes on UTF-8
  // boundaries, applying the overflow rule to the pane. True when this call
  // starts a burst, so the caller must post the wake-up (after this returns,
  // outside the lock). Empty texts and missing or closed panes are ignored
  // (false).
  bool append(const std::shared_ptr<terminalTab>& tab, std::string_view text,
              OutputOrigin origin = OutputOrigin::program);

  struct Batch {
    std::vector<outputEvent> events;
    bool remaining = false;  // events were left for another message
  };
  // Takes events off the front while their sum stays below `mostBytes` (at
  // least one). Finding the queue empty clears the pending flag; after taking
  // something it stays set, because the taker comes back (writers need not
  // wake it meanwhile, which keeps a flood from filling the message queue).
  Batch take(std::size_t mostBytes = outputSliceBytes);

  std::size_t size() const;
  bool pending() const;
  // Panes with queued events.
  std::vector<const terminalTab*> queuedPanes() const;
  // Whether some view still differs from its pane's text, or some pane has
  // cleaned text not yet applied (user-interface thread only).
  bool viewsBehind() const;
  // Texts of the queued events, oldest first (for inspection).
  std::vector<std::string> texts() const;
  // Bytes of queued text the overflow rule has discarded so far, all panes
  // together: a diagnostic for tests and benchmarks of floods.
  std::uint64_t discardedBytes() const;

private:
  // Queued events per pane, so a flood in one pane is cut in that pane only.
  std::size_t& countOf(const terminalTab* tab);
  void dropOldestOf(const std::shared_ptr<terminalTab>& tab, std::deque<outputEvent>& into);

  mutable std::mutex outputLock;
  std::deque<outputEvent> events;
  std::vector<std::pair<const terminalTab*, std::size_t>> perPane;  // only panes with events
  bool outputPending = false;
  std::uint64_t discardedTotal = 0;

  // Panes whose views differ from their texts (user-interface thread only).
  friend bool flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn);
  std::vector<std::shared_ptr<terminalTab>> behind;  // those that waited longest first
  // Panes with cleaned text not yet applied to their texts.
  std::vector<std::shared_ptr<terminalTab>> gathering;
};

// The process-wide queue.
outputQueue& processOutput();

// Who wakes the user-interface thread; set once by the window layer before
// any pane exists. Without a waker nothing is posted (no window yet).
using OutputWaker = void (*)();
void setOutputWaker(OutputWaker waker);
void wakeOutput();

// Queues a text for a pane. Safe on any thread; never waits for the
// user-interface thread.
void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                 OutputOrigin origin = OutputOrigin::program);

// The length of the longest prefix of `text` of at most `most` bytes that
// does not end inside a UTF-8 sequence (a cut through invalid bytes is taken
// at `most`).
std::size_t utf8PieceLength(std::string_view text, std::size_t most);

// The window operations the views need, so the pipeline can be driven without
// a window system. Character positions count as the view does: a code point
// beyond U+FFFF is two, CR LF is one.
class PaneViewOps {
public:
  virtual ~PaneViewOps() = default;
  virtual void insertText(PaneWindow view, std::size_t at, std::string_view text) = 0;
  virtual void appendText(PaneWindow view, std::string_view text) = 0;
  virtual void deleteFront(PaneWindow view, std::size_t chars) = 0;
  virtual void scrollToEnd(PaneWindow view) = 0;
  // Drawing off while a view changes, on again (and the view redrawn) after.
  virtual void holdDrawing(PaneWindow view) = 0;
  virtual void releaseDrawing(PaneWindow view) = 0;
};

// One output message: takes queued text, cleans it into the panes' texts and
// brings the views toward them, for about `turn.total` in all. User-interface
// thread only. True when work remains, so the caller must come back (a
// re-posted message or a frame timer).
bool flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn = {});

// The last `count` code points of UTF-8 text (an invalid byte counts as one
// U+FFFD), as UTF-8.
std::string keepLastCodePoints(std::string_view text, std::size_t count);

}  // namespace skarvell
