#include "desktop/dashboard_paint.hpp"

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
  if (units.size() > 0) TextOutW(dc, x, y, units.get(), static_cast<int>(units.size()));
}

void paint(const MainWindowState& s) {
  HWND window = s.window;
  PAINTSTRUCT paintStruct;
  HDC dc = BeginPaint(window, &paintStruct);
  RECT rect;
  GetClientRect(window, &rect);
  FillRect(dc, &rect, s.backgroundBrush.get());
  const int areaWidth = s.clientWidth;
  const int areaHeight = s.clientHeight;

  drawRect(dc, 0, 0, rect.right, 59, bandColour);
  drawRect(dc, 240, 69, 1, rect.bottom - 95, separatorColour);
  drawText(dc, 20, 13, "Skarvell", s.titleFont.get(), titleColour);
  drawText(dc, 22, 41, "NETWORK TERMINAL  |  NATIVE WINDOWS DESKTOP", s.uiFont.get(), subtitleColour);

  drawText(dc, 251, 69, "PROTOCOL", s.uiFont.get(), captionColour);
  drawText(dc, 376, 69, "HOST / COM PORT", s.uiFont.get(), captionColour);
  drawText(dc, areaWidth - 665, 69, "PORT / BAUD", s.smallFont.get(), captionColour);
  drawText(dc, areaWidth - 584, 69, "USERNAME", s.uiFont.get(), captionColour);
  drawText(dc, areaWidth - 418, 69, "PASSWORD", s.uiFont.get(), captionColour);
  drawText(dc, 17, 69, "HOST NICKNAME / ALIAS", s.uiFont.get(), captionColour);
  drawText(dc, 17, 120, "SEARCH SAVED HOSTS", s.uiFont.get(), captionColour);
  drawText(dc, 17, areaHeight - 126, std::to_string(s.profiles.size()) + " / 500 HOST PROFILES", s.uiFont.get(),
           captionColour);

  if (tabs.empty()) {
    drawText(dc, 285, 267, "OPEN A NEW CONNECTION", s.titleFont.get(), welcomeTitleColour);
    drawText(dc, 285, 307,
             "Choose SSH, Telnet, FTP or Console above, enter an address and click CONNECT.",
             s.uiFont.get(), captionColour);
    drawText(dc, 285, 341, "Save up to 500 hosts; search by alias, IP or username.", s.uiFont.get(),
             captionColour);
    drawText(dc, 285, 375,
             "Open up to 10 live terminal panes. SSH passwords are entered inside each pane.",
             s.uiFont.get(), captionColour);
  }

  drawRect(dc, 0, areaHeight - 50, areaWidth, 50, bandColour);
  drawText(dc, 17, areaHeight - 37,
           "Skarvell - Network Terminal  \u2022  No browser  \u2022  Tiled live terminals", s.uiFont.get(),
           footerColour);
  drawText(dc, areaWidth - 218, areaHeight - 37, std::to_string(tabs.size()) + " / 10 LIVE SESSIONS", s.uiFont.get(),
           sessionsColour);
  EndPaint(window, &paintStruct);
}

void paintProtocolChoice(const DRAWITEMSTRUCT* item, HFONT font) {
  if (item == nullptr || item->hDC == nullptr) return;
  {
    const GdiBrush brush(CreateSolidBrush((item->itemState & ODS_SELECTED) ? choiceSelectedColour
                                                                           : choiceNormalColour));
    FillRect(item->hDC, &item->rcItem, brush.get());
  }
  if (item->itemID >= 4) return;
  const GdiSelection selected(item->hDC, font);
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, choiceTextColour);
  const WideText label = utf(protocolLabelAt(item->itemID));
  TextOutW(item->hDC, item->rcItem.left + 10, item->rcItem.top + 5, label.get(),
           static_cast<int>(label.size()));
}

}  // namespace skarvell
