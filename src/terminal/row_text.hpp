#pragma once
// A screen row as UTF-8 text, for rowText() and for history lines alike.
#include <string>

#include "terminal/screen_row.hpp"

namespace skarvell::term {

// Past the last cell that is not blank. Written spaces count as blank only
// when spacesAreBlank: a wrapped row keeps the spaces it was given, since
// they sit inside the line it belongs to.
int rowTextEnd(const ScreenRow& row, bool spacesAreBlank);

// Appends cells [0, end) as UTF-8: blank cells as spaces, wide characters
// once, combining marks after their base.
void appendRowText(const ScreenRow& row, int end, std::string& out);

}  // namespace skarvell::term
