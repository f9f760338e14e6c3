#pragma once
// Painting of the dashboard and of the owner-drawn protocol choice.
#include <windows.h>

#include <string_view>

namespace skarvell {

void paint(HWND window);
void paintProtocolChoice(const DRAWITEMSTRUCT* item);

void drawRect(HDC dc, int x, int y, int width, int height, COLORREF colour);
void drawText(HDC dc, int x, int y, std::string_view text, HFONT font, COLORREF colour);

}  // namespace skarvell
