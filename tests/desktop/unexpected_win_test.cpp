// A window message handler that throws: the window procedure answers with the
// failure result, and the report reaches the window as a posted message.
#include "desktop/unexpected_win.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "desktop/main_window.hpp"

namespace skarvell {
namespace {

constexpr UINT throwMessage = WM_APP + 40;
// Set by throwingProc once the report has been dispatched; each case clears it first, so a report
// that never arrives shows as an empty string.
std::string reported;

LRESULT CALLBACK throwingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == unexpectedFailureMessage) {
    // What showUnexpected would show in the box.
    const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
    // The receiver owns the string behind lParam, so the text is copied out before the unique_ptr
    // frees it on return.
    reported = *text;
    return 0;
  }
  return guardMessage(
      [&]() -> LRESULT {
        if (message != throwMessage) return DefWindowProcW(window, message, wParam, lParam);
        // wParam picks the exception: 1 gives bad_alloc, anything else the runtime_error, so the
        // two cases differ in the text after the common prefix.
        if (wParam == 1) throw std::bad_alloc();
        throw std::runtime_error("thread creation: no threads left");
      },
      -7);
}

TEST(UnexpectedFailures, AHandlerThatThrowsIsReportedAndTheWindowGoesOn) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = throwingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SkarvellThrowingWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  installUnexpectedReports(window);

  const struct {
    WPARAM which;
    const char* report;
  } cases[] = {{1, "The action could not be completed: std::bad_alloc"},
               {2, "The action could not be completed: thread creation: no threads left"}};
  for (const auto& c : cases) {
    reported.clear();
    // The send returns normally with -7, the failure result given to guardMessage, so the
    // exception stayed inside the window procedure.
    EXPECT_EQ(SendMessageW(window, throwMessage, c.which, 0), -7);
    // The report is posted, not sent: it waits in this thread's queue, and reported stays empty
    // until this loop dispatches it.
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(reported, c.report);
  }
  installUnexpectedReports(nullptr);
  DestroyWindow(window);
}

}  // namespace
}  // namespace skarvell
