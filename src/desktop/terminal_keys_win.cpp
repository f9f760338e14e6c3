#include "desktop/terminal_keys_win.hpp"

#include <commctrl.h>

#include "desktop/main_window.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/unexpected_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/key_translation.hpp"
#include "panes/terminal_input.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

// Holds the clipboard open for one read.
class ClipboardLock {
public:
  explicit ClipboardLock(HWND owner) : open_(OpenClipboard(owner) != 0) {}
  ~ClipboardLock() {
    if (open_) CloseClipboard();
  }
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;
  explicit operator bool() const { return open_; }

private:
  bool open_;
};

// Keeps a global memory block locked for one read.
class GlobalLockGuard {
public:
  explicit GlobalLockGuard(HANDLE block) : block_(block), data_(GlobalLock(block)) {}
  ~GlobalLockGuard() {
    if (data_) GlobalUnlock(block_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  const void* data() const { return data_; }

private:
  HANDLE block_;
  void* data_;
};

bool keyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

// Keys come to one focused view at a time, so one translator serves them all.
CharTranslator charTranslator;

}  // namespace

std::string clipboardText(HWND owner) {
  ClipboardLock clipboard(owner);
  if (!clipboard) return {};
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return {};
  // Declared after the clipboard lock, so the data is unlocked before the clipboard closes.
  GlobalLockGuard locked(data);
  if (locked.data() == nullptr) return {};
  return clipboardBlockToUtf8(locked.data(), GlobalSize(data));
}

namespace {

LRESULT handleViewMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int index = findPaneByView(window);
  if (index < 0) return 0;
  const std::shared_ptr<terminalTab> tab = tabs[static_cast<std::size_t>(index)];
  const auto previous = reinterpret_cast<WNDPROC>(tab->prevWndProc);

  // Pane views are children of the main window, whose state they share.
  const mainWindowState* state = mainWindowStateOf(GetParent(window));

  switch (message) {
    case WM_SETFOCUS:
      if (currentTab != index) {
        currentTab = index;
        if (state != nullptr) SendMessageW(state->tabControl, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        markSelectedHeader(index);
      }
      break;
    case WM_CHAR: {
      const std::string bytes = charTranslator.translate(static_cast<std::uint32_t>(wParam));
      if (!bytes.empty()) onTerminalKeys(tab, bytes);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool ctrl = keyDown(VK_CONTROL);
      const bool shift = keyDown(VK_SHIFT);
      if (ctrl && wParam == 'V') {
        const std::string text = clipboardText(state != nullptr ? state->window : nullptr);
        if (!text.empty()) onTerminalKeys(tab, pasteText(text));
        return 0;
      }
      if (ctrl && wParam == 'C') {
        if (shift) SendMessageW(window, WM_COPY, 0, 0);
        else onTerminalKeys(tab, "\x03");
        return 0;
      }
      if (auto bytes = navigationKeyBytes(static_cast<unsigned>(wParam))) {
        onTerminalKeys(tab, *bytes);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK termProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return guardMessage([&] { return handleViewMessage(window, message, wParam, lParam); });
}

}  // namespace skarvell
