#include "desktop/paste_status_win.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/window_helpers.hpp"
#include "panes/paste_pacing.hpp"

namespace skarvell {
namespace {

// A control over the view, not a line drawn into it: the view's rows and
// columns stay as the device was told, and the rich edit's own drawing
// never meets it (the view clips its siblings once one shows).
struct StatusLine {
  std::weak_ptr<terminalTab> pane;
  HWND control = nullptr;
  std::string shown;
};
std::vector<StatusLine> statusLines;

constexpr UINT_PTR statusTimerId = 1;
constexpr UINT statusTickMs = 100;

// At the view's bottom right, as wide as its text, clear of the scroll bar.
void place(HWND control, HWND view, const std::string& text) {
  RECT r{};
  GetClientRect(view, &r);
  MapWindowPoints(view, GetParent(view), reinterpret_cast<POINT*>(&r), 2);
  SIZE extent{};
  if (HDC dc = GetDC(control)) {
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const WideText wide = utf(text);
    GetTextExtentPoint32W(dc, wide.get(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
  }
  const int width = std::min<int>(extent.cx + 8, r.right - r.left);
  const int height = extent.cy + 2;
  SetWindowPos(control, HWND_TOP, r.right - width, r.bottom - height, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CALLBACK tick(HWND control, UINT, UINT_PTR, DWORD) {
  const auto line = std::find_if(statusLines.begin(), statusLines.end(),
                                 [&](const StatusLine& s) { return s.control == control; });
  if (line == statusLines.end()) return;
  const auto pane = line->pane.lock();
  const HWND view = pane ? static_cast<HWND>(pane->view) : nullptr;
  if (!pane || pane->closed.load() || !pane->paste.pending() || view == nullptr || !IsWindow(view)) {
    KillTimer(control, statusTimerId);
    DestroyWindow(control);
    statusLines.erase(line);
    return;
  }
  const std::size_t at = pane->paste.line.load();
  if (at == 0) {
    ShowWindow(control, SW_HIDE);  // queued behind other input, not started yet
    return;
  }
  const std::string text = pasteStatusText(at, pane->paste.lines.load());
  if (text != line->shown) {
    setText(control, text);
    line->shown = text;
  }
  place(control, view, text);
}

}  // namespace

void showPasteStatus(const std::shared_ptr<terminalTab>& tab, HFONT font) {
  if (!tab || tab->view == nullptr) return;
  for (const StatusLine& line : statusLines)
    if (line.pane.lock() == tab) return;
  const auto view = static_cast<HWND>(tab->view);
  SetWindowLongPtrW(view, GWL_STYLE, GetWindowLongPtrW(view, GWL_STYLE) | WS_CLIPSIBLINGS);
  HWND control = createControl(GetParent(view), font, L"STATIC", "", SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                               pasteStatusId);
  if (control == nullptr) return;
  ShowWindow(control, SW_HIDE);
  if (SetTimer(control, statusTimerId, statusTickMs, tick) == 0) {
    DestroyWindow(control);
    return;
  }
  statusLines.push_back({tab, control, {}});
  tick(control, WM_TIMER, statusTimerId, 0);
}

}  // namespace skarvell
