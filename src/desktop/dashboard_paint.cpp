/*
 * Draws the main window's dashboard with GDI, and the owner-drawn rows of the protocol choice and
 * the saved-host list. paint works from back to front, taking most rectangles from the layout
 * stored in the window state, so the layout must have run before a paint can show the captions.
 * Text passes through UTF-16 conversion and is drawn transparently, which is why each background
 * is filled before its words. The row painters get their DC and rectangle from the system and take
 * only fonts and scaling from the state.
 */
#include "desktop/dashboard_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "desktop/form_rules.hpp"
#include "desktop/gdi_owners.hpp"
#include "desktop/main_window_state.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

constexpr COLORREF separatorColour = RGB(57, 68, 85);
constexpr COLORREF titleColour = RGB(239, 245, 254);
constexpr COLORREF subtitleColour = RGB(137, 161, 190);
constexpr COLORREF captionColour = RGB(153, 174, 201);
constexpr COLORREF welcomeTitleColour = RGB(221, 234, 250);
constexpr COLORREF footerColour = RGB(148, 169, 194);
constexpr COLORREF sessionsColour = RGB(150, 220, 191);
constexpr COLORREF choiceSelectedColour = RGB(32, 156, 91);
constexpr COLORREF choiceNormalColour = RGB(25, 120, 72);
constexpr COLORREF choiceTextColour = RGB(247, 255, 250);

}  // namespace

// RECT holds edges, not sizes, and FillRect leaves out the right and bottom edge: x 10 with width
// 5 fills columns 10 to 14.
void drawRect(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  const GdiBrush brush(CreateSolidBrush(colour));
  const RECT area{x, y, x + width, y + height};
  FillRect(dc, &area, brush.get());
}

void drawText(HDC dc, int x, int y, std::string_view text, HFONT font, COLORREF colour) {
  const GdiSelection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const WideText units = utf(text);
  // The count is in UTF-16 units, so it must come from the converted text: a bullet is three bytes
  // in UTF-8 but one unit here.
  if (units.size() > 0) TextOutW(dc, x, y, units.get(), static_cast<int>(units.size()));
}

void drawTextIn(HDC dc, const LayoutRect& area, std::string_view text, HFONT font, COLORREF colour) {
  const WideText units = utf(text);
  // DT_NOCLIP below means the box does not clip what is drawn, so an area with no room has to be
  // turned away here. Callers may therefore pass a zero or negative width.
  if (units.size() == 0 || area.width <= 0 || area.height <= 0) return;
  const GdiSelection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT box{area.x, area.y, area.right(), area.bottom()};
  // Cut short with an ellipsis where a narrow window leaves it less room.
  DrawTextW(dc, units.get(), static_cast<int>(units.size()), &box,
            DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS | DT_TOP | DT_LEFT);
}

