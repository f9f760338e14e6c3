#pragma once
// The small window helpers every part of the desktop uses. User-interface
// thread only.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "desktop/gdi_owners.hpp"

namespace skarvell {

// NUL-terminated UTF-16 of a text for the window system; get() is null when
// the text held a NUL (the window system then reads no text).
class WideText {
public:
  explicit WideText(std::optional<std::wstring> units) : unitsText(std::move(units)) {}
  const wchar_t* get() const { return unitsText ? unitsText->c_str() : nullptr; }
  std::size_t size() const { return unitsText ? unitsText->size() : 0; }

private:
  std::optional<std::wstring> unitsText;
};

WideText utf(std::string_view text);

// UTF-8 of UTF-16 units (an unpaired surrogate becomes U+FFFD).
std::string narrow(std::wstring_view units);

GdiFont createFont(int height, const wchar_t* face, int weight);

// A child of `parent` with WS_CHILD | WS_VISIBLE added to `style`, the
// control ID as its menu value, and `font`. 0 on failure.
HWND createControl(HWND parent, HFONT font, const wchar_t* className, std::string_view text,
                   DWORD style, int x, int y, int width, int height, int id);

void setText(HWND window, std::string_view text);

// A text for a control that reads "&" as the mark of a mnemonic (a button,
// a tab item, a menu item): every "&" doubled, so that user text such as a
// host's nickname shows exactly, with no letter underlined.
std::string literalLabel(std::string_view text);

// The window's text, at most 2047 UTF-16 units of it.
std::string getText(HWND window);

// The one message box: owned by `owner` (the main window), warning icon, OK.
void showMsg(HWND owner, std::string_view text);

// Sends `message` with 0 and the text (CB_ADDSTRING, LB_ADDSTRING).
LRESULT addStr(HWND window, UINT message, std::string_view text);

// Whether a child window stands at (x, y) in its parent, at that size.
bool atPlace(HWND window, int x, int y, int width, int height);

// Moves and repaints; width and height at least 5; nothing for a 0 handle
// or a window already there at that size.
void move(HWND window, int x, int y, int width, int height);

}  // namespace skarvell
