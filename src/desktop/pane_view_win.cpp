#include "desktop/pane_view_win.hpp"

#include <richedit.h>

#include <algorithm>

#include "desktop/pane_palette.hpp"
#include "desktop/pane_view_face_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

constexpr COLORREF colorOf(Rgb c) { return RGB(c.r, c.g, c.b); }
constexpr COLORREF viewBackground = colorOf(viewBackgroundRgb);
constexpr COLORREF viewText = colorOf(viewTextRgb);
static_assert(viewBackground == 0x001E140D && viewText == 0x00EEE0CD);
constexpr BYTE paneViewPitch = FIXED_PITCH | FF_MODERN;

// Raising paneBufLimit to where ten buffers no longer fit stops the build.
static_assert(paneViewTextLimit > static_cast<LPARAM>(10 * paneBufLimit));

// The view's window rectangle in its parent's client area.
RECT placeOf(HWND view) {
  RECT r{};
  GetWindowRect(view, &r);
  MapWindowPoints(nullptr, GetParent(view), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool cut(HWND view) {
  RECT box{};
  return GetWindowRgnBox(view, &box) != ERROR;
}

// Drops the view's region, if it has one.
void uncut(HWND view) {
  if (cut(view)) SetWindowRgn(view, nullptr, TRUE);
}

}  // namespace

LOGFONTW paneViewFontAsked(LONG height) {
  LOGFONTW asked{};
  asked.lfHeight = height;
  asked.lfWeight = FW_NORMAL;
  asked.lfCharSet = ANSI_CHARSET;
  asked.lfPitchAndFamily = paneViewPitch;
  lstrcpynW(asked.lfFaceName, L"Consolas", LF_FACESIZE);
  return asked;
}

const std::wstring& paneViewFaceName() {
  static const std::wstring face = paneViewFace(paneViewFontAsked());
  return face;
}

CHARFORMAT2W paneViewFormatOf(const RunLook& look) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR | CFM_BACKCOLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  format.dwEffects = (look.bold ? CFE_BOLD : 0) | (look.italic ? CFE_ITALIC : 0) |
                     (look.underline ? CFE_UNDERLINE : 0) | (look.strike ? CFE_STRIKEOUT : 0);
  format.crTextColor = colorOf(look.text);
  format.crBackColor = colorOf(look.back);
  return format;
}

CHARFORMAT2W paneViewDefaultFormat() {
  CHARFORMAT2W format = paneViewFormatOf(defaultRunLook());
  format.dwMask |= CFM_SIZE | CFM_FACE | CFM_CHARSET | CFM_WEIGHT;
  format.yHeight = paneViewTwips;
  format.wWeight = FW_NORMAL;
  format.bCharSet = ANSI_CHARSET;
  format.bPitchAndFamily = paneViewPitch;
  lstrcpynW(format.szFaceName, paneViewFaceName().c_str(), LF_FACESIZE);
  return format;
}

void setUpPaneView(HWND view, HFONT font) {
  SendMessageW(view, EM_EXLIMITTEXT, 0, paneViewTextLimit);
  // Output is never undone; an undo record per change only costs time.
  SendMessageW(view, EM_SETUNDOLIMIT, 0, 0);
  SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SendMessageW(view, EM_SETBKGNDCOLOR, 0, viewBackground);
  CHARFORMAT2W format = paneViewDefaultFormat();
  SendMessageW(view, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void placeViewExactly(HWND view, const ViewPlace& cell) {
  uncut(view);
  move(view, cell.x, cell.y, cell.width, cell.height);
}

void placeViewKeepingSize(HWND view, const ViewPlace& cell) {
  const RECT now = placeOf(view);
  const int width = now.right - now.left, height = now.bottom - now.top;
  const int x = cell.x, y = height <= cell.height ? cell.y : cell.y + cell.height - height;
  if (now.left != x || now.top != y)
    SetWindowPos(view, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (width <= cell.width && height <= cell.height) {
    uncut(view);
    return;
  }
  const int top = std::max(0, height - cell.height);
  HRGN region = CreateRectRgn(0, top, std::min(width, cell.width), height);
  // Once set, the region is the system's to delete.
  if (region != nullptr && SetWindowRgn(view, region, TRUE) == 0) DeleteObject(region);
}

bool viewCheapToSize(HWND view) { return GetWindowTextLengthW(view) <= cheapToSizeChars; }

bool viewFillsCell(HWND view, const ViewPlace& cell) {
  const RECT now = placeOf(view);
  // As placed: move() keeps a window at least 5 pixels each way.
  return now.left == cell.x && now.top == cell.y && now.right - now.left == std::max(cell.width, 5) &&
         now.bottom - now.top == std::max(cell.height, 5) && !cut(view);
}

void paintViewFramePlainly(HWND view) {
  RECT outer{}, inner{};
  if (!GetWindowRect(view, &outer) || !GetClientRect(view, &inner)) return;
  // The client area in the window's own coordinates.
  MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&inner), 2);
  OffsetRect(&inner, -outer.left, -outer.top);
  OffsetRect(&outer, -outer.left, -outer.top);
  HDC dc = GetWindowDC(view);
  if (dc == nullptr) return;
  ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  FillRect(dc, &outer, GetSysColorBrush(COLOR_SCROLLBAR));
  FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
  ReleaseDC(view, dc);
}

void redrawViewFrame(HWND view) { RedrawWindow(view, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

std::wstring viewTextRange(HWND view, std::size_t from, std::size_t to) {
  std::wstring text(to - from + 1, L'\0');
  TEXTRANGEW range{{static_cast<LONG>(from), static_cast<LONG>(to)}, text.data()};
  text.resize(static_cast<std::size_t>(SendMessageW(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
  return text;
}

}  // namespace skarvell
