#pragma once
// The main window at its display's DPI: its fonts, the measured cell of the
// pane views' font, and the move to another DPI. The figures of the layout
// are 96-DPI pixels that MainWindowState::px scales. User-interface thread only.
#include <windows.h>

#include "desktop/main_window_state.hpp"

namespace skarvell {

// Makes the window's four fonts at state.dpi and measures the pane views'
// character cell there. Controls that use the old fonts must be given the
// new ones (applyDpi does) before the old ones go.
void makeFonts(MainWindowState& state);

// WM_DPICHANGED: the window moves to `suggested` (the system's rectangle for
// the new DPI), its fonts are made anew and given to every control, the
// protocol choice's rows take their new height, and the layout runs again,
// which tells every pane its new size.
void applyDpi(MainWindowState& state, int dpi, const RECT* suggested);

// Makes the protocol choice's selection field as high as the fields beside it.
void fitProtocolChoice(MainWindowState& state);

}  // namespace skarvell
