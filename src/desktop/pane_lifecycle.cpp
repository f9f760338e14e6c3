// Opening, selecting, closing and tiling panes. User-interface thread only.
#include "desktop/pane_lifecycle.hpp"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "common/text.hpp"
#include "desktop/main_window.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/pane_view_win.hpp"
#include "desktop/terminal_keys_win.hpp"
#include "desktop/type_to_all_win.hpp"
#include "desktop/window_helpers.hpp"
#include "engine/engine.hpp"
#include "protocols/protocols.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_connection.hpp"
#include "panes/pane_grid.hpp"
#include "panes/pane_log.hpp"
#include "panes/pane_title.hpp"
#include "panes/pane_workers.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

namespace {

constexpr std::size_t mostPanes = 10;
// A view shows its selection without the focus too: the match the Find box
// selected while it has the focus, the text a user selected in one pane
// while typing into another (Wine's rich edit draws no selection in a view
// without the focus unless it has ES_NOHIDESEL, whatever EM_HIDESELECTION
// said).
constexpr DWORD viewStyle = WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL |
                            ES_MULTILINE;  // 0x00A10944 with WS_CHILD | WS_VISIBLE

HWND windowOf(PaneWindow w) { return static_cast<HWND>(w); }

ViewPlace viewPlaceOf(const PanePlacement& at) { return {at.x, at.viewY, at.width, at.viewHeight}; }

// A pane that cannot be shown: releases what was made for it (its windows,
// its workers, its engine) and says so.
void abandonPane(const MainWindowState& state, terminalTab& tab, HWND header, HWND view) {
  if (view) DestroyWindow(view);
  if (header) DestroyWindow(header);
  markClosed(tab);
  tab.engine.reset();
  showMsg(state.window, "Unable to initialize terminal control.");
}

// True, after saying so, when no further pane may open.
bool refusedAtLimit(const MainWindowState& state) {
  if (tabs.size() < mostPanes) return false;
  showMsg(state.window, "Maximum 10 concurrent terminal panes reached. Close a pane first.");
  return true;
}

}  // namespace

void startSession(MainWindowState& state) {
  // The limit is told before anything the form holds is checked.
  if (refusedAtLimit(state)) return;
  Result<ConnConfig> form = configFromForm(state);
  if (form.err) {
    showMsg(state.window, form.err.text());
    return;
  }
  openPane(state, std::move(form.value), getText(state.aliasEdit));
}

PaneOpening openPane(MainWindowState& state, ConnConfig settings, std::string_view alias) {
  if (refusedAtLimit(state)) return PaneOpening::limitReached;
  auto tab = makePane(settings, paneTitle(settings.Protocol, settings.Host, alias));
  startPaneWorkers(tab);

  const int n = static_cast<int>(tabs.size());
  HWND header = createControl(state.window, state.uiFont.get(), L"BUTTON", tab->title, WS_TABSTOP,
                              paneAreaOf(state).x, paneAreaOf(state).y, 240, 25, paneHeaderIdBase + n);
  // Made where the grid will put a lone pane; tiling places it.
  const PaneArea area = paneAreaOf(state);
  HWND view = createControl(state.window, state.uiFont.get(), L"RICHEDIT50W", "", viewStyle, area.x,
                            area.y, std::max(area.width, 200), std::max(area.height, 100), paneViewIdBase + n);
  if (view == nullptr) {
    abandonPane(state, *tab, header, nullptr);
    return PaneOpening::notShown;
  }
  tab->header = header;
  tab->view = view;
  setUpPaneView(view, state.monoFont.get());
  SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(state.uiFont.get()), TRUE);
  if (!subclassPaneView(view, tab)) {
    abandonPane(state, *tab, header, view);
    return PaneOpening::notShown;
  }

  tabs.push_back(tab);
  const int count = static_cast<int>(tabs.size());
  const WideText title = utf(paneTabText(*tab));
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(title.get());
  SendMessageW(state.tabControl, TCM_INSERTITEMW, static_cast<WPARAM>(count - 1),
               reinterpret_cast<LPARAM>(&item));

  selectTab(state, count - 1);
  // A new pane's screen takes its size before anything is shown in it.
  tileSessions(state, PaneSizes::now);
  SendMessageW(state.tabControl, TCM_SETCURSEL, static_cast<WPARAM>(currentTab), 0);

  queueOutput(tab, paneBanner(settings.Protocol, settings.Host, settings.Port));

  const CellSize size = paneCharacters(count, paneAreaOf(state), gridMetrics(state));
  settings.Cols = size.cols;
  settings.Rows = size.rows;
  try {
    tab->engine->connect(settings, findProtocol(settings.Protocol));
  } catch (const std::exception& e) {
    // The pane stands; it says why nothing will come.
    queueOutput(tab, framed(std::string("Error: ") + e.what()));
  }

  InvalidateRect(state.window, nullptr, FALSE);
  return PaneOpening::opened;
}

