#pragma once
// The pane views' subclass procedure and the clipboard reader.
#include <windows.h>

#include <string>

namespace skarvell {

LRESULT CALLBACK termProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The clipboard's Unicode text as UTF-8 (at most 250000 UTF-16 units, never
// beyond the clipboard's memory block), or empty text. `owner` holds the
// clipboard open while it is read.
std::string clipboardText(HWND owner);

}  // namespace skarvell
