#pragma once
// Opening, selecting, closing and tiling the panes. User-interface thread only.
#include <string_view>

#include "common/conn_config.hpp"
#include "desktop/main_window_state.hpp"
#include "desktop/pane_sizes_win.hpp"

namespace skarvell {

enum class PaneOpening { opened, limitReached, notShown };

// Opens a pane for checked settings (its size is filled here), titled with
// the nickname or else the host, and starts connecting it: the one road of
// the form and of the command line. At the 10-pane limit, or when the pane
// cannot be shown, it says so in a message and opens nothing.
PaneOpening openPane(MainWindowState& state, ConnConfig settings, std::string_view alias);
// Opens a pane from the connection form.
void startSession(MainWindowState& state);
// Selects the pane at `index` (nothing outside 0..count-1).
void selectTab(const MainWindowState& state, int index);
// Closes the selected pane (nothing when none is selected).
void closeCurrentTab(MainWindowState& state);
// Places every pane in the laid-out pane area, and tells them their size
// now or once the window settles. The views take their cells' sizes now, or
// while sizes keep coming keep theirs (desktop/pane_sizes_win.hpp).
void tileSessions(MainWindowState& state, PaneSizes when);
// Sizes the first view that does not fill its cell exactly; true when it
// sized one (another may follow), false when every view fills its cell.
bool settlePaneView(const MainWindowState& state);

}  // namespace skarvell
