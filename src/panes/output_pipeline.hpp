#pragma once
// The one road of pane output from any thread to a pane's view. Writers feed
// the pane's terminal where the bytes arrive (panes/pane_terminal.hpp), mark
// the pane changed and wake the user-interface thread at most once per
// burst. Each output message on the user-interface thread copies out what
// changed in those panes (cheap), then spends a bounded time bringing the
// views toward it (dear: a rich edit control is slow). A view shows the
// pane's history followed by its screen rows, and at every moment its text
// is one contiguous run of that text, never older text spliced to newer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "panes/pane_terminal.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// The pane's text (its history) is bounded as the pane's terminal keeps it.
inline constexpr std::size_t paneBufLimit = historyLimit;  // largest text still appended to
inline constexpr std::size_t paneBufKeep = historyKeep;    // code points kept by a trim
// Work per output message; the rest waits for the next one.
inline constexpr std::chrono::microseconds outputTurnBudget{5000};
// A view that is still catching up is drawn at least this often.
inline constexpr std::chrono::milliseconds outputDrawEvery{250};

// Where a text comes from. The program's own lines must show whatever the
// peer left behind (a full-screen program, half a sequence).
enum class OutputOrigin { program, peer };

class PaneViewOps;

// What one output message may spend.
struct OutputTurn {
  std::chrono::microseconds total = outputTurnBudget;
};

// What an output message leaves for the next.
struct OutputProgress {
  bool more = false;      // work remains: the caller must come back
  bool arriving = false;  // this message found panes changed since the last
  explicit operator bool() const { return more; }
};

class outputQueue {
public:
  // Marks a pane changed. True when this call starts a burst, so the caller
  // must post the wake-up (after this returns, outside the lock). Missing or
  // closed panes are ignored (false).
  bool append(const std::shared_ptr<terminalTab>& tab);

  // Takes the changed panes. Finding none clears the pending flag; after
  // taking some it stays set, because the taker comes back (writers need not
  // wake it meanwhile, which keeps a flood from filling the message queue).
  std::vector<std::shared_ptr<terminalTab>> take();

  bool pending() const;
  // Whether some pane changed since its view last looked, or some view still
  // differs from its pane's text (user-interface thread only).
  bool viewsBehind() const;

private:
  mutable std::mutex outputLock;
  std::vector<std::shared_ptr<terminalTab>> changedPanes;
  bool outputPending = false;

  // Panes whose views differ from their texts (user-interface thread only).
  friend OutputProgress flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn);
  std::vector<std::shared_ptr<terminalTab>> behind;  // those that waited longest first
};

// The process-wide queue.
outputQueue& processOutput();

// Who wakes the user-interface thread; set once by the window layer before
// any pane exists. Without a waker nothing is posted (no window yet).
using OutputWaker = void (*)();
void setOutputWaker(OutputWaker waker);
void wakeOutput();

// Feeds a text to a pane's terminal and marks the pane changed. Safe on any
// thread; never waits for the user-interface thread. A pane with a session
// log hands it the lines that joined its history.
void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                 OutputOrigin origin = OutputOrigin::program);

// The pane's new size in characters, for its terminal (the peer is told by
// the pane's resize worker).
void resizePaneTerminal(const std::shared_ptr<terminalTab>& tab, int cols, int rows);

// Writes the log lines waiting in the pane's terminal to `log`, in the order
// they were made; a writer busy with them already writes these too. Never
// waits for another writer.
void writePaneLogLines(terminalTab& tab, SessionLog& log);

// The window operations the views need, so the pipeline can be driven without
// a window system. Character positions count as the view does: a code point
// beyond U+FFFF is two, CR LF is one, a style mark none. Texts are styled
// (terminal/style_marks.hpp): a view draws each run in its style, and what
// it shows or copies never holds a mark.
class PaneViewOps {
public:
  virtual ~PaneViewOps() = default;
  // Where the terminal's cursor now shows: the view character of the cell
  // that carries CellFlag::cursorCell, or npos when none does. Called once a
  // message has changed a view, before its drawing is released.
  virtual void placeCursor(PaneWindow view, std::size_t at) {
    (void)view;
    (void)at;
  }
  virtual void insertText(PaneWindow view, std::size_t at, std::string_view text) = 0;
  virtual void appendText(PaneWindow view, std::string_view text) = 0;
  // Replaces the characters [from, to) with `text`.
  virtual void replaceText(PaneWindow view, std::size_t from, std::size_t to, std::string_view text) = 0;
  virtual void deleteFront(PaneWindow view, std::size_t chars) = 0;
  virtual void scrollToEnd(PaneWindow view) = 0;
  // Drawing off while a view changes, on again (and the view redrawn) after.
  virtual void holdDrawing(PaneWindow view) = 0;
  virtual void releaseDrawing(PaneWindow view) = 0;
  // The pane's labels (tab.labels) have news: a new title from its peer, a
  // bell. Called once per message for a pane, after its changes are copied.
  virtual void paneLabelsChanged(terminalTab& tab) { (void)tab; }
};

// One output message: copies out what changed in the panes and brings the
// views toward it, for about `turn.total` in all. User-interface thread only.
OutputProgress flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn = {});

// The text a view shows once caught up: the pane's text, then its screen
// rows joined by CR LF (user-interface thread only).
std::string paneViewText(const terminalTab& tab);

// The last `count` code points of UTF-8 text (an invalid byte counts as one
// U+FFFD), as UTF-8.
std::string keepLastCodePoints(std::string_view text, std::size_t count);

}  // namespace skarvell
