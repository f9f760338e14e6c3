// Switching between the main and the alternate screen, the resets, and
// resizing.
#include <algorithm>

#include "terminal/terminal_state.hpp"

namespace skarvell {

void Terminal::State::enterAltScreen(int mode) {
  if (onAlt) {
    // As xterm: 1049 again saves the cursor and clears, even there.
    if (mode == 1049) {
      saveCursor();
      altGrid.clearAll();
    }
    return;
  }
  if (mode == 1049) saveCursor();
  altSavedCursor = mode == 1049;
  onAlt = true;
  pendingWrap = false;
  if (mode == 1049) altGrid.clearAll();
}

void Terminal::State::leaveAltScreen() {
  onAlt = false;
  pendingWrap = false;
  altSavedCursor = false;
}

void Terminal::State::resetModes() {
  autowrap = true;
  origin = false;
  insertMode = false;
  appCursorKeys = false;
  cursorShown = true;
  top = 0;
  bottom = rows - 1;
}

void Terminal::State::resetTabStops(int from) {
  tabStops.resize(static_cast<std::size_t>(cols));
  for (int c = from; c < cols; ++c) tabStops[static_cast<std::size_t>(c)] = (c % 8 == 0 && c > 0) ? 1 : 0;
}

void Terminal::State::fullReset() {
  handOutMainScreen(true);
  leaveAltScreen();
  altGrid.clearAll();
  mainGrid.clearAll();
  resetModes();
  resetTabStops(0);
  saved[0] = saved[1] = SavedCursor{};
  lastChar = 0;
  lastRow = -1;
  moveTo(0, 0);
  history.drop();
  events.cleared();
}

void Terminal::State::resizeGrid(term::ScreenGrid& g, bool toHistory, int cursorRow, int newCols, int newRows,
                                 int& dropped) {
  // Fewer rows: blank rows below the cursor go first, then rows leave the
  // top (into history from the main screen) so the cursor's row and the
  // text below it stay on the screen.
  int excess = g.rows() - newRows;
  for (int r = g.rows() - 1; excess > 0 && r > cursorRow && !g.rowHasText(r); --r) --excess;
  dropped = std::max(excess, 0);
  if (toHistory) {
    for (int r = 0; r < dropped; ++r) history.take(g.row(r));
  }
  g.resize(newCols, newRows, dropped);
}

void Terminal::State::resize(int newCols, int newRows) {
  // The screen not shown keeps its own cursor: the one saved on leaving it.
  const int mainCursor = onAlt ? (saved[0].valid ? saved[0].row : 0) : row;
  const int altCursor = onAlt ? row : 0;
  int mainDropped = 0;
  int altDropped = 0;
  resizeGrid(mainGrid, true, mainCursor, newCols, newRows, mainDropped);
  resizeGrid(altGrid, false, altCursor, newCols, newRows, altDropped);
  saved[0].row -= mainDropped;
  saved[1].row -= altDropped;
  for (SavedCursor& c : saved) {
    c.row = std::clamp(c.row, 0, newRows - 1);
    c.col = std::min(c.col, newCols - 1);
  }
  const int oldCols = cols;
  cols = newCols;
  rows = newRows;
  if (newCols > oldCols) {
    resetTabStops(oldCols);
  } else {
    tabStops.resize(static_cast<std::size_t>(cols));
  }
  top = 0;
  bottom = rows - 1;
  lastRow = -1;  // the last character may be gone, or its column
  moveTo(row - (onAlt ? altDropped : mainDropped), col);
}

void Terminal::State::resetForLocalText() {
  parser.reset();
  utf8.abandon();
  if (onAlt) {
    const bool restore = altSavedCursor;
    altGrid.clearAll();
    leaveAltScreen();
    if (restore) restoreCursor();
  }
  resetModes();
  // The program's line goes on a row of its own below everything the peer
  // left on the screen: a peer that moved the cursor up over older text
  // must not have that text written over, nor the line read as its own.
  int last = rows - 1;
  while (last > row && !mainGrid.rowHasText(last)) --last;
  const bool cursorRowTaken = col > 0 || pendingWrap || mainGrid.rowHasText(row);
  const int target = std::max(row + (cursorRowTaken ? 1 : 0), last > row ? last + 1 : 0);
  for (int n = target - row; n > 0; --n) index();
  col = 0;
  pendingWrap = false;
  // Blanks the peer wrote on that row go too.
  mainGrid.row(row).clear();
}

}  // namespace skarvell
