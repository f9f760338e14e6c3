#pragma once
// How a pane view (a rich edit control) is set up when it is made (font,
// colours and its text limit; whatever makes a pane view calls this), and
// how it is placed in its cell of the pane grid.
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

// A view's cell in its parent's client area.
struct ViewPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

// The view fills its cell exactly, uncut. A new size makes a rich edit lay
// out all its text again (under Wine about 30 ms for a full view, whether
// the width or only the height changed).
void placeViewExactly(HWND view, const ViewPlace& cell);
// While the window's size keeps changing: the view keeps its size (no new
// layout of its text) and goes into its cell at the top when it fits, else
// with its bottom at the cell's bottom so that the newest line shows, cut
// to the cell by a window region. A fraction of a millisecond to a few.
void placeViewKeepingSize(HWND view, const ViewPlace& cell);
// Whether a new size costs the view little: it holds at most
// `cheapToSizeChars` characters (under Wine 16,000 take about 10 ms to lay
// out again, a full view 30-70 ms).
inline constexpr LRESULT cheapToSizeChars = 16000;
bool viewCheapToSize(HWND view);
// Whether the view fills its cell exactly, uncut.
bool viewFillsCell(HWND view, const ViewPlace& cell);

}  // namespace skarvell
