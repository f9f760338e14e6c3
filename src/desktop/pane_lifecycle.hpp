#pragma once
// Opening, selecting, closing and tiling the panes. User-interface thread only.
namespace skarvell {

// Opens a pane from the connection form.
void startSession();
// Selects the pane at `index` (nothing outside 0..count-1).
void selectTab(int index);
// Closes the selected pane (nothing when none is selected).
void closeCurrentTab();
// Lays out every pane for the current client size.
void tileSessions();

}  // namespace skarvell
