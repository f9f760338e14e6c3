#include "desktop/main_window_state.hpp"

namespace skarvell {

void attachMainWindowState(HWND window, LPARAM createStruct) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  auto* state = create != nullptr ? static_cast<MainWindowState*>(create->lpCreateParams) : nullptr;
  if (state != nullptr) state->window = window;
  // Stored even when null, so a window created without a parameter reads back null.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
}

GridMetrics gridMetrics(const MainWindowState& state) {
  return {state.dpi, state.paneCharWidth, state.paneCharHeight};
}

PaneArea paneAreaOf(const MainWindowState& state) {
  const LayoutRect& a = state.placed.paneArea;
  return {a.x, a.y, a.width, a.height};
}

MainWindowState* mainWindowStateOf(HWND window) {
  return reinterpret_cast<MainWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace skarvell
