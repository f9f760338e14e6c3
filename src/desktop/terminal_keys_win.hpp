#pragma once
// The pane views' subclass procedure and the clipboard reader.
#include <windows.h>

#include <memory>
#include <string>

#include "panes/terminal_tab.hpp"

namespace skarvell {

// Sends the keys typed into a pane view to its pane: a subclass of the view
// whose data holds the pane, so no pane is looked up by its view. False when
// the view could not be subclassed.
bool subclassPaneView(HWND view, const std::shared_ptr<terminalTab>& tab);

// The clipboard's Unicode text as UTF-8 (at most 250000 UTF-16 units, never
// beyond the clipboard's memory block), or empty text. `owner` holds the
// clipboard open while it is read.
std::string clipboardText(HWND owner);

// Puts the user's selection in pane view `view` on the clipboard as plain
// Unicode text (lines ended by CR LF), and nothing else: no format, no
// colour. `owner` holds the clipboard open meanwhile.
void copyViewSelection(HWND view, HWND owner);

}  // namespace skarvell