// Belongs to WM_PAINT handling: BeginPaint marks the window's invalid region as painted and clips
// drawing to it, and needs the matching EndPaint on every path, so an early return must not be
// added between them.
void paint(const MainWindowState& s) {
  HWND window = s.window;
  PAINTSTRUCT paintStruct;
  HDC dc = BeginPaint(window, &paintStruct);
  RECT rect;
  GetClientRect(window, &rect);
  FillRect(dc, &rect, s.backgroundBrush.get());
  const FormLayout& l = s.placed;
  // Places are 96-DPI figures, drawn at the window's DPI.
  const auto px = [&s](int figure) { return s.px(figure); };
  const auto text = [&](int x, int y, std::string_view words, const GdiFont& font, COLORREF colour) {
    drawText(dc, x, y, words, font.get(), colour);
  };
  // Unlike the fixed points used by the lambda above, captions follow the layout's rectangles and
  // are shortened when these get narrow.
  const auto caption = [&](FormCaption part, std::string_view words, const GdiFont& font, COLORREF colour) {
    drawTextIn(dc, l.at(part), words, font.get(), colour);
  };

  drawRect(dc, 0, 0, rect.right, l.headerBand.height, bandColour);
  drawRect(dc, l.separator.x, l.separator.y, l.separator.width, l.separator.height, separatorColour);
  text(px(20), px(13), "Skarvell", s.titleFont, titleColour);
  text(px(22), px(41), "NETWORK TERMINAL  |  NATIVE WINDOWS DESKTOP", s.uiFont, subtitleColour);

  caption(FormCaption::protocol, "PROTOCOL", s.uiFont, captionColour);
  caption(FormCaption::host, "HOST / COM PORT", s.uiFont, captionColour);
  caption(FormCaption::port, "PORT / BAUD", s.smallFont, captionColour);
  caption(FormCaption::user, "USERNAME", s.uiFont, captionColour);
  caption(FormCaption::password, "PASSWORD", s.uiFont, captionColour);
  caption(FormCaption::alias, "HOST NICKNAME / ALIAS", s.uiFont, captionColour);
  caption(FormCaption::search, "SEARCH SAVED HOSTS", s.uiFont, captionColour);
  caption(FormCaption::savedHostCount, std::to_string(s.profiles.size()) + " / 500 HOST PROFILES", s.uiFont,
          captionColour);

  if (tabs.empty()) {
    const auto line = [&](std::size_t i, std::string_view words, const GdiFont& font, COLORREF colour) {
      drawTextIn(dc, l.welcome[i], words, font.get(), colour);
    };
    line(0, "OPEN A NEW CONNECTION", s.titleFont, welcomeTitleColour);
    line(1, "Choose SSH, Telnet, FTP or Console above, enter an address and click CONNECT.", s.uiFont,
         captionColour);
    line(2, "Save up to 500 hosts; search by alias, IP or username.", s.uiFont, captionColour);
    line(3, "Open up to 10 live terminal panes. SSH passwords are entered inside each pane.", s.uiFont,
         captionColour);
  }

  drawRect(dc, l.footerBand.x, l.footerBand.y, l.footerBand.width, l.footerBand.height, bandColour);
  // A copy, so narrowing it below lasts for this painting only and leaves the stored layout as it
  // was.
  LayoutRect footer = l.at(FormCaption::footer);
  if (s.typingStatus != nullptr && IsWindowVisible(s.typingStatus)) {
    // The footer's line gives way to the typing-to-all line beside it.
    RECT status{};
    GetWindowRect(s.typingStatus, &status);
    // GetWindowRect answers in screen coordinates, while the footer is in client ones. The two
    // points are the rectangle's opposite corners.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&status), 2);
    // With the footer at x 20 and 600 wide, and the status line starting at 400 at 96 DPI, the
    // width becomes 400 - 8 - 20 = 372. A status line starting further left than the footer gives
    // a negative width, and drawTextIn then draws nothing.
    footer.width = std::min(footer.width, static_cast<int>(status.left) - px(8) - footer.x);
  }
  drawTextIn(dc, footer, "Skarvell - Network Terminal  \u2022  No browser  \u2022  Tiled live terminals", s.uiFont.get(),
             footerColour);
  caption(FormCaption::liveSessions, std::to_string(tabs.size()) + " / 10 LIVE SESSIONS", s.uiFont, sessionsColour);
  EndPaint(window, &paintStruct);
}

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear before weighting. The
// weights add up to 1, so black gives 0 and white 1.
double luminance(COLORREF colour) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
         0.0722 * channel(GetBValue(colour));
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 1.05 /
// 0.05 = 21 for black and white.
double contrast(COLORREF a, COLORREF b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

COLORREF readableOn(COLORREF background, COLORREF preferred, COLORREF other) {
  const double wanted = contrast(preferred, background);
  if (wanted >= 4.5) return preferred;
  // A tie keeps the preferred colour, and the winner may still be under 4.5. On RGB(128, 128,
  // 128), white reaches about 3.9 and black about 5.3, so preferred white gives way to black.
  return contrast(other, background) > wanted ? other : preferred;
}

// Measures uiFont, so the fonts must be made first; applyDpi calls this after makeFonts for that
// reason. The metrics start at zero, so a failed measurement ends in the scaled fallback of 19.
int interfaceLineHeight(const MainWindowState& state) {
  HDC screen = GetDC(nullptr);
  TEXTMETRICW metrics{};
  if (screen != nullptr) {
    const GdiSelection selected(screen, state.uiFont.get());
    GetTextMetricsW(screen, &metrics);
  }
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return metrics.tmHeight > 0 ? metrics.tmHeight : state.px(19);
}

void paintSavedHostRow(const DRAWITEMSTRUCT* item, const MainWindowState& state) {
  if (item == nullptr || item->hDC == nullptr) return;
  HDC dc = item->hDC;
  RECT row = item->rcItem;
  // An item number of -1 stands for no item, as when an empty list has the focus; such a row gets
  // the plain field colour and no text.
  const bool selected = (item->itemState & ODS_SELECTED) != 0 && item->itemID != static_cast<UINT>(-1);
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : fieldColour;
  const COLORREF text =
      selected ? readableOn(back, GetSysColor(COLOR_HIGHLIGHTTEXT), fieldColour) : fieldTextColour;
  {
    const GdiBrush brush(CreateSolidBrush(back));
    FillRect(dc, &row, brush.get());
  }
  if (item->itemID != static_cast<UINT>(-1)) {
    HWND list = item->hwndItem;
    // The length leaves out the terminating null, hence the extra unit in the buffer. LB_ERR is
    // negative and fails the test below.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, item->itemID, 0);
    if (length > 0) {
      std::wstring units(static_cast<std::size_t>(length) + 1, L'\0');
      const LRESULT got = SendMessageW(list, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(units.data()));
      // Cuts the buffer to what was really copied, as the reported length may be larger than the
      // text; this also drops the terminator.
      units.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      const GdiSelection font(dc, state.uiFont.get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, text);
      RECT words = row;
      words.left += state.px(3);
      words.right -= state.px(2);
      // A row is user text: an "&" in a nickname is no mnemonic.
      DrawTextW(dc, units.c_str(), static_cast<int>(units.size()), &words,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  // Drawn last because the focus rectangle is XORed onto the pixels: the fill above would cover
  // it, and a second call without a new fill would erase it.
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
}

void paintProtocolChoice(const DRAWITEMSTRUCT* item, const MainWindowState& state) {
  if (item == nullptr || item->hDC == nullptr) return;
  {
    const GdiBrush brush(CreateSolidBrush((item->itemState & ODS_SELECTED) ? choiceSelectedColour
                                                                           : choiceNormalColour));
    FillRect(item->hDC, &item->rcItem, brush.get());
  }
  // itemID is unsigned, so the -1 of an empty selection is also above 3 and leaves just the filled
  // background.
  if (item->itemID >= 4) return;
  const GdiSelection selected(item->hDC, state.uiFont.get());
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, choiceTextColour);
  const WideText label = utf(protocolLabelAt(item->itemID));
  TextOutW(item->hDC, item->rcItem.left + state.px(10), item->rcItem.top + state.px(5), label.get(),
           static_cast<int>(label.size()));
}

}  // namespace skarvell
