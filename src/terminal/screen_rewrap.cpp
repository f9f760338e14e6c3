#include "terminal/screen_rewrap.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace skarvell::term {
namespace {

// The old screen walked line by line and laid out at the new width. The
// walk runs twice: once to count the rows and find where the cursors land,
// then to make the rows, so that rows leaving the top go out one at a time
// and never stand all at once (a 1000-column screen narrowed to one column
// makes a million of them).
class Layout {
public:
  Layout(const ScreenGrid& old, int cols, const RewrapCursor* cursors, int cursorCount)
      : old_(old), cols_(cols), cursors_(cursors, cursors + cursorCount), landed_(cursors_) {}

  // Sink: put(row, col, cell, width, marks or nullptr, style) for each character,
  // endRow(row, continues) once a row is done, rows in order.
  template <class Sink>
  int run(Sink& sink) {
    row_ = 0;
    for (int first = 0; first < old_.rows();) {
      int last = first;
      while (last + 1 < old_.rows() && old_.row(last).continues) ++last;
      layLine(first, last, sink);
      first = last + 1;
    }
    return row_;
  }

  // Where the cursors went, after a run.
  const std::vector<RewrapCursor>& landed() const { return landed_; }

private:
  // The cells of an old row that belong to its line. A row that wrapped
  // carries all its columns, but for the blank a wide character left in the
  // last one when it did not fit; the row that ends the line, up to its
  // last character or the last blank whose colour shows.
  int lengthOf(int r, int last) const {
    const ScreenRow& line = old_.row(r);
    const int width = static_cast<int>(line.cells.size());
    if (r == last) {
      int end = std::min(line.used, width);
      while (end > 0 && (line.cells[static_cast<std::size_t>(end) - 1] == 0 ||
                         line.cells[static_cast<std::size_t>(end) - 1] == ' '))
        --end;
      return std::max(end, shownEnd(line));
    }
    if (width > 1 && line.cells[static_cast<std::size_t>(width) - 1] == 0 &&
        (old_.row(r + 1).cells[0] & kWideLeft))
      return width - 1;
    return width;
  }

  static const std::u32string* marksAt(const ScreenRow& line, int col) {
    for (const CellMarks& m : line.marks) {
      if (m.col == col) return &m.marks;
    }
    return nullptr;
  }

  // Starts a new row when `width` columns do not fit on this one.
  template <class Sink>
  void makeRoom(int width, Sink& sink) {
    if (col_ + width <= cols_) return;
    sink.endRow(row_, true);
    ++row_;
    col_ = 0;
  }

  // Cursors whose place lies in columns [at, at + width) of the line land
  // on the same column of what was laid out there.
  void land(int at, int width, int col) {
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
      const int offset = offsets_[i];
      if (offset >= at && offset < at + width) {
        landed_[i] = RewrapCursor{row_, std::min(col + (offset - at), cols_ - 1), false};
      }
    }
  }

  template <class Sink>
  void layLine(int first, int last, Sink& sink) {
    // Each cursor on the line as the offset, from the line's start, of the
    // cell the next character goes to (past the cell under it when a wrap
    // is pending); others at -1. The line runs at least to each of them.
    offsets_.assign(cursors_.size(), -1);
    int length = 0;
    for (int r = first; r <= last; ++r) {
      for (std::size_t i = 0; i < cursors_.size(); ++i) {
        if (cursors_[i].row == r) offsets_[i] = length + cursors_[i].col + (cursors_[i].pendingWrap ? 1 : 0);
      }
      length += lengthOf(r, last);
    }
    int extent = length;
    for (int offset : offsets_) extent = std::max(extent, offset);

    col_ = 0;
    int at = 0;
    for (int r = first; r <= last; ++r) {
      const ScreenRow& line = old_.row(r);
      const int end = lengthOf(r, last);
      std::size_t run = 0;
      for (int c = 0; c < end;) {
        while (run + 1 < line.styles.size() && line.styles[run + 1].start <= c) ++run;
        const CellStyle style = line.styles.empty() ? CellStyle{} : line.styles[run].style;
        std::uint32_t cell = line.cells[static_cast<std::size_t>(c)];
        int width = 1;
        if (cell & kWideLeft) {
          if (c + 1 < end && line.cells[static_cast<std::size_t>(c) + 1] == kWideRight) {
            width = 2;
          } else {
            cell &= ~kWideLeft;  // not whole: kept as a narrow cell
          }
        } else if (cell == kWideRight) {
          cell = 0;
        }
        // A blank inside the line is a space of it: written as one, it
        // stays when a wrapped row ending in it joins the history.
        if (cell == 0) cell = ' ';
        const std::u32string* marks = (cell & kHasMarks) ? marksAt(line, c) : nullptr;
        if (marks == nullptr) cell &= ~kHasMarks;
        if (width <= cols_) {
          makeRoom(width, sink);
          land(at, width, col_);
          sink.put(row_, col_, cell, width, marks, style);
          col_ += width;
        } else {
          // A wide character on a one-column screen: kept in one cell, so
          // that widening the pane again gives it back.
          makeRoom(1, sink);
          land(at, width, col_);
          sink.put(row_, col_, cell & ~kWideLeft, 1, marks, style);
          ++col_;
        }
        at += width;
        c += width;
      }
    }
    // Blank columns up to a cursor that sits past the line's text.
    for (; at < extent; ++at) {
      makeRoom(1, sink);
      land(at, 1, col_);
      ++col_;
    }
    // A cursor just past the line: on a full row it waits in the last
    // column for the next character to wrap, as after printing there.
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
      if (offsets_[i] == extent) {
        landed_[i] = col_ < cols_ ? RewrapCursor{row_, col_, false} : RewrapCursor{row_, cols_ - 1, true};
      }
    }
    sink.endRow(row_, false);
    ++row_;
  }

  const ScreenGrid& old_;
  const int cols_;
  const std::vector<RewrapCursor> cursors_;
  std::vector<RewrapCursor> landed_;
  std::vector<int> offsets_;
  int row_ = 0;
  int col_ = 0;
};

