#pragma once
// Rewrapping the main screen to a new size: rows that autowrap joined are
// one line again, laid out anew at the new width, so a pane that narrows
// keeps the right part of its rows and one that widens joins them back.
// Cursors keep their place in their line. Work and memory are bounded by
// the old and the new screen's cells, whatever the rows hold.
#include <functional>

#include "terminal/screen_grid.hpp"

namespace skarvell::term {

// A cursor carried through a rewrap: in, its place on the old screen; out,
// on the new one. `pendingWrap`: the last column was written and the next
// character wraps first; kept where the cursor lands on the new last column.
struct RewrapCursor {
  int row = 0;
  int col = 0;
  bool pendingWrap = false;
};

// Lays the grid's lines out at `cols`, then fits them to `rows` as a resize
// does: blank rows below the anchor (and below the last row with text) go
// first, then rows leave the top, each handed to `leaving` in order before
// the next is made. Growing taller pads at the bottom. `anchor` indexes the
// cursor whose row must stay, or is -1 when the screen has none of its own
// (the alternate screen is shown and no cursor was saved for this one).
void rewrapGrid(ScreenGrid& grid, int cols, int rows, RewrapCursor* cursors, int cursorCount, int anchor,
                const std::function<void(const ScreenRow&)>& leaving);

}  // namespace skarvell::term
