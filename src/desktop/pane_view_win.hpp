#pragma once
// How a pane view (a rich edit control) is set up when it is made: font,
// colours and its text limit. Whatever makes a pane view calls this.
#include <windows.h>

namespace skarvell {

// The view's text limit in characters. A rich edit control starts at 32,767
// and on Windows silently cuts EM_REPLACESEL there, so a pane would show
// nothing new after about 32 K characters until the next trim; the limit is
// set far above the most a view ever holds (the pipeline trims a pane's text
// past 160,000 bytes, and a view catching up holds little more than that).
inline constexpr LPARAM paneViewTextLimit = 16 * 1024 * 1024;

// Sets the view's text limit, no undo, its font (`font`, a monospaced one),
// its background and its character format (under Wine in a copy of its font
// made for the program: desktop/pane_view_face_win.hpp).
void setUpPaneView(HWND view, HFONT font);

}  // namespace skarvell
