// A pane view's subclass against a real window of this process: keys reach
// the pane held as the subclass's reference data, focus selects that pane,
// other messages reach the control, and the view's reference goes with it.
#include "desktop/terminal_keys_win.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) attachMainWindowState(window, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PaneViewSubclass, KeysAndFocusGoToThePaneItWasGiven) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SkarvellPaneViewTestHost";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  MainWindowState state;
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, wc.hInstance, &state);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(mainWindowStateOf(host), &state);
  EXPECT_EQ(state.window, host);

  HWND view = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, host, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(view, nullptr);
  auto other = makeTerminalTab(nullptr, "other", "Telnet");
  auto pane = makeTerminalTab(nullptr, "pane", "Telnet");
  pane->view = view;
  tabs = {other, pane};
  currentTab = 0;
  const long before = pane.use_count();
  ASSERT_TRUE(subclassPaneView(view, pane));
  EXPECT_EQ(pane.use_count(), before + 1);  // the view holds its pane

  SendMessageW(view, WM_CHAR, 'a', 0);
  SendMessageW(view, WM_CHAR, '\r', 0);
  EXPECT_EQ(other->input->size(), 0u);
  std::string typed;
  while (auto text = pane->input->tryPop()) typed += *text;
  EXPECT_EQ(typed, "a\r");
  EXPECT_EQ(GetWindowTextLengthW(view), 0);  // typed keys are the peer's to echo

  SendMessageW(view, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(currentTab, 1);
  SendMessageW(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"passed on"));
  EXPECT_EQ(GetWindowTextLengthW(view), 9);  // the rest reaches the control

  DestroyWindow(view);
  EXPECT_EQ(pane.use_count(), before);
  tabs.clear();
  currentTab = -1;
  DestroyWindow(host);
}

}  // namespace
}  // namespace skarvell
