#include "desktop/output_view_win.hpp"

#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/reader_turn.hpp"
#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

// Read by writers on any thread, so kept apart from the user-interface
// thread's own handle.
std::atomic<HWND> outputWindow{nullptr};

// While views are still catching up, output comes back on this timer of the
// output window when input or painting waits (a posted message would be taken
// before them), else at once through a posted message. While bytes keep
// arriving it always waits for the timer: a flood then never keeps the
// window's thread busy without a break. A thread that sleeps between its
// messages is the one a busy machine runs first when it is woken (by the
// user's input, say), while one that always has work is just one more of the
// threads that want a core; the readers then take the pauses to feed the
// panes' terminals, whose newest text the next message shows.
constexpr UINT_PTR outputFrameTimer = 0x5B0F;
constexpr UINT outputFrameMs = 10;

void postOutputReady() {
  if (HWND target = outputWindow.load()) PostMessageW(target, outputReadyMessage, 0, 0);
}

void CALLBACK onOutputFrame(HWND, UINT, UINT_PTR, DWORD) { flushOutput(); }

// The views whose own handling of a user's input is running (more than one
// when one's modal loop, a drag or a menu, hands input to another): output
// messages run inside such a loop, and a hold begun there must not make the
// view writable under the user's input.
std::vector<HWND> viewsTakingInput;

bool takingInput(HWND edit) {
  return std::find(viewsTakingInput.begin(), viewsTakingInput.end(), edit) != viewsTakingInput.end();
}

bool readOnly(HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0; }

class RichEditViews final : public PaneViewOps {
public:
  void insertText(PaneWindow view, std::size_t at, std::string_view text) override {
    replace(static_cast<HWND>(view), static_cast<LPARAM>(at), static_cast<LPARAM>(at), text);
  }

  void appendText(PaneWindow view, std::string_view text) override {
    replace(static_cast<HWND>(view), -1, -1, text);
  }

  void replaceText(PaneWindow view, std::size_t from, std::size_t to, std::string_view text) override {
    replace(static_cast<HWND>(view), static_cast<LPARAM>(from), static_cast<LPARAM>(to), text);
  }

  void deleteFront(PaneWindow view, std::size_t chars) override {
    replace(static_cast<HWND>(view), 0, static_cast<LPARAM>(chars), "");
  }

  // The caret goes back to the end, so that scrolling to it shows the newest
  // text, not the oldest.
  void scrollToEnd(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    caretToEnd(edit);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  }

  // A rich edit paints inside every change while drawing is on; with it off,
  // changes cost a fraction and the view is painted once afterwards. While
  // held the view is also writable, so its changes need no style change each
  // (two read-only toggles cost more than the change itself in a flood):
  // no paint shows it then, and every input the user gives it meanwhile is
  // handled read-only (ViewInputGuard).
  void holdDrawing(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    if (!takingInput(edit)) SendMessageW(edit, EM_SETREADONLY, 0, 0);
  }

  // Older text went in before the newest and outdated text was removed from
  // the start, each leaving the caret there; it goes back to the end first,
  // so every view shows its newest text as appending alone would. The paint
  // itself comes with WM_PAINT, before the next output message (that one
  // waits for the frame timer while a paint is due).
  void releaseDrawing(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    if (!readOnly(edit)) SendMessageW(edit, EM_SETREADONLY, 1, 0);
    caretToEnd(edit);
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(edit, nullptr, FALSE);
  }

private:
  static void caretToEnd(HWND edit) { SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1); }

  // A held view that is read-only here was made so for the user's input
  // (for the rest of its hold, or while that input is handled): it is
  // writable for this change alone.
  static void replace(HWND edit, LPARAM from, LPARAM to, std::string_view text) {
    const WideText units = utf(text);
    const bool wasReadOnly = readOnly(edit);
    if (wasReadOnly) SendMessageW(edit, EM_SETREADONLY, 0, 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(units.get() ? units.get() : L""));
    if (wasReadOnly) SendMessageW(edit, EM_SETREADONLY, 1, 0);
  }
};

}  // namespace

ViewInputGuard::ViewInputGuard(HWND view) {
  if (!readOnly(view)) SendMessageW(view, EM_SETREADONLY, 1, 0);
  viewsTakingInput.push_back(view);
}

ViewInputGuard::~ViewInputGuard() { viewsTakingInput.pop_back(); }

void installOutputWindow(HWND window) {
  outputWindow.store(window);
  setOutputWaker(postOutputReady);
}

void flushOutput() {
  // Readers let an output message finish first (common/reader_turn.hpp).
  const WindowAtWork atWork;
  RichEditViews views;
  HWND window = outputWindow.load();
  const OutputProgress progress = flushOutputTo(processOutput(), views);
  if (!progress.more) {
    if (window) KillTimer(window, outputFrameTimer);
    return;
  }
  if (window == nullptr) return;
  // The timer is the backstop either way; re-setting it restarts its period.
  SetTimer(window, outputFrameTimer, outputFrameMs, onOutputFrame);
  if (!progress.arriving && HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) == 0) postOutputReady();
}

}  // namespace skarvell
