#pragma once
// What a pane shows with its cursor after a text: while the terminal's
// cursor shows past a row's text, its cell is a blank of its own, which the
// view draws as the cursor.
#include <string>

namespace skarvell {

inline std::string withCursorBlank(std::string text) { return text + " "; }

}  // namespace skarvell
