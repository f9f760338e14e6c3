// The bell's taskbar flash against a real window of this process, with the
// flash call itself in the test's hands: the flags it gets, how often a
// flood makes it, and none for the window in front.
#include "desktop/taskbar_flash_win.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "panes/pane_labels.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

std::vector<FLASHWINFO> calls;

BOOL WINAPI recordFlash(PFLASHWINFO info) {
  calls.push_back(*info);
  return TRUE;
}

TEST(TaskbarFlash, AFloodFlashesOnceASecondWithTheTrayFlagsUntilInFront) {
  HWND window = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);  // never shown: not the foreground window
  ASSERT_NE(GetForegroundWindow(), window);
  setFlashCall(recordFlash);
  calls.clear();
  // Ten thousand bells a second for three seconds (a clock of the test's
  // own, far from any time an earlier flash used).
  const auto t0 = OncePerInterval::Clock::time_point{} + 1000h;
  int flashed = 0;
  for (int i = 0; i < 30000; ++i) flashed += flashTaskbarForBell(window, t0 + i * 100us);
  setFlashCall(nullptr);
  EXPECT_EQ(flashed, 3);
  ASSERT_EQ(calls.size(), 3u);
  for (const FLASHWINFO& c : calls) {
    EXPECT_EQ(c.cbSize, sizeof(FLASHWINFO));
    EXPECT_EQ(c.hwnd, window);
    EXPECT_EQ(c.dwFlags, static_cast<DWORD>(FLASHW_TRAY | FLASHW_TIMERNOFG));
    EXPECT_EQ(c.uCount, 0u);
  }
  EXPECT_FALSE(flashTaskbarForBell(nullptr, t0 + 10s));
  DestroyWindow(window);
}

}  // namespace
}  // namespace skarvell
