/*
 * Applies terminal edits to rows held in a ring, where `row(r)` turns a screen row into a ring
 * position through `base_`. Cell edits share one order: repair wide characters and marks if the
 * row is `special`, update the style runs, then change the cells and `used`. Because cells from
 * `used` on are already blank, erasing, inserting and deleting can stop early there, but only
 * after the styles are done. Scrolling and resizing work on whole rows instead, and `resize` and
 * `adopt` leave the ring starting at position 0.
 */
#include "terminal/screen_grid.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace skarvell::term {

ScreenGrid::ScreenGrid(int cols, int rows) : cols_(cols), rows_(rows), lines_(static_cast<std::size_t>(rows)) {
  for (ScreenRow& row : lines_) row.cells.assign(static_cast<std::size_t>(cols), 0u);
}

void ScreenGrid::clearRows(int from, int to, const CellStyle& fill) {
  for (int r = from; r < to; ++r) row(r).clear(fill);
}

void ScreenGrid::fillWithE() {
  for (ScreenRow& line : lines_) {
    // Must run before `used` is raised: it drops the old styles, marks and wrap flag, and blanks
    // only up to the old `used`.
    line.clear();
    std::fill(line.cells.begin(), line.cells.end(), static_cast<std::uint32_t>('E'));
    line.used = cols_;
  }
}

void ScreenGrid::dropMarks(ScreenRow& row, int from, int to) {
  std::erase_if(row.marks, [&](const CellMarks& m) { return m.col >= from && m.col < to; });
}

// Must see the old cells, so callers run it before writing. With a wide character in columns 4 and
// 5, a write at 5 blanks 4 and moves `from` back to 4, so marks kept on the left half go too. A
// write ending at 5 blanks the orphaned right half.
void ScreenGrid::prepare(ScreenRow& row, int from, int to) {
  std::uint32_t* cells = row.cells.data();
  if (from > 0 && cells[from] == kWideRight) {
    cells[from - 1] = 0;
    --from;
  }
  if (to < cols_ && cells[to] == kWideRight) cells[to] = 0;
  if (!row.marks.empty()) dropMarks(row, from, to);
}

void ScreenGrid::erase(int r, int from, int to, const CellStyle& fill) {
  to = std::min(to, cols_);
  if (from >= to) return;
  ScreenRow& line = row(r);
  if (line.special) prepare(line, from, to);
  // Comes before the `used` test because `fill` must show even on cells that are already blank.
  setRunStyle(line.styles, cols_, from, to, fill);
  if (from >= line.used) return;
  std::fill(line.cells.begin() + from, line.cells.begin() + std::min(to, line.used), 0u);
  // With `used` 10, erasing [4, 20) lowers it to 4; erasing [4, 8) leaves 10, as cells 8 and 9 may
  // still hold text.
  if (to >= line.used) line.used = from;
}

void ScreenGrid::writeChar(int r, int col, char32_t c, int width, const CellStyle& pen) {
  ScreenRow& line = row(r);
  if (line.special) prepare(line, col, col + width);
  if (!runReachesEnd(line.styles, col, pen)) setRunStyle(line.styles, cols_, col, col + width, pen);
  if (c >= 0x80) line.ascii = false;
  if (width == 2) {
    line.cells[static_cast<std::size_t>(col)] = static_cast<std::uint32_t>(c) | kWideLeft;
    line.cells[static_cast<std::size_t>(col) + 1] = kWideRight;
    line.special = true;
  } else {
    line.cells[static_cast<std::size_t>(col)] = static_cast<std::uint32_t>(c);
  }
  line.used = std::max(line.used, col + width);
}

void ScreenGrid::addMark(int r, int col, char32_t mark) {
  ScreenRow& line = row(r);
  // Marks belong to the left half: a right half is recognised by its exact value, which an added
  // flag would break.
  if (col > 0 && line.cells[static_cast<std::size_t>(col)] == kWideRight) --col;
  std::uint32_t& cell = line.cells[static_cast<std::size_t>(col)];
  if (cell & kHasMarks) {
    for (CellMarks& m : line.marks) {
      if (m.col == col) {
        // Past the cap the mark is dropped silently.
        if (m.marks.size() < kMaxMarksPerCell) m.marks.push_back(mark);
        return;
      }
    }
  }
  cell |= kHasMarks;
  line.marks.push_back(CellMarks{col, std::u32string(1, mark)});
  line.special = true;
  line.ascii = false;
  line.used = std::max(line.used, col + 1);
}

