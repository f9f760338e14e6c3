#pragma once
// How many columns a character takes on the screen: 0 for combining marks
// and zero-width format characters, 2 for East Asian wide and fullwidth
// characters, 1 otherwise. The table behind it is generated at build time
// from the Unicode data files (cmake/char_width_table.cmake).
#include <cstdint>

namespace skarvell::term {

// The lowest code point whose width is not 1; everything below (the
// controls aside, which never reach this) is one column.
extern const char32_t kFirstOddWidth;

int charWidthLookup(char32_t c);

inline int charWidth(char32_t c) { return c < kFirstOddWidth ? 1 : charWidthLookup(c); }

}  // namespace skarvell::term
