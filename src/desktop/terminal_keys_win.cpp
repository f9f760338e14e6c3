#include "desktop/terminal_keys_win.hpp"

#include <commctrl.h>
#include <richedit.h>

#include <cstring>
#include <optional>

#include "common/reader_turn.hpp"
#include "desktop/find_box_win.hpp"
#include "desktop/main_window.hpp"
#include "desktop/output_view_win.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/pane_menu_win.hpp"
#include "desktop/pane_reconnect_win.hpp"
#include "desktop/pane_view_state_win.hpp"
#include "desktop/pane_view_win.hpp"
#include "desktop/paste_win.hpp"
#include "desktop/unexpected_win.hpp"
#include "desktop/view_menu_win.hpp"
#include "desktop/window_helpers.hpp"
#include "desktop/window_subclass_win.hpp"
#include "panes/key_translation.hpp"
#include "panes/pane_break.hpp"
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

// A global memory block until the clipboard takes it.
class GlobalBlock {
public:
  explicit GlobalBlock(std::size_t bytes) : block(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalBlock() {
    if (block != nullptr) GlobalFree(block);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  HGLOBAL get() const { return block; }
  void handedOver() { block = nullptr; }

private:
  HGLOBAL block;
};

bool keyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

KeyModifiers heldModifiers() { return {keyDown(VK_CONTROL), keyDown(VK_SHIFT), keyDown(VK_MENU)}; }

// Where the active keyboard layout types a character with at most Shift.
std::optional<KeyPlace> layoutPlace(char c) {
  const SHORT found = VkKeyScanExW(static_cast<WCHAR>(c), GetKeyboardLayout(0));
  if (found == -1) return std::nullopt;
  const auto bits = static_cast<unsigned short>(found);
  const unsigned shiftState = bits >> 8;
  if ((shiftState & ~1u) != 0) return std::nullopt;  // it needs Ctrl, Alt or more
  return KeyPlace{bits & 0xFFu, shiftState == 1};
}

// Keys come to one focused view at a time, so one translator serves them all.
KeyTranslator keyTranslator;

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

void copyViewSelection(HWND view, HWND owner) {
  const CHARRANGE selected = userSelectionOf(view);
  if (selected.cpMin < 0 || selected.cpMin >= selected.cpMax) return;
  const std::wstring units =
      viewTextRange(view, static_cast<std::size_t>(selected.cpMin), static_cast<std::size_t>(selected.cpMax));
  // The view ends its paragraphs with CR alone; the clipboard's text ends lines with CR LF.
  std::wstring text;
  text.reserve(units.size() + units.size() / 32 + 1);
  for (std::size_t i = 0; i < units.size(); ++i) {
    text += units[i];
    if (units[i] == L'\r' && (i + 1 == units.size() || units[i + 1] != L'\n')) text += L'\n';
  }
  GlobalBlock block((text.size() + 1) * sizeof(wchar_t));
  if (block.get() == nullptr) return;
  {
    GlobalLockGuard locked(block.get());
    if (locked.data() == nullptr) return;
    std::memcpy(const_cast<void*>(locked.data()), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  ClipboardLock clipboard(owner);
  if (!clipboard || !EmptyClipboard()) return;
  if (SetClipboardData(CF_UNICODETEXT, block.get()) != nullptr) block.handedOver();
}

namespace {

// A key message for `tab`'s view: true when handled here, false when the
// control should have it.
bool handleKey(const std::shared_ptr<terminalTab>& tab, MainWindowState* state, HWND window, UINT message,
               WPARAM wParam) {
  // Keys: to this pane alone, or to every pane typing to all.
  const auto typed = [&](std::string_view bytes) {
    if (state != nullptr) onTypedKeys(state->typing, tab, bytes);
    else onTerminalKeys(tab, bytes);
  };
  const KeyMode mode = keyModeOf(*tab);

  // Escape stops a paste going out a line at a time, and is then not sent.
  if (message == WM_CHAR && wParam == 0x1B && stopPastesByEscape(state, tab)) return true;
  switch (message) {
    case WM_CHAR: {
      const std::string bytes = keyTranslator.character(static_cast<std::uint32_t>(wParam), mode);
      if (!bytes.empty()) typed(bytes);
      return true;
    }
    case WM_SYSCHAR: {
      // Taken here, Alt+key never reaches the window menu (nor its beep).
      const auto bytes = keyTranslator.altCharacter(static_cast<std::uint32_t>(wParam), mode);
      if (!bytes) return false;
      if (!bytes->empty()) typed(*bytes);
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // A key taken on its way down is taken up too: F10's release would
      // otherwise open the menu bar.
      return keyTranslator.keyUp(static_cast<unsigned>(wParam));
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      break;
    default:
      return false;
  }

  const KeyAction key =
      keyTranslator.keyDown(static_cast<unsigned>(wParam), heldModifiers(), mode, layoutPlace);
  switch (key.kind) {
    case KeyAction::Kind::passOn:
      // Ctrl+Insert copies, as plain text: the control's own copy also puts
      // the runs' colours on the clipboard.
      if (wParam == VK_INSERT && message == WM_KEYDOWN && keyDown(VK_CONTROL)) {
        copyViewSelection(window, state != nullptr ? state->window : nullptr);
        return true;
      }
      return false;
    case KeyAction::Kind::send:
      if (key.cursorKey == 0) {
        typed(key.bytes);
      } else {
        // A cursor key is made anew for each pane it goes to, in that pane's
        // own cursor key mode.
        const TypeToAll::Panes targets =
            state != nullptr ? state->typing.targetsFor(tab) : TypeToAll::Panes{tab};
        for (const auto& pane : targets)
          onTerminalKeys(pane, key.bytesFor(pane->applicationCursorKeys.load()));
      }
      return true;
    case KeyAction::Kind::paste:
      pasteClipboard(state, tab);
      return true;
    case KeyAction::Kind::copy:
      copyViewSelection(window, state != nullptr ? state->window : nullptr);
      return true;
    case KeyAction::Kind::reconnect:
      if (state != nullptr) reconnectFromKeys(*state, paneIndex(tab.get()));
      return true;
    case KeyAction::Kind::typeToAll:
      if (state != nullptr) runPaneCommand(*state, PaneCommand::typeToAll, paneIndex(tab.get()));
      return true;
    case KeyAction::Kind::find:
      if (state != nullptr) openFindBox(state->window, tab);
      return true;
    case KeyAction::Kind::breakSignal:
      if (state != nullptr) breakFrom(state->typing, tab);
      else queueBreak(tab);
      return true;
  }
  return false;
}

// Messages by which a user could change a rich edit's text: keys, input
// methods, cutting and pasting (a middle click pastes in Wine's rich edit),
// and the mouse buttons that could start a drag of its selection. The
// control takes them read-only.
bool userInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_KEYLAST) ||
         (message >= WM_IME_SETCONTEXT && message <= WM_IME_KEYUP) || message == WM_CUT || message == WM_PASTE ||
         message == EM_PASTESPECIAL || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
         message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_XBUTTONDOWN;
}

// Edit commands a view never takes: its text is the pane's. Wine's rich edit
// deletes the selection on WM_CLEAR even when read-only, and undoes without
// asking.
bool editCommand(UINT message) {
  return message == WM_CLEAR || message == WM_UNDO || message == EM_UNDO || message == EM_REDO;
}

LRESULT handleViewMessage(const WindowSubclass& subclass, const std::shared_ptr<terminalTab>& tab, HWND window,
                          UINT message, WPARAM wParam, LPARAM lParam) {
  // Pane views are children of the main window, whose state they share.
  MainWindowState* state = mainWindowStateOf(GetParent(window));
  if (message == WM_SETFOCUS) {
    keyTranslator.forgetKeys();
    if (const int index = paneIndex(tab.get()); index >= 0 && currentTab != index) {
      currentTab = index;
      if (state != nullptr) SendMessageW(state->tabControl, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
      if (state != nullptr) markSelectedHeader(state->typing, index);
    }
    showCursorsForSelectedPane();
  } else if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
    if (handleKey(tab, state, window, message, wParam)) return 0;
  }
  if (editCommand(message)) return 0;
  if (const auto menu = viewMenuMessage(state, tab, window, message, wParam, lParam)) return *menu;
  // Copying (and cutting, which a read-only view takes as a copy) gives
  // plain text alone.
  if (message == WM_COPY || message == WM_CUT) {
    copyViewSelection(window, state != nullptr ? state->window : nullptr);
    return 0;
  }
  if (userInput(message)) {
    const ViewInputGuard readOnly(window);
    return passOn(subclass, window, message, wParam, lParam);
  }
  // Sizes that keep coming repaint every frame under Wine; the scroll bar waits.
  if (message == WM_NCPAINT && state != nullptr && paintedPaneViewFrame(*state, window)) return 0;
  if (message == WM_PAINT) {
    // In a flood the views' paints are most of the window's work: readers
    // let one finish first (common/reader_turn.hpp).
    const WindowAtWork atWork;
    return passOn(subclass, window, message, wParam, lParam);
  }
  return passOn(subclass, window, message, wParam, lParam);
}

// The subclass's data is the view's own reference to its pane, made by
// subclassPaneView and freed here when the view goes.
LRESULT paneViewProc(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pane = static_cast<std::shared_ptr<terminalTab>*>(subclass.data);
  if (message == WM_NCDESTROY) {
    forgetPaneView(window);
    const LRESULT result = passOn(subclass, window, message, wParam, lParam);
    delete pane;
    return result;
  }
  return guardMessage([&] { return handleViewMessage(subclass, *pane, window, message, wParam, lParam); });
}

}  // namespace

bool subclassPaneView(HWND view, const std::shared_ptr<terminalTab>& tab) {
  auto pane = std::make_unique<std::shared_ptr<terminalTab>>(tab);
  if (!installSubclass(view, paneViewProc, pane.get())) return false;
  pane.release();  // the view's now, freed on its WM_NCDESTROY
  return true;
}

}  // namespace skarvell
