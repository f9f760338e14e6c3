#pragma once
// The line over the bottom of a pane's view while a paste goes out a line at
// a time: "[Pasting: line 12 of 40, Escape stops]". User-interface thread.
#include <windows.h>

#include <memory>

#include "panes/terminal_tab.hpp"

namespace skarvell {

inline constexpr int pasteStatusId = 0x7380;

// Shows the pane's paste status while its pastes are pending (the input
// worker numbers the lines; a timer of the line's own follows them, and
// removes the line once the last paste ended or the pane closed). A second
// call while it shows does nothing.
void showPasteStatus(const std::shared_ptr<terminalTab>& tab, HFONT font);

}  // namespace skarvell
