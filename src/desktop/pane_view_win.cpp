#include "desktop/pane_view_win.hpp"

#include <richedit.h>

#include "desktop/pane_view_face_win.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

constexpr COLORREF viewBackground = 0x001E140D;
constexpr COLORREF viewText = 0x00EEE0CD;

static_assert(paneViewTextLimit > static_cast<LPARAM>(10 * paneBufLimit));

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

}  // namespace skarvell
