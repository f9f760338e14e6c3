#pragma once
// Telling the panes their size in characters. The views follow the window at
// once; a pane's terminal and its peer are told only the size it settles on,
// at most once a settling period while the window keeps changing (an edge
// being dragged) and once when it stops, since each size told redraws the
// pane's whole screen and goes over the wire. User-interface thread only.
//
// The views themselves: a new size makes a rich edit lay out all its text
// again (under Wine about 30 ms for a full view), so while sizes keep coming
// (a size within the quiet period of the one before, or a drag between
// WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE) a view keeps its size and is only
// moved and cut to its cell; once the sizes have been quiet for the period
// each view takes its cell's size, one view per timer message so that the
// window answers in between.
#include <windows.h>

#include <memory>
#include <vector>

#include "common/cell_size.hpp"

namespace skarvell {

struct MainWindowState;
struct terminalTab;

inline constexpr UINT_PTR paneSizeTimer = 0x5B11;
inline constexpr UINT paneSizeSettleMs = 100;
inline constexpr UINT_PTR paneViewTimer = 0x5B12;
inline constexpr UINT paneViewQuietMs = 150;
// Between the views sized once the sizes are quiet.
inline constexpr UINT paneViewNextMs = 10;

// The size each open pane was last told, so that a size is told once.
struct PaneSizesTold {
  std::vector<std::pair<std::weak_ptr<terminalTab>, CellSize>> told;
  bool settling = false;  // the timer is armed
  // Sizes keep coming: the views keep theirs (paneViewTimer is armed).
  bool viewsKeepSize = false;
  bool dragging = false;  // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE
  bool layoutDue = false;  // a layoutDueMessage is posted (main_window.cpp, WM_SIZE)
  bool layingOut = false;  // a layout is under way (a size that comes meanwhile waits)
};

enum class PaneSizes { now, whenSettled };

// How tileSessions places the views for a new layout (`when` as it was
// given): exactly, or keeping their sizes while sizes keep coming, and also
// for the first size of a burst when a view holds so much text that a new
// size costs it more than a frame; a size that waits for the window to
// settle starts the quiet period again.
enum class ViewPlacing { exactly, keepingSize };
ViewPlacing placingForNewSize(MainWindowState& state, PaneSizes when, bool viewsCheapToSize);
// WM_ENTERSIZEMOVE / WM_EXITSIZEMOVE: a user's drag of the frame begins,
// or ends (the panes are then told their size and the views sized now).
void sizeMoveBegins(MainWindowState& state);
void sizeMoveEnds(MainWindowState& state);
// WM_TIMER for paneViewTimer: sizes the next view that does not fill its
// cell (settlePaneView, desktop/pane_lifecycle.hpp) and comes back for the
// next one, or ends the quiet wait.
void paneViewTimerFired(MainWindowState& state);

// WM_NCPAINT of a pane view: while sizes keep coming (the views keep their
// sizes) its frame is drawn plainly (paintViewFramePlainly,
// desktop/pane_view_win.hpp) and true is returned; once the sizes are quiet
// every view's frame is drawn in full again. False when the view's own
// painting should draw it.
bool paintedPaneViewFrame(const MainWindowState& state, HWND view);

// Tells every open pane that was not told it yet the size of the current
// grid, now or when the window has settled (the timer then calls
// tellPaneSizes again).
void paneSizesChanged(MainWindowState& state, PaneSizes when);
// WM_TIMER for paneSizeTimer, and an immediate telling.
void tellPaneSizes(MainWindowState& state);

}  // namespace skarvell
