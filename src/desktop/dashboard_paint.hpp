#pragma once
// Painting of the dashboard and of the owner-drawn protocol choice.
#include <windows.h>

#include <string_view>

namespace skarvell {

struct MainWindowState;

// The top and bottom bands.
inline constexpr COLORREF bandColour = RGB(31, 42, 59);

void paint(const MainWindowState& state);
// One item of the protocol choice, its label in `font`.
void paintProtocolChoice(const DRAWITEMSTRUCT* item, HFONT font);

void drawRect(HDC dc, int x, int y, int width, int height, COLORREF colour);
void drawText(HDC dc, int x, int y, std::string_view text, HFONT font, COLORREF colour);

}  // namespace skarvell
