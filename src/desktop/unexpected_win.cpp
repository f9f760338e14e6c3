#include "desktop/unexpected_win.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {
namespace {

// Read by reporters on any thread, so kept apart from the user-interface
// thread's own handle.
std::atomic<HWND> reportWindow{nullptr};

// The program's message box, owned by `owner` (may be null).
void showNow(HWND owner, const std::string& text) noexcept {
  const wchar_t* fallback = L"The action could not be completed.";
  try {
    const WideText units = utf(text);
    MessageBoxW(owner, units.get() ? units.get() : fallback, mainWindowTitle, MB_OK | MB_ICONWARNING);
  } catch (...) {
    MessageBoxW(owner, fallback, mainWindowTitle, MB_OK | MB_ICONWARNING);
  }
}

void postReport(const std::string& text) noexcept {
  HWND window = reportWindow.load();
  if (window != nullptr) {
    try {
      auto copy = std::make_unique<std::string>(text);
      if (PostMessageW(window, unexpectedFailureMessage, 0, reinterpret_cast<LPARAM>(copy.get()))) {
        copy.release();  // the window procedure frees it
        return;
      }
    } catch (...) {
    }
  }
  showNow(nullptr, text);
}

}  // namespace

void installUnexpectedReports(HWND window) {
  reportWindow.store(window);
  setUnexpectedReporter(postReport);
}

void showUnexpected(HWND owner, LPARAM posted) {
  const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(posted));
  if (text) showNow(owner, *text);
}

}  // namespace skarvell
