#include "desktop/terminal_keys_win.hpp"

#include <commctrl.h>

#include "desktop/main_window.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/pane_menu_win.hpp"
#include "desktop/pane_reconnect_win.hpp"
#include "desktop/system_libraries_win.hpp"
#include "desktop/unexpected_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/key_translation.hpp"
#include "panes/terminal_input.hpp"
#include "panes/terminal_tab.hpp"
#include "panes/type_to_all.hpp"

namespace skarvell {
namespace {

// Holds the clipboard open for one read.
class ClipboardLock {
public:
  explicit ClipboardLock(HWND owner) : open(OpenClipboard(owner) != 0) {}
  ~ClipboardLock() {
    if (open) CloseClipboard();
  }
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;
  explicit operator bool() const { return open; }

private:
  bool open;
};

// Keeps a global memory block locked for one read.
class GlobalLockGuard {
public:
  explicit GlobalLockGuard(HANDLE block) : memoryBlock(block), content(GlobalLock(block)) {}
  ~GlobalLockGuard() {
    if (content) GlobalUnlock(memoryBlock);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  const void* data() const { return content; }

private:
  HANDLE memoryBlock;
  void* content;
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

// The subclass of pane views; each has one.
constexpr UINT_PTR paneViewSubclass = 1;

LRESULT handleViewMessage(const std::shared_ptr<terminalTab>& tab, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  // Pane views are children of the main window, whose state they share.
  MainWindowState* state = mainWindowStateOf(GetParent(window));

  // Keys and pastes: to this pane alone, or to every pane typing to all.
  const auto typed = [&](std::string_view bytes) {
    if (state != nullptr) onTypedKeys(state->typing, tab, bytes);
    else onTerminalKeys(tab, bytes);
  };

  switch (message) {
    case WM_SETFOCUS:
      if (const int index = paneIndex(tab.get()); index >= 0 && currentTab != index) {
        currentTab = index;
        if (state != nullptr) SendMessageW(state->tabControl, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        if (state != nullptr) markSelectedHeader(state->typing, index);
      }
      break;
    case WM_CHAR: {
      const std::string bytes = charTranslator.translate(static_cast<std::uint32_t>(wParam));
      if (!bytes.empty()) typed(bytes);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool ctrl = keyDown(VK_CONTROL);
      const bool shift = keyDown(VK_SHIFT);
      if (ctrl && wParam == 'V') {
        const std::string text = clipboardText(state != nullptr ? state->window : nullptr);
        if (!text.empty()) typed(pasteText(text));
        return 0;
      }
      if (ctrl && wParam == 'C') {
        if (shift) SendMessageW(window, WM_COPY, 0, 0);
        else typed("\x03");
        return 0;
      }
      if (ctrl && shift && wParam == 'R') {
        if (state != nullptr) reconnectFromKeys(*state, paneIndex(tab.get()));
        return 0;
      }
      if (ctrl && shift && wParam == 'B') {
        if (state != nullptr) runPaneCommand(*state, PaneCommand::typeToAll, paneIndex(tab.get()));
        return 0;
      }
      if (auto bytes = navigationKeyBytes(static_cast<unsigned>(wParam))) {
        typed(*bytes);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return defSubclassProc(window, message, wParam, lParam);
}

// `data` is the view's own reference to its pane, made by subclassPaneView
// and freed here when the view goes.
LRESULT CALLBACK paneViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
  auto* pane = reinterpret_cast<std::shared_ptr<terminalTab>*>(data);
  if (message == WM_NCDESTROY) {
    removeWindowSubclass(window, paneViewProc, paneViewSubclass);
    const LRESULT result = defSubclassProc(window, message, wParam, lParam);
    delete pane;
    return result;
  }
  return guardMessage([&] { return handleViewMessage(*pane, window, message, wParam, lParam); });
}

}  // namespace

bool subclassPaneView(HWND view, const std::shared_ptr<terminalTab>& tab) {
  auto pane = std::make_unique<std::shared_ptr<terminalTab>>(tab);
  if (!setWindowSubclass(view, paneViewProc, paneViewSubclass, reinterpret_cast<DWORD_PTR>(pane.get())))
    return false;
  pane.release();  // the view's now, freed on its WM_NCDESTROY
  return true;
}

}  // namespace skarvell
