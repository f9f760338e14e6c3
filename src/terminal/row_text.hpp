#pragma once
// A screen row as UTF-8 text, for rowText() and for history lines alike.
#include <string>

#include "terminal/cell_style.hpp"
#include "terminal/screen_row.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell::term {

// Past the last cell that is not blank. Written spaces count as blank only
// when spacesAreBlank: a wrapped row keeps the spaces it was given, since
// they sit inside the line it belongs to.
int rowTextEnd(const ScreenRow& row, bool spacesAreBlank);

// Appends cells [from, end) as UTF-8: blank cells as spaces, wide
// characters once, combining marks after their base.
void appendRowText(const ScreenRow& row, int from, int end, std::string& out);
inline void appendRowText(const ScreenRow& row, int end, std::string& out) { appendRowText(row, 0, end, out); }

// Past the last cell a reader sees: text, or a blank whose style shows.
int rowShownEnd(const ScreenRow& row, bool spacesAreBlank);

// What styled text of a row shows beyond the cells' own styles.
struct RowLook {
  bool reversed = false;  // the screen is reversed: every cell flips reverse
  int cursorCol = -1;     // the cell that carries CellFlag::cursorCell, or -1
};

// Marks already made, by style: the few styles of a screen come back on
// line after line, and a copy costs less than making the mark again.
class MarkCache {
public:
  // The mark's markSize bytes, valid until the next call.
  const char* get(const CellStyle& style);
  void append(std::string& out, const CellStyle& style) { out.append(get(style), markSize); }

private:
  struct Entry {
    CellStyle style;
    bool made = false;
    char bytes[16];
  };
  static constexpr int kBits = 5;
  Entry entries_[1 << kBits];
};

// Appends cells [0, end) as styled text (terminal/style_marks.hpp) to out,
// where `current` is the style in force at its end; a mark goes wherever
// the style changes, and `current` follows.
void appendStyledRowText(const ScreenRow& row, int end, std::string& out, CellStyle& current, MarkCache& marks,
                         RowLook look = {});

}  // namespace skarvell::term
