#pragma once
// Reconnecting a pane in place: the same settings, the same pane, the new
// session's text below the old. User-interface thread only.
#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// Whether the pane's session may be started again now.
bool canReconnect(const terminalTab& pane);

// Connects the pane at `paneIndex` again with the settings of its last
// connection (nothing when it cannot reconnect now).
void reconnectPane(MainWindowState& state, int paneIndex);

}  // namespace skarvell
