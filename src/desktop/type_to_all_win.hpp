#pragma once
// Typing to all panes in the window: the header menu's two items (also
// Ctrl+Shift+B), the marked headers and the footer's status line.
// User-interface thread only.
#include <windows.h>

#include <optional>
#include <string>

#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// The header menu's "Type to all panes": switches on (afresh) or off.
std::string typeToAllText(const terminalTab& pane);
bool typeToAllChecked(const terminalTab& pane);
bool typeToAllEnabled(const terminalTab& pane);
void switchTypeToAll(MainWindowState& state, int paneIndex);

// The header menu's "Receive typing to all": takes the pane out or back in.
std::string takesPartText(const terminalTab& pane);
bool takesPartChecked(const terminalTab& pane);
bool takesPartEnabled(const terminalTab& pane);
void switchTakesPart(MainWindowState& state, int paneIndex);

// Brings the headers and the status line up to date (after panes closed).
void showTypeToAll(const MainWindowState& state);
// Places the status line in the footer for the state's client size.
void placeTypingStatus(const MainWindowState& state);
// WM_CTLCOLORSTATIC for the status line; nothing for any other control.
std::optional<LRESULT> colourTypingStatus(MainWindowState& state, WPARAM dc, LPARAM control);

}  // namespace skarvell
