#pragma once
// How a pane view (a rich edit control) is set up when it is made (font,
// colours and its text limit; whatever makes a pane view calls this), and
// how it is placed in its cell of the pane grid.
#include <windows.h>
#include <richedit.h>

#include <string>

#include "desktop/pane_run_look.hpp"

namespace skarvell {

// The views draw in Consolas at 10.5 points, fixed pitch of the modern
// family, so that where Consolas is missing the system gives a fixed-pitch
// face in its place and the cells line up.
inline constexpr int paneViewTwips = 210;

// The font the views ask for (`height` as LOGFONT's lfHeight; 0 for the
// character format's own size).
LOGFONTW paneViewFontAsked(LONG height = 0);
// The face the views draw in: the one asked for, or under Wine the copy of
// the font it resolves to (desktop/pane_view_face_win.hpp). User-interface
// thread only.
const std::wstring& paneViewFaceName();
// The views' default character format: the face, its size, the default text
// and background colours, no effects (every mask bit of these set, so that
// it also resets whatever a styled run left at an insertion point).
CHARFORMAT2W paneViewDefaultFormat();
// The colours and effects of a run's look (the mask holds those alone).
CHARFORMAT2W paneViewFormatOf(const RunLook& look);

// The view's text limit in characters. A rich edit control starts at 32,767
// and on Windows silently cuts EM_REPLACESEL there, so a pane would show
// nothing new after about 32 K characters until the next trim; the limit is
// set far above the most a view ever holds (the pipeline trims a pane's text
// past 160,000 bytes, and a view catching up holds little more than that).
inline constexpr LPARAM paneViewTextLimit = 16 * 1024 * 1024;

// Sets the view's text limit, no undo, its font (`font`, a monospaced one),
// its background and its default character format.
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

// The view's frame (its border and its scroll bar's place) drawn plainly:
// a line for the border and the scroll bar's trough as one fill, no arrows
// and no thumb. Under Wine every size of the main window repaints every
// child's frame, and a rich edit's scroll bar costs about 4 ms to draw
// there, while sizes come fifty times a second; this costs a fraction of a
// millisecond. For WM_NCPAINT while sizes keep coming.
void paintViewFramePlainly(HWND view);
// Marks the view's whole frame for painting again (once the sizes are
// quiet, its scroll bar in full).
void redrawViewFrame(HWND view);

// The view's characters [from, to) (paragraphs end with CR alone), as
// EM_GETTEXTRANGE gives them; fewer where the view ends first.
std::wstring viewTextRange(HWND view, std::size_t from, std::size_t to);

}  // namespace skarvell
