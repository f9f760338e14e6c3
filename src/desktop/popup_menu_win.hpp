#pragma once
// The owner of a popup menu, for the right-click menus.
#include <windows.h>

namespace skarvell {

// Owns a popup menu until the menu has been shown.
class PopupMenu {
public:
  PopupMenu() : menu(CreatePopupMenu()) {}
  ~PopupMenu() {
    if (menu) DestroyMenu(menu);
  }
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  HMENU get() const { return menu; }

private:
  HMENU menu;
};

}  // namespace skarvell
