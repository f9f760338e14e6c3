#pragma once
// The pane record: one live connection shown in the main window, and the list
// and selection of the open panes.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/cell_size.hpp"
#include "panes/pane_input.hpp"
#include "panes/pane_labels.hpp"
#include "panes/pane_output_state.hpp"
#include "panes/pane_terminal.hpp"
#include "panes/paste_pacing.hpp"
#include "panes/pane_queues.hpp"
#include "panes/session_log.hpp"

namespace skarvell {

class Engine;

// Window handles are kept opaque here so that the record and the output
// pipeline stay portable; the window layer casts them back.
using PaneWindow = void*;

inline constexpr std::size_t inputQueueRoom = 512;
inline constexpr std::size_t resizeQueueRoom = 1;

using InputQueue = PaneQueue<PaneInput>;
using ResizeQueue = PaneQueue<CellSize>;

struct terminalTab {
  std::shared_ptr<Engine> engine;
  PaneWindow view = nullptr;     // rich edit view; null: never shown, output dropped
  PaneWindow header = nullptr;   // header button
  std::string title;
  // The pane's terminal and history, fed by whoever writes to the pane.
  std::shared_ptr<PaneTerminal> term;
  std::string buf;               // the history as last copied out, UTF-8 (output pipeline)
  PaneOutputState output;        // the rest of the output pipeline's state
  PaneLabels labels;             // the peer's title and bells, for the header and tab (output pipeline)
  std::string ftpInput;          // FTP command line being typed
  std::atomic<bool> closed{false};
  // The peer asked for application cursor keys (DECCKM): arrows send ESC O x.
  // Set where the pane's terminal runs, read by the key handling.
  std::atomic<bool> applicationCursorKeys{false};
  // The peer asked for bracketed paste (mode 2004): a paste goes out between
  // ESC [ 200 ~ and ESC [ 201 ~. Set where the pane's terminal runs.
  std::atomic<bool> bracketedPaste{false};
  // A paste going out a line at a time, and the peer's bytes it waits on
  // (panes/paste_pacing; poked by the output pipeline).
  PasteState paste;
  // Bytes of a peer's text fed under one hold of the pane's terminal,
  // learned from what the last slices took (output pipeline).
  std::atomic<std::size_t> feedSlice{64 * 1024};
  std::shared_ptr<InputQueue> input;
  std::shared_ptr<ResizeQueue> resize;
  std::shared_ptr<DoneSignal> done;
  std::string proto;
  PaneLogSlot log;               // the session log, when one runs (panes/pane_log)
  // Held by whoever writes the terminal's log lines to the log, so that
  // they reach it in the order they were made (output pipeline).
  std::mutex logOrder;
};

// A new record with its queues made (input: 512 texts, resize: 1 pair, done
// unsignalled), its title and protocol set, the engine given and its
// terminal made at the size given (a serial pane's line feed also returns to
// the first column; the terminal's answers take the input queue).
std::shared_ptr<terminalTab> makeTerminalTab(std::shared_ptr<Engine> engine, std::string title,
                                             std::string proto, int cols = 80, int rows = 24);

// Closes a pane for its workers: sets `closed`, then fires `done` (once).
void markClosed(terminalTab& tab);

// The open panes, in the order opened (at most 10), and the index of the
// selected one (-1 for none). User-interface thread only.
extern std::vector<std::shared_ptr<terminalTab>> tabs;
extern int currentTab;

// The pane at `currentTab`, or null when it names none.
terminalTab* currentPane();
bool isCurrentPane(const terminalTab* tab);

// Index of `tab` in `tabs`; -1 when it is not there.
int paneIndex(const terminalTab* tab);
// Index in `tabs` of the first pane whose header is `window`; -1.
int findPaneByHeader(PaneWindow window);

}  // namespace skarvell
