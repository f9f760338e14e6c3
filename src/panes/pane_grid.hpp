#pragma once
// The grid that panes are tiled in, and the size of one pane in characters.
#include "common/cell_size.hpp"

namespace skarvell {

// Every pixel figure of the grid is that of a 96-DPI display; on another
// display each is scaled by dpi / 96, rounded as the window system's MulDiv
// rounds. Characters are counted in cells of the pane views' font as it is
// drawn on that display, which the caller measures (a font may advance by a
// fraction of a pixel per character); 9 x 17 is the cell at 96 DPI that the
// figures were laid out for.
struct GridMetrics {
  int dpi = 96;
  double charWidth = 9;    // pixels
  double charHeight = 17;  // pixels
};

// A figure of 96-DPI pixels at `dpi`.
int scaledFigure(int figure, int dpi);

struct PaneGrid {
  int columns = 1;     // grid columns
  int rows = 1;        // grid rows
  int cellWidth = 0;   // pixels
  int cellHeight = 0;  // pixels
  int charColumns = 20;
  int charRows = 5;
  int dpi = 96;        // of the metrics the grid was made with
  int left = 0, top = 0;  // of the area the grid fills (pixels)
};

// The area panes are tiled in (pixels).
struct PaneArea {
  int x = 0, y = 0, width = 0, height = 0;
};

struct PanePlacement {
  int x = 0;
  int headerY = 0;
  int width = 0;
  int headerHeight = 27;
  int viewY = 0;
  int viewHeight = 0;
};

// At 96 DPI.
inline constexpr int paneAreaLeft = 246;
inline constexpr int paneAreaTop = 190;
inline constexpr int paneGap = 7;
// Of a pane's width, what holds no text: the view's borders and vertical
// scroll bar (18), and the pixels a rich edit keeps between its border and
// its text (under Wine one before the first character, and one more the
// last must leave): a line as long as the pane was told must stay one line
// of the view even where the cell is a whole number of pixels, as a
// fixed-pitch face's often is.
inline constexpr int paneTextlessWidth = 18 + 2;
inline constexpr int smallestTiledWidth = 650;
inline constexpr int smallestTiledHeight = 380;

// The grid for `count` panes in a client area of the given size (pixels).
PaneGrid paneGridFor(int count, int clientWidth, int clientHeight, const GridMetrics& metrics = {});

// The grid for `count` panes filling `area`, as the window lays it out.
PaneGrid paneGridIn(int count, const PaneArea& area, const GridMetrics& metrics = {});

// Where the pane at `index` goes in that grid (panes fill it row by row).
PanePlacement panePlacement(const PaneGrid& grid, int index);

// Size in character cells of one pane when `count` panes share the client area.
CellSize paneCharacters(int count, int clientWidth, int clientHeight, const GridMetrics& metrics = {});
CellSize paneCharacters(int count, const PaneArea& area, const GridMetrics& metrics = {});

}  // namespace skarvell
