#include "desktop/display_scale_win.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "desktop/dashboard_paint.hpp"
#include "desktop/main_window.hpp"
#include "desktop/pane_view_win.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {
namespace {

// The cell is measured from the pane views' own font (desktop/pane_view_win.hpp)
// as the views make it: the face they draw in (under Wine the copy), fixed
// pitch of the modern family, points at the display's DPI. The height is its
// line; the width the mean advance of the printable ASCII characters, since a
// view places each character at the extent of the text before it, an advance
// may hold a fraction of a pixel, and a face put in place of a missing one
// need not be strictly monospaced.
void measurePaneCell(MainWindowState& s) {
  LOGFONTW asked = paneViewFontAsked(-MulDiv(paneViewTwips, s.dpi, 1440));
  lstrcpynW(asked.lfFaceName, paneViewFaceName().c_str(), LF_FACESIZE);
  const GdiFont font(CreateFontIndirectW(&asked));
  HDC screen = GetDC(nullptr);
  if (screen == nullptr || !font) {
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return;
  }
  {
    const GdiSelection selected(screen, font.get());
    TEXTMETRICW metrics{};
    SIZE run{};
    std::wstring sample;
    for (wchar_t c = L' '; c <= L'~'; ++c) sample.push_back(c);
    if (GetTextMetricsW(screen, &metrics) &&
        GetTextExtentPoint32W(screen, sample.c_str(), static_cast<int>(sample.size()), &run) &&
        metrics.tmHeight > 0 && run.cx > 0) {
      s.paneCharWidth = run.cx / static_cast<double>(sample.size());
      s.paneCharHeight = metrics.tmHeight;
    }
  }
  ReleaseDC(nullptr, screen);
}

// Gives every child its font again: pane views keep the character format
// they were set up with (in twips, the same at every DPI) and are left alone.
BOOL CALLBACK refont(HWND child, LPARAM param) {
  const auto* state = reinterpret_cast<const MainWindowState*>(param);
  if (GetParent(child) != state->window) return TRUE;
  wchar_t name[32] = {};
  GetClassNameW(child, name, 32);
  if (lstrcmpiW(name, L"RICHEDIT50W") == 0) return TRUE;
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(state->uiFont.get()), TRUE);
  return TRUE;
}

}  // namespace

void makeFonts(MainWindowState& s) {
  s.uiFont = createFont(-s.px(16), L"Segoe UI", 400);
  s.smallFont = createFont(-s.px(11), L"Segoe UI", 400);
  s.titleFont = createFont(-s.px(24), L"Segoe UI", 650);
  s.monoFont = createFont(-s.px(16), L"Consolas", 400);
  measurePaneCell(s);
}

void applyDpi(MainWindowState& s, int dpi, const RECT* suggested) {
  if (dpi <= 0) return;
  s.dpi = dpi;
  // The old fonts stay alive until every control holds a new one.
  GdiFont oldUi = std::move(s.uiFont), oldSmall = std::move(s.smallFont), oldTitle = std::move(s.titleFont),
          oldMono = std::move(s.monoFont);
  makeFonts(s);
  EnumChildWindows(s.window, refont, reinterpret_cast<LPARAM>(&s));
  SendMessageW(s.protocolCombo, CB_SETITEMHEIGHT, 0, s.px(protocolRowHeight));
  SendMessageW(s.profileList, LB_SETITEMHEIGHT, 0, interfaceLineHeight(s));
  if (suggested != nullptr)
    SetWindowPos(s.window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  // A move that keeps the client size sends no WM_SIZE; the layout runs anyway.
  layout(s, PaneSizes::now);
  InvalidateRect(s.window, nullptr, TRUE);
}

void fitProtocolChoice(MainWindowState& s) {
  // The selection field's height is its item's height and the combo's edges,
  // which the system draws unscaled: the item takes what the edges leave of
  // the fields' height. What the item is set to and what it then reads back
  // need not agree (Wine adds two pixels to a set height), so the request is
  // corrected by what the field became, a few times at most.
  HWND combo = s.protocolCombo;
  if (combo == nullptr) return;
  const int wanted = s.placed.at(FormControl::protocol).height > 0 ? s.placed.at(FormControl::protocol).height
                                                                     : s.px(29);
  const auto fieldHeight = [combo] {
    RECT field{};
    GetWindowRect(combo, &field);
    return static_cast<int>(field.bottom - field.top);
  };
  const LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (item == CB_ERR) return;
  int request = static_cast<int>(item);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int now = fieldHeight();
    if (now == wanted) return;
    request = std::max(request + wanted - now, 1);
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), request);
  }
}

}  // namespace skarvell
