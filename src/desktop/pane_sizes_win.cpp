#include "desktop/pane_sizes_win.hpp"

#include <algorithm>

#include "desktop/main_window_state.hpp"
#include "desktop/pane_lifecycle.hpp"
#include "desktop/pane_view_win.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_grid.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

void paneSizesChanged(MainWindowState& state, PaneSizes when) {
  if (when == PaneSizes::now) {
    tellPaneSizes(state);
    return;
  }
  // Armed once: a window that keeps changing is told every period, not
  // held off until it stops.
  if (state.paneSizes.settling) return;
  state.paneSizes.settling = SetTimer(state.window, paneSizeTimer, paneSizeSettleMs, nullptr) != 0;
  if (!state.paneSizes.settling) tellPaneSizes(state);
}

ViewPlacing placingForNewSize(MainWindowState& state, PaneSizes when, bool viewsCheapToSize) {
  PaneSizesTold& p = state.paneSizes;
  // A pane opened or closed, or a new DPI: placed exactly, and no burst of
  // sizes begins (a size that follows at once is the first of its own).
  if (when == PaneSizes::now) return ViewPlacing::exactly;
  const bool keep = p.viewsKeepSize || p.dragging || !viewsCheapToSize;
  // Re-set, the timer's period starts again: the first quiet period ends it.
  p.viewsKeepSize = SetTimer(state.window, paneViewTimer, paneViewQuietMs, nullptr) != 0;
  return keep ? ViewPlacing::keepingSize : ViewPlacing::exactly;
}

void sizeMoveBegins(MainWindowState& state) { state.paneSizes.dragging = true; }

void sizeMoveEnds(MainWindowState& state) {
  state.paneSizes.dragging = false;
  if (state.paneSizes.settling) tellPaneSizes(state);
  if (state.paneSizes.viewsKeepSize) SetTimer(state.window, paneViewTimer, 0, nullptr);
}

void paneViewTimerFired(MainWindowState& state) {
  PaneSizesTold& p = state.paneSizes;
  // A drag that holds still keeps its views as they are until it moves on or ends.
  if (p.dragging) return;
  if (settlePaneView(state)) {
    SetTimer(state.window, paneViewTimer, paneViewNextMs, nullptr);
    return;
  }
  KillTimer(state.window, paneViewTimer);
  p.viewsKeepSize = false;
  for (const auto& tab : tabs)
    if (tab) redrawViewFrame(static_cast<HWND>(tab->view));
}

bool paintedPaneViewFrame(const MainWindowState& state, HWND view) {
  if (!state.paneSizes.viewsKeepSize && !state.paneSizes.dragging) return false;
  paintViewFramePlainly(view);
  return true;
}

void tellPaneSizes(MainWindowState& state) {
  if (state.paneSizes.settling) KillTimer(state.window, paneSizeTimer);
  state.paneSizes.settling = false;
  const PaneGrid grid = paneGridIn(static_cast<int>(tabs.size()), paneAreaOf(state), gridMetrics(state));
  const CellSize size{grid.charColumns, grid.charRows};
  auto& told = state.paneSizes.told;
  std::vector<std::pair<std::weak_ptr<terminalTab>, CellSize>> now;
  for (const auto& tab : tabs) {
    if (!tab) continue;
    const auto was = std::find_if(told.begin(), told.end(), [&](const auto& entry) {
      return entry.first.lock() == tab;
    });
    const bool same = was != told.end() && was->second.cols == size.cols && was->second.rows == size.rows;
    if (!same && !tab->closed.load()) {
      // The pane's own screen takes the size at once; the peer is told by
      // the pane's resize worker.
      resizePaneTerminal(tab, size.cols, size.rows);
      tab->resize->pushNewest({size.cols, size.rows});
    }
    now.push_back({tab, size});
  }
  told = std::move(now);
}

}  // namespace skarvell
