#include "desktop/window_helpers.hpp"

#include <algorithm>

#include "common/utf16_text.hpp"

namespace skarvell {

// The pointer casts in utf and narrow rely on both types having the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

WideText utf(std::string_view text) {
  auto units = toUtf16(text);
  if (!units) return WideText(std::nullopt);
  return WideText(std::wstring(reinterpret_cast<const wchar_t*>(units->data()), units->size()));
}

std::string narrow(std::wstring_view units) {
  return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

GdiFont createFont(int height, const wchar_t* face, int weight) {
  return GdiFont(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, face));
}

HWND createControl(HWND parent, HFONT font, const wchar_t* className, std::string_view text,
                   DWORD style, int x, int y, int width, int height, int id) {
  const WideText caption = utf(text);
  HWND control = CreateWindowExW(0, className, caption.get(), style | WS_CHILD | WS_VISIBLE, x, y,
                                 width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  // The control does not take ownership of the font, so the caller must keep it alive as long as
  // the control uses it.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

void setText(HWND window, std::string_view text) {
  const WideText units = utf(text);
  SetWindowTextW(window, units.get());
}

std::string literalLabel(std::string_view text) {
  std::string label;
  label.reserve(text.size() + 8);
  for (const char c : text) {
    // "R&D" becomes "R&&D", which the control draws as "R&D".
    if (c == '&') label.push_back('&');
    label.push_back(c);
  }
  return label;
}

std::string getText(HWND window) {
  wchar_t buffer[2048];
  // The count of 2048 includes the closing NUL, hence the upper bound of 2047; a failed call gives
  // 0 and so empty text.
  const int got = GetWindowTextW(window, buffer, 2048);
  return narrow(std::wstring_view(buffer, static_cast<std::size_t>(std::clamp(got, 0, 2047))));
}

void showMsg(HWND owner, std::string_view text) {
  const WideText units = utf(text);
  MessageBoxW(owner, units.get(), L"Skarvell - Network Terminal", MB_OK | MB_ICONWARNING);
}

LRESULT addStr(HWND window, UINT message, std::string_view text) {
  const WideText units = utf(text);
  return SendMessageW(window, message, 0, reinterpret_cast<LPARAM>(units.get()));
}

namespace {

RECT placeInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool sameRect(const RECT& r, int x, int y, int width, int height) {
  return r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height;
}

}  // namespace

bool atPlace(HWND window, int x, int y, int width, int height) {
  return sameRect(placeInParent(window), x, y, width, height);
}

void move(HWND window, int x, int y, int width, int height) {
  if (window == nullptr) return;
  width = std::max(width, 5);
  height = std::max(height, 5);
  // A move costs about a millisecond under Wine even when nothing changes,
  // and a layout moves some twenty windows while most keep their places.
  const RECT now = placeInParent(window);
  if (sameRect(now, x, y, width, height)) return;
  // Moved without the system's redrawing (half the cost under Wine), the
  // place it leaves and the window itself marked for painting instead: the
  // paint comes once for several layouts in a row. The place it leaves is
  // marked in the siblings too: the parent clips its children, so marking the
  // parent alone leaves out every sibling the window covered there, and one it
  // drew over (a new pane's view paints at once where it is made, over the
  // other panes' headers and views) would keep that drawing.
  SetWindowPos(window, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
  RedrawWindow(GetParent(window), &now, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace skarvell