// The first walk: rows counted, and the last one holding text.
struct Counter {
  int lastText = -1;
  void put(int row, int, std::uint32_t cell, int, const std::u32string*, const CellStyle&) {
    if (cell != ' ') lastText = row;
  }
  void endRow(int, bool) {}
};

// The second walk: rows [0, drop) leave through `leaving`, the next `rows`
// make the new screen, any after them (blank rows below the cursor) go.
class Builder {
public:
  Builder(int cols, int rows, int drop, const std::function<void(const ScreenRow&)>& leaving)
      : cols_(cols), drop_(drop), leaving_(leaving), lines_(static_cast<std::size_t>(rows)) {
    scratch_.cells.assign(static_cast<std::size_t>(cols), 0u);
    for (ScreenRow& line : lines_) line.cells.assign(static_cast<std::size_t>(cols), 0u);
  }

  void put(int row, int col, std::uint32_t cell, int width, const std::u32string* marks, const CellStyle& style) {
    ScreenRow* line = target(row);
    if (line == nullptr) return;
    if (!runReachesEnd(line->styles, col, style)) setRunStyle(line->styles, cols_, col, col + width, style);
    line->cells[static_cast<std::size_t>(col)] = cell;
    if (width == 2) line->cells[static_cast<std::size_t>(col) + 1] = kWideRight;
    if (marks != nullptr) line->marks.push_back(CellMarks{col, *marks});
    if (width == 2 || marks != nullptr) line->special = true;
    if ((cell & kCodeMask) >= 0x80 || marks != nullptr) line->ascii = false;
    line->used = std::max(line->used, col + width);
  }

  void endRow(int row, bool continues) {
    ScreenRow* line = target(row);
    if (line == nullptr) return;
    line->continues = continues;
    if (line == &scratch_) {
      leaving_(scratch_);
      scratch_.clear();
    }
  }

  std::vector<ScreenRow> take() { return std::move(lines_); }

private:
  ScreenRow* target(int row) {
    if (row < drop_) return &scratch_;
    const auto at = static_cast<std::size_t>(row - drop_);
    return at < lines_.size() ? &lines_[at] : nullptr;
  }

  const int cols_;
  const int drop_;
  const std::function<void(const ScreenRow&)>& leaving_;
  ScreenRow scratch_;
  std::vector<ScreenRow> lines_;
};

}  // namespace

void rewrapGrid(ScreenGrid& grid, int cols, int rows, RewrapCursor* cursors, int cursorCount, int anchor,
                const std::function<void(const ScreenRow&)>& leaving) {
  Layout layout(grid, cols, cursors, cursorCount);
  Counter counter;
  const int made = layout.run(counter);

  // Too many rows: blank ones below the anchor's row and the text go first,
  // then rows leave the top.
  int drop = 0;
  if (made > rows) {
    const int anchorRow = anchor >= 0 ? layout.landed()[static_cast<std::size_t>(anchor)].row : -1;
    const int blankBelow = made - 1 - std::max(anchorRow, counter.lastText);
    drop = made - rows - std::min(made - rows, blankBelow);
  }
  Builder builder(cols, rows, drop, leaving);
  layout.run(builder);
  grid.adopt(cols, builder.take());

  for (int i = 0; i < cursorCount; ++i) {
    RewrapCursor at = layout.landed()[static_cast<std::size_t>(i)];
    at.row -= drop;
    if (at.row < 0 || at.row >= rows) {
      // Gone with its line into the history, or with blank rows below.
      at.row = std::clamp(at.row, 0, rows - 1);
      at.pendingWrap = false;
    }
    cursors[i] = at;
  }
}

}  // namespace skarvell::term
