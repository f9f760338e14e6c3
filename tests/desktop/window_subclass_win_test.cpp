// A subclass in front of real windows of this process: it sees every message
// first, passes on what it does not take to the window's own procedure, gets
// its own data while other windows are subclassed and destroyed around it, and
// is gone with its window, whose last message it still sees.
#include "desktop/window_subclass_win.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace skarvell {
namespace {

constexpr UINT taken = WM_USER + 1;      // answered by the subclass alone
constexpr UINT passed = WM_USER + 2;     // answered by the window's own procedure
constexpr UINT destroyOther = WM_USER + 3;

struct Seen {
  std::vector<UINT> bySubclass, byWindow;
  HWND other = nullptr;  // destroyed on destroyOther
  int freed = 0;
};

LRESULT CALLBACK ownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (seen != nullptr && message >= WM_USER) seen->byWindow.push_back(message);
  if (seen != nullptr && message == WM_NCDESTROY) seen->byWindow.push_back(message);
  if (message == passed) return 42;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT subclassProc(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* seen = static_cast<Seen*>(subclass.data);
  if (message >= WM_USER || message == WM_NCDESTROY) seen->bySubclass.push_back(message);
  if (message == taken) return 7;
  if (message == destroyOther) DestroyWindow(seen->other);
  const LRESULT result = passOn(subclass, window, message, wParam, lParam);
  if (message == WM_NCDESTROY) ++seen->freed;
  return result;
}

HWND makeWindow(Seen& seen) {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ownProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkarvellSubclassTest";
    return RegisterClassExW(&wc);
  }();
  if (atom == 0) return nullptr;
  HWND window = CreateWindowExW(0, L"SkarvellSubclassTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  return window;
}

TEST(WindowSubclass, SeesEachMessageFirstAndGoesWithItsWindow) {
  Seen a, b, c;
  HWND first = makeWindow(a), second = makeWindow(b), third = makeWindow(c);
  ASSERT_TRUE(first && second && third);
  ASSERT_TRUE(installSubclass(first, subclassProc, &a));
  ASSERT_TRUE(installSubclass(second, subclassProc, &b));
  ASSERT_TRUE(installSubclass(third, subclassProc, &c));
  EXPECT_FALSE(installSubclass(first, subclassProc, &a));  // one each

  EXPECT_EQ(SendMessageW(first, taken, 0, 0), 7);
  EXPECT_EQ(SendMessageW(second, passed, 0, 0), 42);
  EXPECT_EQ(a.bySubclass, std::vector<UINT>{taken});
  EXPECT_TRUE(a.byWindow.empty());
  EXPECT_EQ(b.bySubclass, std::vector<UINT>{passed});
  EXPECT_EQ(b.byWindow, std::vector<UINT>{passed});

  // A window destroyed inside another's message: both ends see their own data.
  a.other = second;
  SendMessageW(first, destroyOther, 0, 0);
  EXPECT_EQ(b.freed, 1);
  EXPECT_EQ(b.byWindow.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(b.bySubclass.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(a.byWindow.back(), destroyOther);
  EXPECT_EQ(SendMessageW(third, passed, 0, 0), 42);
  EXPECT_EQ(c.byWindow, std::vector<UINT>{passed});

  DestroyWindow(first);
  DestroyWindow(third);
  EXPECT_EQ(a.freed, 1);
  EXPECT_EQ(c.freed, 1);
  // The table forgets its windows: a new window (which may reuse a handle) is
  // subclassed afresh.
  Seen d;
  HWND fourth = makeWindow(d);
  ASSERT_NE(fourth, nullptr);
  EXPECT_TRUE(installSubclass(fourth, subclassProc, &d));
  EXPECT_EQ(SendMessageW(fourth, taken, 0, 0), 7);
  DestroyWindow(fourth);
  EXPECT_EQ(d.freed, 1);
}

}  // namespace
}  // namespace skarvell