void selectTab(const MainWindowState& state, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= tabs.size()) return;
  markSelectedHeader(state.typing, index);
  currentTab = index;
  SendMessageW(state.tabControl, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  SetFocus(windowOf(tabs[static_cast<std::size_t>(index)]->view));
}

void closeCurrentTab(MainWindowState& state) {
  if (currentTab == -1) return;
  const int i = currentTab;
  if (i < 0 || static_cast<std::size_t>(i) >= tabs.size()) return;
  const std::shared_ptr<terminalTab> pane = tabs[static_cast<std::size_t>(i)];
  stopPaneLogs({pane});
  markClosed(*pane);
  disconnectInTask(pane->engine);
  DestroyWindow(windowOf(pane->view));
  DestroyWindow(windowOf(pane->header));
  SendMessageW(state.tabControl, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
  tabs.erase(tabs.begin() + i);
  currentTab = -1;
  if (!tabs.empty()) selectTab(state, std::min(i, static_cast<int>(tabs.size()) - 1));
  // The closed pane no longer receives typing to all; the last one to go ends it.
  showTypeToAll(state);
  tileSessions(state, PaneSizes::now);
  InvalidateRect(state.window, nullptr, FALSE);
}

void tileSessions(MainWindowState& state, PaneSizes when) {
  if (tabs.empty()) return;
  const bool cheap = std::all_of(tabs.begin(), tabs.end(),
                                 [](const auto& tab) { return viewCheapToSize(windowOf(tab->view)); });
  const ViewPlacing placing = placingForNewSize(state, when, cheap);
  const PaneGrid grid = paneGridIn(static_cast<int>(tabs.size()), paneAreaOf(state), gridMetrics(state));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const auto& tab = tabs[i];
    const PanePlacement at = panePlacement(grid, static_cast<int>(i));
    move(windowOf(tab->header), at.x, at.headerY, at.width, at.headerHeight);
    const ViewPlace cell = viewPlaceOf(at);
    if (placing == ViewPlacing::exactly)
      placeViewExactly(windowOf(tab->view), cell);
    else
      placeViewKeepingSize(windowOf(tab->view), cell);
    // Views are made visible and stay so; one whose drawing output holds
    // (WM_SETREDRAW clears its WS_VISIBLE) shows again when output lets it.
    ShowWindow(windowOf(tab->header), SW_SHOW);
  }
  paneSizesChanged(state, when);
}

bool settlePaneView(const MainWindowState& state) {
  if (tabs.empty()) return false;
  const PaneGrid grid = paneGridIn(static_cast<int>(tabs.size()), paneAreaOf(state), gridMetrics(state));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const ViewPlace cell = viewPlaceOf(panePlacement(grid, static_cast<int>(i)));
    HWND view = windowOf(tabs[i]->view);
    if (viewFillsCell(view, cell)) continue;
    placeViewExactly(view, cell);
    return true;
  }
  return false;
}

}  // namespace skarvell
