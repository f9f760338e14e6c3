#pragma once
// The program's Find box driven from outside, as the GUI tests and benches
// use it: found among the program's windows, its text, direction and case
// set and Find Next pressed through its own controls' messages, and the
// box it owns (the one saying nothing was found) read and closed.
#include <windows.h>
#include <dlgs.h>

#include <string>

#include "common/wide_text_win.hpp"
#include "gui_driver.hpp"

namespace skarvell::gui {

namespace findbox_detail {
struct DialogSearch {
  DWORD pid;
  HWND owner;  // null: the Find box itself
  HWND found = nullptr;
};

inline BOOL CALLBACK takeDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid || className(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
  const bool findBox = GetDlgItem(window, edt1) != nullptr;
  if (search->owner == nullptr ? !findBox : GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace findbox_detail

// The program's Find box (the dialog with a text field to find), or the
// dialog `owner` owns; null when none is showing.
inline HWND findBoxOf(DWORD pid, HWND owner = nullptr) {
  findbox_detail::DialogSearch search{pid, owner};
  EnumWindows(findbox_detail::takeDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sets what to find, the direction and the case, and presses Find Next.
inline void pressFindNext(HWND box, const std::string& needle, bool down, bool matchCase) {
  const std::wstring text = widenText(needle);
  sendMessage(GetDlgItem(box, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  sendMessage(GetDlgItem(box, rad1), BM_SETCHECK, down ? BST_UNCHECKED : BST_CHECKED, 0);
  sendMessage(GetDlgItem(box, rad2), BM_SETCHECK, down ? BST_CHECKED : BST_UNCHECKED, 0);
  sendMessage(GetDlgItem(box, chx2), BM_SETCHECK, matchCase ? BST_CHECKED : BST_UNCHECKED, 0);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

// A message box's text (its label's ID in the system's message box), then
// the box closed with OK.
inline std::string closeMessageBox(HWND box) {
  std::string text = windowText(GetDlgItem(box, 0xFFFF));
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  waitUntil([&] { return !IsWindow(box); }, std::chrono::seconds(10));
  return text;
}

}  // namespace skarvell::gui
