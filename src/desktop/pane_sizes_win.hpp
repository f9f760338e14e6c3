#pragma once
// Telling the panes their size in characters. The views follow the window at
// once; a pane's terminal and its peer are told only the size it settles on,
// at most once a settling period while the window keeps changing (an edge
// being dragged) and once when it stops, since each size told redraws the
// pane's whole screen and goes over the wire. User-interface thread only.
#include <windows.h>

#include <memory>
#include <vector>

#include "common/cell_size.hpp"

namespace skarvell {

struct MainWindowState;
struct terminalTab;

inline constexpr UINT_PTR paneSizeTimer = 0x5B11;
inline constexpr UINT paneSizeSettleMs = 100;

// The size each open pane was last told, so that a size is told once.
struct PaneSizesTold {
  std::vector<std::pair<std::weak_ptr<terminalTab>, CellSize>> told;
  bool settling = false;  // the timer is armed
};

enum class PaneSizes { now, whenSettled };

// Tells every open pane that was not told it yet the size of the current
// grid, now or when the window has settled (the timer then calls
// tellPaneSizes again).
void paneSizesChanged(MainWindowState& state, PaneSizes when);
// WM_TIMER for paneSizeTimer, and an immediate telling.
void tellPaneSizes(MainWindowState& state);

}  // namespace skarvell
