#pragma once
// The pane header's right-click menu. Every item names its pane in its
// command ID, so that the WM_COMMAND it sends (and that a test may send the
// same way) acts on the pane the menu was opened for, even after panes moved.
// User-interface thread only.
#include <windows.h>

#include <optional>

#include "desktop/main_window_state.hpp"

namespace skarvell {

// The items, in menu order.
enum class PaneCommand : int {
  typeToAll = 0,  // "Type to all panes": on or off for every pane
  takesPart = 1,  // this pane takes part in typing to all (or not)
  log = 2,        // "Start log" / "Stop log"
  reconnect = 3,  // "Reconnect"
  find = 4,       // "Find…": the Find box for this pane
  sendBreak = 5,  // "Send Break": a break on the line (also Ctrl+Break)
};
inline constexpr int paneCommandCount = 6;

// Command IDs: paneCommandIdBase + command * 16 + pane index (0..9).
inline constexpr int paneCommandIdBase = 0x7100;
inline constexpr int paneCommandSlots = 16;

constexpr int paneCommandId(PaneCommand command, int paneIndex) {
  return paneCommandIdBase + static_cast<int>(command) * paneCommandSlots + paneIndex;
}

struct PaneCommandTarget {
  PaneCommand command;
  int paneIndex;
};
// The command and pane of a command ID; nothing for any other ID.
std::optional<PaneCommandTarget> paneCommandOf(int commandId);

// WM_CONTEXTMENU from a pane header: opens the menu at `screen` (or below
// the header for a menu opened from the keyboard) and runs the chosen item.
// False when `header` is no pane's header.
bool openPaneMenu(MainWindowState& state, HWND header, POINT screen);

// Runs one item for the pane at `paneIndex` (nothing for a pane not open).
void runPaneCommand(MainWindowState& state, PaneCommand command, int paneIndex);

}  // namespace skarvell
