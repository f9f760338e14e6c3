#pragma once
// A pane view's right-click menu: Copy (the selection, as plain text) and
// Paste (by the paste rules). The chosen item comes back to the view as the
// WM_COMMAND a test may send the same way. User-interface thread only.
#include <windows.h>

#include <memory>
#include <optional>

#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

inline constexpr int viewMenuCopyId = 0x7301;
inline constexpr int viewMenuPasteId = 0x7302;

// WM_CONTEXTMENU and the menu's WM_COMMAND for pane view `view`: handled
// (its result), or nothing for any other message.
std::optional<LRESULT> viewMenuMessage(MainWindowState* state, const std::shared_ptr<terminalTab>& tab,
                                       HWND view, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace skarvell
