#include "desktop/view_menu_win.hpp"

#include <windowsx.h>

#include "desktop/output_view_win.hpp"
#include "desktop/paste_win.hpp"
#include "desktop/popup_menu_win.hpp"
#include "desktop/terminal_keys_win.hpp"

namespace skarvell {
namespace {

void openViewMenu(HWND view, POINT screen) {
  PopupMenu menu;
  if (menu.get() == nullptr) return;
  const CHARRANGE selected = userSelectionOf(view);
  AppendMenuW(menu.get(), MF_STRING | (selected.cpMin < selected.cpMax ? 0 : MF_GRAYED), viewMenuCopyId, L"Copy");
  AppendMenuW(menu.get(), MF_STRING | (IsClipboardFormatAvailable(CF_UNICODETEXT) ? 0 : MF_GRAYED),
              viewMenuPasteId, L"Paste");
  if (screen.x == -1 && screen.y == -1) {
    // Opened from the keyboard: at the view's top left.
    screen = {0, 0};
    ClientToScreen(view, &screen);
  }
  TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, view, nullptr);
}

}  // namespace

std::optional<LRESULT> viewMenuMessage(MainWindowState* state, const std::shared_ptr<terminalTab>& tab,
                                       HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CONTEXTMENU) {
    openViewMenu(view, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  }
  if (message != WM_COMMAND || lParam != 0) return std::nullopt;
  if (LOWORD(wParam) == viewMenuCopyId) {
    copyViewSelection(view, state != nullptr ? state->window : nullptr);
    return 0;
  }
  if (LOWORD(wParam) == viewMenuPasteId) {
    pasteClipboard(state, tab);
    return 0;
  }
  return std::nullopt;
}

}  // namespace skarvell
