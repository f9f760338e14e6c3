#pragma once
// The one road of pane output from any thread to a pane's view. Writers append
// to one process-wide queue and wake the user-interface thread at most once
// per burst; the user-interface thread drains bounded batches, cleans them and
// applies them to the views through a small view interface.
#include <cstddef>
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
inline constexpr std::size_t outputBatchEvents = 50;    // events taken per flush at most
inline constexpr std::size_t outputBatchBytes = 48000;  // taken while the sum is below this
inline constexpr std::size_t paneBufLimit = 160000;     // largest buf still appended to
inline constexpr std::size_t paneBufKeep = 100000;      // code points kept by a trim

inline constexpr std::string_view throttleNotice = "[Output throttled to keep the app responsive]";

// Where a text comes from. A peer's bytes may leave the pane's filter inside
// an unfinished sequence; the program's own lines must show regardless.
enum class outputOrigin { program, peer };

// One queued chunk for a pane, not yet cleaned; never empty and never larger
// than outputBatchBytes.
struct outputEvent {
  std::shared_ptr<terminalTab> tab;
  std::string text;
  outputOrigin origin = outputOrigin::program;
};

// What one batch gathered for one pane.
struct screenUpdate {
  std::string text;
  bool clear = false;
};

class outputQueue {
public:
  // Appends a text, split into pieces of at most outputBatchBytes on UTF-8
  // boundaries, applying the overflow rule to the pane. True when this call
  // starts a burst, so the caller must post the wake-up (after this returns,
  // outside the lock). Empty texts and missing or closed panes are ignored
  // (false).
  bool append(const std::shared_ptr<terminalTab>& tab, std::string_view text,
              outputOrigin origin = outputOrigin::program);

  struct batch {
    std::vector<outputEvent> events;
    bool remaining = false;  // events were left for another flush
  };
  // Takes the next batch off the front; clears the pending flag when the
  // queue is left empty.
  batch take();

  std::size_t size() const;
  bool pending() const;
  // Texts of the queued events, oldest first (for inspection).
  std::vector<std::string> texts() const;

private:
  // Queued events per pane, so a flood in one pane is cut in that pane only.
  std::size_t& countOf(const terminalTab* tab);
  void dropOldestOf(const std::shared_ptr<terminalTab>& tab, std::deque<outputEvent>& into);

  mutable std::mutex outputLock;
  std::deque<outputEvent> events;
  std::vector<std::pair<const terminalTab*, std::size_t>> perPane;  // only panes with events
  bool outputPending = false;
};

// The process-wide queue.
outputQueue& processOutput();

// Who wakes the user-interface thread; set once by the window layer before
// any pane exists. Without a waker nothing is posted (no window yet).
using outputWaker = void (*)();
void setOutputWaker(outputWaker waker);
void wakeOutput();

// Queues a text for a pane. Safe on any thread; never waits for the
// user-interface thread.
void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                 outputOrigin origin = outputOrigin::program);

// The length of the longest prefix of `text` of at most `most` bytes that
// does not end inside a UTF-8 sequence (a cut through invalid bytes is taken
// at `most`).
std::size_t utf8PieceLength(std::string_view text, std::size_t most);

// The window operations a flush needs, so the pipeline can be driven without
// a window system.
class paneViewOps {
public:
  virtual ~paneViewOps() = default;
  virtual void setWholeText(paneWindow view, std::string_view text) = 0;
  virtual void appendText(paneWindow view, std::string_view text) = 0;
  virtual void scrollToCaret(paneWindow view) = 0;
};

// One flush of `queue` onto the views. User-interface thread only. True when
// events remained, so the caller must post the wake-up again.
bool flushOutputTo(outputQueue& queue, paneViewOps& ops);

// The last `count` code points of UTF-8 text (an invalid byte counts as one
// U+FFFD), as UTF-8.
std::string keepLastCodePoints(std::string_view text, std::size_t count);

}  // namespace skarvell
