#pragma once
// One row of a terminal screen, and how its cells are coded. A cell is one
// 32-bit value so a run of ASCII text is copied into a row with a widening
// loop; the rare combining marks and the renditions live beside the cells,
// the renditions as runs so a row in one style costs one entry or none.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/cell_style.hpp"

namespace skarvell::term {

// A cell: 0 is blank (never written or erased); otherwise the code point in
// the low bits, with flags above it.
inline constexpr std::uint32_t kCodeMask = 0x001FFFFFu;
inline constexpr std::uint32_t kWideLeft = 0x80000000u;   // flag: a wide character's left half
inline constexpr std::uint32_t kWideRight = 0x40000000u;  // the whole value of its right half
inline constexpr std::uint32_t kHasMarks = 0x20000000u;   // flag: marks in the row's list

// Marks on one cell stop growing here: a peer sending endless combining
// marks must not grow memory.
inline constexpr std::size_t kMaxMarksPerCell = 16;

struct CellMarks {
  int col;
  std::u32string marks;
};

// The rendition of cells from `start` up to the next run's start (or the
// row's end).
struct StyleRun {
  int start;
  CellStyle style;
};

struct ScreenRow {
  std::vector<std::uint32_t> cells;  // as many as the screen has columns
  std::vector<CellMarks> marks;      // few or none
  // Starts rising from 0, fewer than the columns, no two neighbours alike;
  // empty when the whole row is in the default style.
  std::vector<StyleRun> styles;
  int used = 0;           // every cell from here on is blank (an upper bound, cheap to keep)
  bool continues = false; // autowrap carried its text on into the next row
  bool special = false;   // may hold wide characters or marks: writes must mind them
  bool ascii = true;      // holds nothing but ASCII: its text is one narrowing copy

  // Blanks the row; its cells take `fill` (erased cells keep the pen's
  // colours).
  void clear(const CellStyle& fill = {}) {
    std::fill(cells.begin(), cells.begin() + used, 0u);
    styles.clear();
    if (!fill.isDefault()) styles.push_back(StyleRun{0, fill});
    used = 0;
    continues = false;
    ascii = true;
    if (special) {
      marks.clear();
      special = false;
    }
  }
};

}  // namespace skarvell::term
