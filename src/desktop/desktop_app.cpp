#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop/command_line_win.hpp"
#include "desktop/dashboard_paint.hpp"
#include "desktop/find_box_win.hpp"
#include "desktop/launch_targets.hpp"
#include "desktop/main_window.hpp"
#include "desktop/main_window_state.hpp"
#include "desktop/system_libraries_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/terminal_tab.hpp"
#include "profiles/profile_store.hpp"

namespace skarvell {

int runDesktop() {
  const std::vector<std::string> arguments = programArguments();
  // Help opens nothing at all, whatever else the command line holds.
  if (std::any_of(arguments.begin(), arguments.end(), isHelpArgument)) {
    printUsage(launchUsage());
    return 0;
  }

  // Positions, sizes and fonts are scaled by the program itself, per display.
  declareDpiAwareness();
  initCommonControls(ICC_TAB_CLASSES | ICC_STANDARD_CLASSES);
  // Without the library the pane views cannot be made; opening a pane says so.
  loadSystemLibrary(L"Msftedit.dll");

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
  WNDCLASSEXW wndClass{};
  wndClass.cbSize = sizeof(wndClass);
  wndClass.style = 0;
  wndClass.lpfnWndProc = windowProc;
  wndClass.hInstance = instance;
  wndClass.hCursor = cursor;
  wndClass.lpszClassName = mainWindowClass;
  RegisterClassExW(&wndClass);

  // The window's state outlives the window: the loop below ends only after
  // the window is gone.
  auto state = std::make_unique<MainWindowState>();
  state->backgroundBrush.reset(CreateSolidBrush(backgroundColour));
  state->fieldBrush.reset(CreateSolidBrush(fieldColour));
  // The fonts are made with the window, at the DPI of its display.

  currentTab = -1;
  state->profiles = loadProfiles();

  const int dpi = dpiOfWindow(nullptr);
  const auto px = [dpi](int figure) { return MulDiv(figure, dpi, 96); };
  HWND window = CreateWindowExW(0, mainWindowClass, mainWindowTitle,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, px(80), px(55),
                                px(1290), px(815), nullptr, nullptr, instance, state.get());
  if (window == nullptr) {
    showMsg(nullptr, "Unable to create desktop window.");
    return 0;
  }
  ShowWindow(window, SW_SHOWMAXIMIZED);
  UpdateWindow(window);
  // The window stands first, so the panes and any message have their place.
  openLaunchPlan(*state, planLaunch(arguments, state->profiles));

  MSG message;
  while (static_cast<int>(GetMessageW(&message, nullptr, 0, 0)) > 0) {
    if (findBoxTakes(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace skarvell
