#pragma once
// Opening, selecting, closing and tiling the panes. User-interface thread only.
#include "desktop/main_window_state.hpp"

namespace skarvell {

// Opens a pane from the connection form.
void startSession(MainWindowState& state);
// Selects the pane at `index` (nothing outside 0..count-1).
void selectTab(const MainWindowState& state, int index);
// Closes the selected pane (nothing when none is selected).
void closeCurrentTab(const MainWindowState& state);
// Lays out every pane for the current client size.
void tileSessions(const MainWindowState& state);

}  // namespace skarvell
