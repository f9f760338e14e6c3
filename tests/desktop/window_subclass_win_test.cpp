// A subclass in front of real windows of this process: it sees every message
// first, passes on what it does not take to its own window's procedure, keeps
// its own data and procedure while other windows are subclassed and destroyed
// around it, and is gone with its window, whose last message it still sees.
#include "desktop/window_subclass_win.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace skarvell {
namespace {

constexpr UINT taken = WM_USER + 1;         // answered by the subclass alone
constexpr UINT passed = WM_USER + 2;        // answered by the window's own procedure
constexpr UINT destroyOther = WM_USER + 3;  // destroys another window, then passed on

struct Seen {
  std::vector<UINT> bySubclass, byWindow;
  std::vector<WPARAM> chars;  // WM_CHAR as each procedure got it
  HWND other = nullptr;       // destroyed on destroyOther
  int freed = 0;
};

// Two window classes whose own procedures answer differently, so a message
// passed on to the wrong window's procedure shows.
template <LRESULT answer>
LRESULT CALLBACK ownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (seen != nullptr && (message >= WM_USER || message == WM_NCDESTROY)) seen->byWindow.push_back(message);
  if (seen != nullptr && message == WM_CHAR) seen->chars.push_back(wParam);
  if (message >= WM_USER) return answer;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT subclassProc(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* seen = static_cast<Seen*>(subclass.data);
  if (message >= WM_USER || message == WM_NCDESTROY) seen->bySubclass.push_back(message);
  if (message == WM_CHAR) seen->chars.push_back(wParam);
  if (message == taken) return 7;
  if (message == destroyOther) DestroyWindow(seen->other);
  const LRESULT result = passOn(subclass, window, message, wParam, lParam);
  if (message == WM_NCDESTROY) ++seen->freed;
  return result;
}

template <LRESULT answer>
HWND makeWindow(const wchar_t* className, Seen& seen) {
  static const ATOM atom = [&] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ownProc<answer>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc);
  }();
  if (atom == 0) return nullptr;
  HWND window = CreateWindowExW(0, className, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  return window;
}

HWND firstKind(Seen& seen) { return makeWindow<42>(L"SkarvellSubclassTestA", seen); }
HWND secondKind(Seen& seen) { return makeWindow<43>(L"SkarvellSubclassTestB", seen); }

TEST(WindowSubclass, SeesEachMessageFirstAndGoesWithItsWindow) {
  const std::size_t before = subclassedWindowCount();
  Seen a, b, c;
  HWND first = firstKind(a), second = firstKind(b), third = secondKind(c);
  ASSERT_TRUE(first && second && third);
  ASSERT_TRUE(installSubclass(first, subclassProc, &a));
  ASSERT_TRUE(installSubclass(second, subclassProc, &b));
  ASSERT_TRUE(installSubclass(third, subclassProc, &c));
  EXPECT_FALSE(installSubclass(first, subclassProc, &a));  // one each
  EXPECT_EQ(subclassedWindowCount(), before + 3);

  EXPECT_EQ(SendMessageW(first, taken, 0, 0), 7);
  EXPECT_EQ(SendMessageW(third, passed, 0, 0), 43);
  EXPECT_EQ(a.bySubclass, std::vector<UINT>{taken});
  EXPECT_TRUE(a.byWindow.empty());
  EXPECT_EQ(c.bySubclass, std::vector<UINT>{passed});
  EXPECT_EQ(c.byWindow, std::vector<UINT>{passed});
  // A character beyond Latin-1 reaches both procedures whole.
  SendMessageW(second, WM_CHAR, 0x20AC, 0);
  EXPECT_EQ(b.chars, (std::vector<WPARAM>{0x20AC, 0x20AC}));

  // The second window destroys the first inside its own message, which moves
  // the windows after it in the table: it still passes on to its own procedure.
  b.other = first;
  EXPECT_EQ(SendMessageW(second, destroyOther, 0, 0), 42);
  EXPECT_EQ(b.byWindow.back(), destroyOther);
  EXPECT_EQ(a.freed, 1);
  EXPECT_EQ(a.bySubclass.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(a.byWindow.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(subclassedWindowCount(), before + 2);
  EXPECT_EQ(SendMessageW(third, passed, 0, 0), 43);

  DestroyWindow(second);
  DestroyWindow(third);
  EXPECT_EQ(b.freed, 1);
  EXPECT_EQ(c.freed, 1);
  EXPECT_EQ(subclassedWindowCount(), before);
}

TEST(WindowSubclass, RefusesAnotherThreadsWindow) {
  Seen a;
  HWND window = firstKind(a);
  ASSERT_NE(window, nullptr);
  bool installed = true;
  std::thread([&] { installed = installSubclass(window, subclassProc, &a); }).join();
  EXPECT_FALSE(installed);
  EXPECT_EQ(SendMessageW(window, taken, 0, 0), 42);  // its own procedure still answers
  DestroyWindow(window);
}

}  // namespace
}  // namespace skarvell
