#pragma once
// The Find box for pane views: the system's modeless Find dialog, one at a
// time for the whole window. It searches the view of the pane it was last
// opened for, in steps (desktop/view_search_win.hpp) that run between the
// window's other messages. User-interface thread only.
#include <windows.h>

#include <memory>
#include <optional>

namespace skarvell {

struct terminalTab;

// Opens the Find box for `pane`; when it is open already, brings it forward
// and makes `pane` the one it searches (stopping a search under way).
void openFindBox(HWND owner, const std::shared_ptr<terminalTab>& pane);

// For the message loop: true when `message` was the Find box's own dialog
// message (its keys: Tab, Enter, Escape), handled.
bool findBoxTakes(MSG& message);

// For the owner's window procedure: the Find box's notification (the
// registered FINDMSGSTRING message), handled; nothing for any other message.
std::optional<LRESULT> findBoxMessage(UINT message, LPARAM lParam);

}  // namespace skarvell
