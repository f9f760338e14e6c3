#pragma once
// Edits of a row's rendition runs (ScreenRow::styles), alongside the edits
// of its cells. Each keeps the runs' order and merges equal neighbours, so a
// row never holds more runs than columns and work per edit is bounded by
// them; writing at the end of the row, as text does, costs O(1).
#include <vector>

#include "terminal/screen_row.hpp"

namespace skarvell::term {

// The style of cell `col`.
CellStyle runStyleAt(const std::vector<StyleRun>& runs, int col);

// Whether cells from `col` to the row's end are all in `style` already: the
// text path's check, so plain text into a plain row touches no run.
inline bool runReachesEnd(const std::vector<StyleRun>& runs, int col, const CellStyle& style) {
  if (runs.empty()) return style.isDefault();
  const StyleRun& last = runs.back();
  return last.start <= col && last.style == style;
}

// Cells [from, to) of a row of `cols` take `style`.
void restyleRuns(std::vector<StyleRun>& runs, int cols, int from, int to, const CellStyle& style);
inline void setRunStyle(std::vector<StyleRun>& runs, int cols, int from, int to, const CellStyle& style) {
  if (runs.empty()) {
    if (style.isDefault()) return;  // a plain row staying plain
  } else if (from > runs.back().start && to < cols && !(runs.back().style == style)) {
    // Text in a new style after the last run's start, as a coloured
    // listing writes each name: two runs added at the end, in place.
    const CellStyle rest = runs.back().style;
    runs.push_back(StyleRun{from, style});
    runs.push_back(StyleRun{to, rest});
    return;
  }
  restyleRuns(runs, cols, from, to, style);
}
// n cells inserted at col in `fill`, the rest moving right and falling off
// the edge.
void insertRunCells(std::vector<StyleRun>& runs, int cols, int col, int n, const CellStyle& fill);
// n cells removed at col, the rest moving left and `fill` coming in at the
// edge.
void deleteRunCells(std::vector<StyleRun>& runs, int cols, int col, int n, const CellStyle& fill);
// A row of oldCols made newCols wide: runs past the edge go; new cells on
// the right are in the default style.
void fitRuns(std::vector<StyleRun>& runs, int oldCols, int newCols);

// Whether a blank cell in this style shows on the screen.
inline bool showsOnBlank(const CellStyle& s) {
  return !s.bg.isDefault() || s.has(reverse | underline | strikethrough);
}
// Past the last cell whose style shows on a blank, or 0.
int styledShownEnd(const ScreenRow& row);
inline int shownEnd(const ScreenRow& row) { return row.styles.empty() ? 0 : styledShownEnd(row); }

}  // namespace skarvell::term
