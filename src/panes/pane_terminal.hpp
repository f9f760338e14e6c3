#pragma once
// A pane's terminal and its history, shared by the threads that write to the
// pane (its peer's reader above all) and the user-interface thread that
// shows it. Writers feed the terminal where the bytes arrive, under the
// pane's own lock, so nothing waits in a queue to be thrown away (feeding
// takes turns between panes; see queueOutput). The user-interface thread copies out
// only what changed since it last looked: the history added and the screen
// rows a view shows.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"

namespace skarvell {

// A pane's history is bounded as its text always was: past historyLimit
// bytes it keeps the last historyKeep code points.
inline constexpr std::size_t historyLimit = 160000;
inline constexpr std::size_t historyKeep = 100000;
// Kept text that is still past historyLimit once trimmed (wide characters)
// is trimmed again after growing by this much.
inline constexpr std::size_t trimAgainAfter = 64u << 10;
// No line a view gets is longer than this, in code points: a longer one
// goes to the view in pieces of this size, each a line of its own (a log
// still gets it whole).
inline constexpr std::size_t viewLineMost = 1024;

// What the user-interface thread copies out of a pane.
struct PaneSnapshot {
  std::uint64_t epoch = 0;       // counts the times the pane was emptied
  std::uint64_t tailStart = 0;   // stream offset of tail's first byte
  std::string tail;              // history bytes from tailStart to its end
  std::vector<std::string> rows;  // the screen rows a view shows, styled, without line ends
  // The peer's name for its window, when it changed since the last copy
  // (empty: cleared); and whether a bell rang since then (rung many times
  // or once, it is one flag).
  std::optional<std::string> deviceTitle;
  bool bell = false;
};

// The modes a peer sets that the pane's key handling follows.
struct TerminalModes {
  bool applicationCursorKeys = false;  // DECCKM: arrows send ESC O x
  bool bracketedPaste = false;         // mode 2004: a paste goes out bracketed
};

class PaneTerminal final : private TerminalEvents {
public:
  // `answer` takes the terminal's answers to the peer's queries (any thread
  // that feeds, under the pane's lock and the readers' turn: it must
  // not wait, nor feed any pane).
  using Answer = std::function<void(std::string_view)>;
  PaneTerminal(int cols, int rows, LineFeed lineFeed, Answer answer);

  // Feeds bytes. `program`: the program's own text, which first brings the
  // terminal to a known state on a fresh line. When `logLines` is given, the
  // lines that joined the history are appended to it, each with CR LF.
  // Returns the modes the peer now wants.
  TerminalModes feed(std::string_view bytes, bool program, std::string* logLines = nullptr);

  // The pane's new size in characters.
  void resize(int cols, int rows, std::string* logLines = nullptr);

  // The same for a pane with a log whose lines may come from more than one
  // thread (its reader, the window's resizes): they wait in the terminal's
  // own outbox, in the order they were made, until takeLogLines().
  TerminalModes feedLogged(std::string_view bytes, bool program) { return feed(bytes, program, &logOutbox); }
  void resizeLogged(int cols, int rows) { resize(cols, rows, &logOutbox); }
  std::string takeLogLines();
  bool hasLogLines() const;

  // Copies what changed since the caller's copy of the history, which ends
  // at `haveEnd` of epoch `haveEpoch`: the history added (all of it when the
  // caller's copy is from another epoch or ended before what is kept) and
  // the shown rows. False, copying nothing, when nothing changed since the
  // last call.
  bool takeChanges(std::uint64_t haveEpoch, std::uint64_t haveEnd, PaneSnapshot& out);

  // A log starts now: the rows above the cursor were shown before it and
  // stay out of it, when they join the history or in screenText().
  void startLog();

  // The screen rows a view shows, each with CR LF, but those from before the
  // log started: what a log gets when it stops before they joined the history.
  std::string screenText() const;

  bool applicationCursorKeys() const;

  // A new session starts: the name the last one's peer gave the window goes
  // (the next copy of the changes says so).
  void forgetDeviceTitle();

  // For inspection: the history as kept (styled), and the whole text a
  // caught-up view shows, plain (the history, then the shown rows joined by
  // CR LF).
  std::string history() const;
  std::string text() const;

private:
  std::vector<std::string> shownRowsLocked() const;
  // The terminal's pending line past what kept holds of it already, as a
  // line's start (in the style it was cut in).
  std::string restOfPending(std::string_view line) const;
  static void appendViewRows(std::vector<std::string>& rows, std::string_view text);
  void keepPendingLines();
  void trimKept();
  void historyLine(std::string_view line) override;
  void cleared() override;
  bool wantsErasedScreen() const override;
  void screenErased(std::string_view lines) override;
  void answer(std::string_view bytes) override;
  void titleChanged(std::string_view title) override;
  void bell() override;

  mutable std::mutex mu;
  Terminal term;
  const Answer answerTo;
  std::string kept;              // the history: view lines each ending with CR LF, from a line's start
  std::uint64_t keptStart = 0;   // stream offset of kept's first byte
  std::size_t trimmedSize = 0;   // kept's size after its last trim
  // Bytes at the start of the terminal's pending line (a wrapped line whose
  // first rows left the screen) already in kept as whole view lines: a line
  // that goes on and on shows as history while it grows, not as ever more
  // rows above the screen that every change of the view would move.
  std::size_t pendingKept = 0;
  int beforeLog = 0;             // lines at the screen's top from before the log started
  std::uint64_t epochCount = 0;
  bool changed = true;
  std::string* logSink = nullptr;  // set while a feed collects lines for a log
  std::string logOutbox;           // lines for a log waiting to be written
  std::string deviceTitle;         // the peer's name for its window
  bool deviceTitleChanged = false;  // since the last copy of the changes
  bool bellRung = false;            // since the last copy of the changes
};

}  // namespace skarvell
