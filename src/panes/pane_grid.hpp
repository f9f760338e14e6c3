#pragma once
// The grid that panes are tiled in, and the size of one pane in characters.
#include "common/cell_size.hpp"

namespace skarvell {

struct PaneGrid {
  int columns = 1;     // grid columns
  int rows = 1;        // grid rows
  int cellWidth = 0;   // pixels
  int cellHeight = 0;  // pixels
  int charColumns = 20;
  int charRows = 5;
};

struct PanePlacement {
  int x = 0;
  int headerY = 0;
  int width = 0;
  int headerHeight = 27;
  int viewY = 0;
  int viewHeight = 0;
};

inline constexpr int paneAreaLeft = 246;
inline constexpr int paneAreaTop = 190;
inline constexpr int paneGap = 7;
inline constexpr int smallestTiledWidth = 650;
inline constexpr int smallestTiledHeight = 380;

// The grid for `count` panes in a client area of the given size.
PaneGrid paneGridFor(int count, int clientWidth, int clientHeight);

// Where the pane at `index` goes in that grid (panes fill it row by row).
PanePlacement panePlacement(const PaneGrid& grid, int index);

// Size in character cells of one pane when `count` panes share the client area.
CellSize paneCharacters(int count, int clientWidth, int clientHeight);

}  // namespace skarvell
