#pragma once
// The cells of one screen (the main or the alternate one) and the edits a
// terminal makes to them. Rows sit in a ring, so scrolling the whole screen
// clears one row and moves no cells; scrolling a region moves row handles,
// not cells. Coordinates are checked by the caller (the cursor is always on
// the screen). Written cells take the pen's style; erased and uncovered
// ones the `fill` given (the pen's colours, no flags).
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "terminal/screen_row.hpp"
#include "terminal/style_runs.hpp"

namespace skarvell::term {

class ScreenGrid {
public:
  ScreenGrid(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  ScreenRow& row(int r) { return lines_[index(r)]; }
  const ScreenRow& row(int r) const { return lines_[index(r)]; }

  void clearRows(int from, int to, const CellStyle& fill = {});  // rows [from, to)
  void clearAll(const CellStyle& fill = {}) { clearRows(0, rows_, fill); }
  // Blanks cells [from, to) of row r.
  void erase(int r, int from, int to, const CellStyle& fill);
  // Writes n printable ASCII bytes at (r, col); col + n <= cols. Inline:
  // it is the text path's inner step.
#if defined(__GNUC__)
  [[gnu::always_inline]]
#endif
  void writeAscii(int r, int col, const std::uint8_t* text, int n, const CellStyle& pen) {
    ScreenRow& line = row(r);
    if (line.special) prepare(line, col, col + n);
    if (!runReachesEnd(line.styles, col, pen)) setRunStyle(line.styles, cols_, col, col + n, pen);
    std::uint32_t* cells = line.cells.data() + col;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen bytes widened to sixteen cells at a time.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
      const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
      auto* dst = reinterpret_cast<__m128i*>(cells + i);
      _mm_storeu_si128(dst, _mm_unpacklo_epi16(lo, zero));
      _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lo, zero));
      _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(hi, zero));
      _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(hi, zero));
    }
    // Short runs (a file name between colour changes) in pieces of 8 and 4.
    if (i + 8 <= n) {
      const __m128i lo = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i)), zero);
      auto* dst = reinterpret_cast<__m128i*>(cells + i);
      _mm_storeu_si128(dst, _mm_unpacklo_epi16(lo, zero));
      _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lo, zero));
      i += 8;
    }
    if (i + 4 <= n) {
      std::uint32_t four;
      std::memcpy(&four, text + i, 4);
      const __m128i lo = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi16(lo, zero));
      i += 4;
    }
    switch (n - i) {
      case 3: cells[i + 2] = text[i + 2]; [[fallthrough]];
      case 2: cells[i + 1] = text[i + 1]; [[fallthrough]];
      case 1: cells[i] = text[i]; break;
      default: break;
    }
#else
    for (; i < n; ++i) cells[i] = text[i];
#endif
    if (line.used < col + n) line.used = col + n;
  }
  // Writes a character of width 1 or 2 at (r, col); col + width <= cols.
  void writeChar(int r, int col, char32_t c, int width, const CellStyle& pen);
  // Adds a combining mark to the character at or just left of (r, col).
  void addMark(int r, int col, char32_t mark);
  // Shifts cells right from col, blanks n at col; cells pushed past the
  // edge are lost.
  void insertCells(int r, int col, int n, const CellStyle& fill);
  // Removes n cells at col, shifting the rest left and blanking the end.
  void deleteCells(int r, int col, int n, const CellStyle& fill);
  // Moves rows [top, bottom] up (or down) by n, blanking the rows uncovered.
  void scrollUp(int top, int bottom, int n, const CellStyle& fill);
  void scrollDown(int top, int bottom, int n, const CellStyle& fill);
  // New size: drops dropTop rows from the top, then cuts or pads at the
  // bottom and on the right (new cells in the default style).
  void resize(int cols, int rows, int dropTop);
  // Takes rows made elsewhere (a rewrap) as the whole screen: each holds
  // `cols` cells.
  void adopt(int cols, std::vector<ScreenRow>&& rows);
  // DECALN: every cell an E in the default style.
  void fillWithE();

  // Whether the row holds anything but blanks and spaces.
  bool rowHasText(int r) const;

private:
  int index(int r) const {
    int i = base_ + r;
    return i >= rows_ ? i - rows_ : i;
  }
  // Before cells [from, to) of a row are overwritten: the other half of a
  // wide character cut at either edge is blanked, and marks in the range
  // go.
  void prepare(ScreenRow& row, int from, int to);
  void dropMarks(ScreenRow& row, int from, int to);

  int cols_;
  int rows_;
  int base_ = 0;  // the ring position of screen row 0
  std::vector<ScreenRow> lines_;
};

}  // namespace skarvell::term
