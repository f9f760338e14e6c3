#pragma once
// What the main window holds: its controls, fonts and brushes, its size, the
// connection form's memory and the saved hosts it lists. One object per main
// window, made before the window and given to it as its creation parameter;
// the window keeps it as its user data, so every handler reaches it from the
// window it was called for. User-interface thread only.
#include <windows.h>

#include <vector>

#include "desktop/form_layout.hpp"
#include "desktop/gdi_owners.hpp"
#include "desktop/pane_sizes_win.hpp"
#include "panes/pane_grid.hpp"
#include "panes/type_to_all.hpp"
#include "profiles/profile_fill.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {

struct MainWindowState {
  HWND window = nullptr;

  HWND protocolCombo = nullptr;
  HWND hostEdit = nullptr;
  HWND portEdit = nullptr;
  HWND userEdit = nullptr;
  HWND passwordEdit = nullptr;
  HWND connectButton = nullptr;
  HWND saveButton = nullptr;
  HWND profileList = nullptr;
  HWND deleteButton = nullptr;
  HWND disconnectButton = nullptr;
  HWND closeTabButton = nullptr;
  HWND tabControl = nullptr;
  HWND searchEdit = nullptr;
  HWND aliasEdit = nullptr;

  GdiFont uiFont;
  GdiFont smallFont;
  GdiFont titleFont;
  GdiFont monoFont;
  GdiBrush backgroundBrush;
  GdiBrush fieldBrush;

  // The client area as last reported by WM_SIZE, and where everything goes
  // in it (made by `layout`; the painting and the panes' grid use it too).
  int clientWidth = 0;
  int clientHeight = 0;
  FormLayout placed;

  // The sizes the panes were told, and whether a telling waits for the
  // window to settle.
  PaneSizesTold paneSizes;

  // The DPI of the display the window is on. Every figure of the layout and
  // every font height is given for 96 DPI and drawn scaled by dpi / 96.
  int dpi = 96;
  // One character cell of the pane views' font as drawn at `dpi`, measured
  // (pixels; a character may advance by a fraction of one).
  double paneCharWidth = 9;
  double paneCharHeight = 17;

  // A figure of 96-DPI pixels at this window's DPI.
  int px(int figure) const { return MulDiv(figure, dpi, 96); }

  // The connection form's memory of protocol and host texts.
  FormMemory form;

  // The saved hosts of this run, in file and insertion order (at most 500).
  std::vector<savedProfile> profiles;
  // For each row of the saved-host list box, in row order, the index in
  // `profiles` of the profile it shows. Refilled together with the list box,
  // so it always has as many entries as the list box has rows.
  std::vector<int> profileRows;

  // Typing to all panes, and its line in the footer (made when first
  // switched on, hidden while off) with the brush it is drawn on.
  TypeToAll typing;
  HWND typingStatus = nullptr;
  GdiBrush typingStatusBrush;
};

// The window's DPI and measured cell, for the pane grid.
GridMetrics gridMetrics(const MainWindowState& state);
// The area the panes are tiled in, as last laid out.
PaneArea paneAreaOf(const MainWindowState& state);

// On WM_NCCREATE: keeps the creation parameter (a MainWindowState*) as the
// window's user data and points its `window` at the window.
void attachMainWindowState(HWND window, LPARAM createStruct);

// The state kept by attachMainWindowState for a main window; null before its
// WM_NCCREATE.
MainWindowState* mainWindowStateOf(HWND window);

}  // namespace skarvell
