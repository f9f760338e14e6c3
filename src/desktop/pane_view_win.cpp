#include "desktop/pane_view_win.hpp"

#include <richedit.h>

#include <algorithm>

#include "desktop/pane_view_face_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

constexpr COLORREF viewBackground = 0x001E140D;
constexpr COLORREF viewText = 0x00EEE0CD;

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

void setUpPaneView(HWND view, HFONT font) {
  SendMessageW(view, EM_EXLIMITTEXT, 0, paneViewTextLimit);
  // Output is never undone; an undo record per change only costs time.
  SendMessageW(view, EM_SETUNDOLIMIT, 0, 0);
  SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SendMessageW(view, EM_SETBKGNDCOLOR, 0, viewBackground);
  CHARFORMATW format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE;
  format.dwEffects = 0;
  format.yHeight = 210;
  format.yOffset = 0;
  format.crTextColor = viewText;
  format.bCharSet = 0;
  format.bPitchAndFamily = 0;
  LOGFONTW asked{};
  asked.lfCharSet = format.bCharSet;
  asked.lfPitchAndFamily = format.bPitchAndFamily;
  lstrcpynW(asked.lfFaceName, L"Consolas", LF_FACESIZE);
  lstrcpynW(format.szFaceName, paneViewFace(asked).c_str(), LF_FACESIZE);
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

}  // namespace skarvell
