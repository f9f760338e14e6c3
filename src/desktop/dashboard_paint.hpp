#pragma once
// Painting of the dashboard and of the owner-drawn protocol choice.
#include <windows.h>

#include <string_view>

#include "desktop/form_layout.hpp"

namespace skarvell {

struct MainWindowState;

// The top and bottom bands.
inline constexpr COLORREF bandColour = RGB(31, 42, 59);
// The window behind everything, and the fields and the saved-host list.
inline constexpr COLORREF backgroundColour = RGB(22, 28, 39);
inline constexpr COLORREF fieldColour = RGB(31, 39, 52);
inline constexpr COLORREF fieldTextColour = RGB(230, 236, 245);

void paint(const MainWindowState& state);
// One item of the protocol choice, its label in the window's interface font.
void paintProtocolChoice(const DRAWITEMSTRUCT* item, const MainWindowState& state);

// One row of the saved-host list (owner-drawn): the field colours, and for
// the selected row the system's highlight with text that reads on it.
void paintSavedHostRow(const DRAWITEMSTRUCT* item, const MainWindowState& state);
// The line height of the interface font: the saved-host list's row height.
int interfaceLineHeight(const MainWindowState& state);

// Of two text colours, `preferred` when it stands off the background by the
// contrast ratio that body text needs (4.5 : 1, WCAG), else the one of the
// two that stands off it more.
COLORREF readableOn(COLORREF background, COLORREF preferred, COLORREF other);

void drawRect(HDC dc, int x, int y, int width, int height, COLORREF colour);
void drawText(HDC dc, int x, int y, std::string_view text, HFONT font, COLORREF colour);
// The text from the area's top-left corner, cut short with an ellipsis where
// it is wider than the area.
void drawTextIn(HDC dc, const LayoutRect& area, std::string_view text, HFONT font, COLORREF colour);

}  // namespace skarvell
