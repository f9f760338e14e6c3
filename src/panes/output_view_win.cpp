#include "panes/output_view_win.hpp"

#include <atomic>

#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

// Read by writers on any thread, so kept apart from the user-interface
// thread's own handle.
std::atomic<HWND> outputWindow{nullptr};

void postOutputReady() {
  if (HWND target = outputWindow.load()) PostMessageW(target, outputReadyMessage, 0, 0);
}

class richEditViews final : public paneViewOps {
public:
  // Replacing the text leaves the caret at its start; it goes back to the end
  // so that scrolling to the caret shows the newest text, not the oldest.
  void setWholeText(paneWindow view, std::string_view text) override {
    HWND edit = static_cast<HWND>(view);
    setText(edit, text);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  }

  void appendText(paneWindow view, std::string_view text) override {
    HWND edit = static_cast<HWND>(view);
    const wideText units = utf(text);
    SendMessageW(edit, EM_SETREADONLY, 0, 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(units.get()));
    SendMessageW(edit, EM_SETREADONLY, 1, 0);
  }

  void scrollToCaret(paneWindow view) override {
    SendMessageW(static_cast<HWND>(view), EM_SCROLLCARET, 0, 0);
  }
};

}  // namespace

void installOutputWindow(HWND window) {
  outputWindow.store(window);
  setOutputWaker(postOutputReady);
}

void flushOutput() {
  richEditViews views;
  if (flushOutputTo(processOutput(), views)) postOutputReady();
}

}  // namespace skarvell