void ScreenGrid::insertCells(int r, int col, int n, const CellStyle& fill) {
  n = std::min(n, cols_ - col);
  if (n <= 0) return;
  ScreenRow& line = row(r);
  insertRunCells(line.styles, cols_, col, n, fill);
  std::uint32_t* cells = line.cells.data();
  if (line.special) {
    // A wide character split by the insertion point, or pushed half over
    // the edge, leaves nothing of itself.
    if (col > 0 && cells[col] == kWideRight) {
      cells[col - 1] = 0;
      cells[col] = 0;
    }
    // With 80 columns and n = 3 this is column 76: it moves to 79, and a right half at 77 would
    // fall off.
    const int edge = cols_ - n - 1;  // the cell that lands in the last column
    if (edge >= col && (cells[edge] & kWideLeft)) cells[edge] = 0;
    // Marks about to leave are dropped before the shift; afterwards the same range would match
    // marks that had just moved into it.
    dropMarks(line, cols_ - n, cols_);
    for (CellMarks& m : line.marks) {
      if (m.col >= col) m.col += n;
    }
  }
  if (col >= line.used) return;
  std::memmove(cells + col + n, cells + col, sizeof(std::uint32_t) * static_cast<std::size_t>(cols_ - col - n));
  std::fill(cells + col, cells + col + n, 0u);
  line.used = std::min(cols_, line.used + n);
}

void ScreenGrid::deleteCells(int r, int col, int n, const CellStyle& fill) {
  n = std::min(n, cols_ - col);
  if (n <= 0) return;
  ScreenRow& line = row(r);
  deleteRunCells(line.styles, cols_, col, n, fill);
  std::uint32_t* cells = line.cells.data();
  if (line.special) {
    if (col > 0 && cells[col] == kWideRight) cells[col - 1] = 0;
    if (col + n < cols_ && cells[col + n] == kWideRight) cells[col + n] = 0;
    dropMarks(line, col, col + n);
    for (CellMarks& m : line.marks) {
      if (m.col >= col + n) m.col -= n;
    }
  }
  if (col >= line.used) return;
  std::memmove(cells + col, cells + col + n, sizeof(std::uint32_t) * static_cast<std::size_t>(cols_ - col - n));
  std::fill(cells + cols_ - n, cells + cols_, 0u);
  // Text left of `col` stays, so `used` cannot fall below it: `used` 10, `col` 8, n = 5 gives 8,
  // not 5.
  line.used = std::max(col, line.used - n);
}

void ScreenGrid::scrollUp(int top, int bottom, int n, const CellStyle& fill) {
  n = std::min(n, bottom - top + 1);
  if (n <= 0) return;
  if (top == 0 && bottom == rows_ - 1) {
    // The whole screen: the top row, blanked, becomes the bottom one.
    for (int i = 0; i < n; ++i) {
      row(0).clear(fill);
      // Advances the ring by one, wrapping: with 24 rows, base 23 becomes 0.
      base_ = index(1);
    }
    return;
  }
  // Swapping keeps every row's cell storage alive. The displaced rows sink to the bottom n places,
  // in whatever order, and are cleared there.
  for (int r = top; r + n <= bottom; ++r) std::swap(row(r), row(r + n));
  clearRows(bottom - n + 1, bottom + 1, fill);
}

void ScreenGrid::scrollDown(int top, int bottom, int n, const CellStyle& fill) {
  n = std::min(n, bottom - top + 1);
  if (n <= 0) return;
  // Runs from the bottom up, so each row is moved before its place is taken.
  for (int r = bottom; r - n >= top; --r) std::swap(row(r), row(r - n));
  clearRows(top, top + n, fill);
}

void ScreenGrid::resize(int cols, int rows, int dropTop) {
  std::vector<ScreenRow> lines(static_cast<std::size_t>(rows));
  // `row()` reads the old `base_` and `rows_`, so the members change only after all rows are moved
  // out.
  for (int r = 0; r < rows && dropTop + r < rows_; ++r) lines[static_cast<std::size_t>(r)] = std::move(row(dropTop + r));
  for (ScreenRow& line : lines) {
    // A row added by growing has no cells yet and counts as already `cols` wide.
    fitRuns(line.styles, line.cells.empty() ? cols : static_cast<int>(line.cells.size()), cols);
    if (cols < static_cast<int>(line.cells.size())) {
      if (line.special) {
        // The right half is about to be cut off, so the left half cannot stay.
        if (line.cells[static_cast<std::size_t>(cols) - 1] & kWideLeft) line.cells[static_cast<std::size_t>(cols) - 1] = 0;
        dropMarks(line, cols, static_cast<int>(line.cells.size()));
      }
      line.used = std::min(line.used, cols);
    }
    line.cells.resize(static_cast<std::size_t>(cols), 0u);
  }
  lines_ = std::move(lines);
  cols_ = cols;
  rows_ = rows;
  base_ = 0;
}

void ScreenGrid::adopt(int cols, std::vector<ScreenRow>&& rows) {
  lines_ = std::move(rows);
  cols_ = cols;
  rows_ = static_cast<int>(lines_.size());
  base_ = 0;
}

bool ScreenGrid::rowHasText(int r) const {
  const ScreenRow& line = row(r);
  for (int c = 0; c < line.used; ++c) {
    const std::uint32_t v = line.cells[static_cast<std::size_t>(c)];
    // A mark on a blank cell counts as text, since its flag makes the value nonzero.
    if (v != 0 && v != ' ') return true;
  }
  return false;
}

}  // namespace skarvell::term
