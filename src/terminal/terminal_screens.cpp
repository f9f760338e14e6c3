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
      altGrid.clearAll(eraseStyle());
    }
    return;
  }
  if (mode == 1049) saveCursor();
  altSavedCursor = mode == 1049;
  onAlt = true;
  pendingWrap = false;
  if (mode == 1049) altGrid.clearAll(eraseStyle());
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
  bracketedPaste = false;
  cursorShown = true;
  reversed = false;
  top = 0;
  bottom = rows - 1;
}

void Terminal::State::resetRendition() {
  pen = term::CellStyle{};
  charsets = Charsets{};
}

void Terminal::State::resetTabStops(int from) {
  tabStops.resize(static_cast<std::size_t>(cols));
  for (int c = from; c < cols; ++c) tabStops[static_cast<std::size_t>(c)] = (c % 8 == 0 && c > 0) ? 1 : 0;
}

void Terminal::State::fullReset() {
  handOutMainScreen(true);
  resetRendition();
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

void Terminal::State::resizeMain(int newCols, int newRows, term::RewrapCursor& cursor) {
  // The main screen's own cursor while the alternate one is shown: the one
  // saved on leaving it, if any.
  SavedCursor& kept = saved[0];
  if (newCols == cols) {
    // Same width: every row keeps its cells; only rows come or go.
    const int anchorRow = onAlt ? (kept.valid ? kept.row : 0) : cursor.row;
    int dropped = 0;
    resizeGrid(mainGrid, true, anchorRow, newCols, newRows, dropped);
    kept.row -= dropped;
    cursor.row -= dropped;
    return;
  }
  // A new width: lines are laid out again, so a narrower pane wraps what it
  // would otherwise cut and a wider one joins it back. A peer may not
  // redraw (an FTP or serial pane has none that will).
  term::RewrapCursor cursors[2];
  int count = 0;
  int anchor = -1;
  int shownAt = -1;
  int keptAt = -1;
  if (!onAlt) {
    cursors[count] = cursor;
    anchor = shownAt = count++;
  }
  if (kept.valid) {
    cursors[count] = term::RewrapCursor{kept.row, kept.col, kept.pendingWrap};
    keptAt = count++;
    if (onAlt) anchor = keptAt;
  }
  term::rewrapGrid(mainGrid, newCols, newRows, cursors, count, anchor,
                   [this](const term::ScreenRow& leaving) { history.take(leaving); });
  if (shownAt >= 0) cursor = cursors[shownAt];
  if (keptAt >= 0) {
    kept.row = cursors[keptAt].row;
    kept.col = cursors[keptAt].col;
    kept.pendingWrap = cursors[keptAt].pendingWrap;
  }
}

void Terminal::State::resize(int newCols, int newRows) {
  // Where the cursor goes, on the screen shown.
  term::RewrapCursor cursor{row, col, pendingWrap};
  resizeMain(newCols, newRows, cursor);
  // The alternate screen is cut or padded: its program redraws it when told
  // the new size. Its cursor, while the main screen shows, counts as on its
  // first row.
  int altDropped = 0;
  resizeGrid(altGrid, false, onAlt ? row : 0, newCols, newRows, altDropped);
  saved[1].row -= altDropped;
  if (onAlt) cursor = term::RewrapCursor{row - altDropped, col, false};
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
  moveTo(cursor.row, cursor.col);
  // A pending wrap survives where the cursor still stands in the last
  // column, so the next character of a burst wraps rather than overwrites.
  pendingWrap = cursor.pendingWrap && col == cols - 1 && autowrap;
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
  resetRendition();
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
  // Blanks the peer wrote on that row go too, and a line that wrapped into
  // it (from the row above, or from above the screen) ends before it, so
  // the program's line never reads as the end of the peer's.
  mainGrid.row(row).clear();
  if (row > 0) {
    mainGrid.row(row - 1).continues = false;
  } else {
    history.flush();
  }
}

}  // namespace skarvell
