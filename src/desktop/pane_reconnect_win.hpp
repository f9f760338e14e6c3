#pragma once
// Reconnecting a pane in place: the same settings, the same pane, the new
// session's text below the old. Only a session that is over is started
// again, so that a stray Ctrl+Shift+R never cuts a live one.
// User-interface thread only.
#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// Whether the pane's session has ended, so that it may be started again now.
bool canReconnect(const terminalTab& pane);

// Connects the pane at `paneIndex` again with the settings of its last
// connection, in the pane's present size (nothing when it cannot reconnect now).
void reconnectPane(MainWindowState& state, int paneIndex);

// Ctrl+Shift+R: reconnects, or says in the pane why not (the session is
// still open or still connecting) and leaves the session alone.
void reconnectFromKeys(MainWindowState& state, int paneIndex);

}  // namespace skarvell
