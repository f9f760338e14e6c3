#include "panes/pane_grid.hpp"

#include <algorithm>

namespace skarvell {

PaneGrid paneGridFor(int count, int clientWidth, int clientHeight) {
  const int n = std::max(count, 1);
  PaneGrid g;
  g.columns = n == 1 ? 1 : n <= 4 ? 2 : 3;
  g.rows = (n + g.columns - 1) / g.columns;
  const int areaWidth = std::max(clientWidth - 261, 250);
  const int areaHeight = std::max(clientHeight - 243, 130);
  g.cellWidth = (areaWidth - paneGap * g.columns + paneGap) / g.columns;
  g.cellHeight = (areaHeight - paneGap * g.rows + paneGap) / g.rows;
  g.charColumns = std::max((g.cellWidth - 18) / 9, 20);
  g.charRows = std::max((g.cellHeight - 38) / 17, 5);
  return g;
}

PanePlacement panePlacement(const PaneGrid& grid, int index) {
  PanePlacement p;
  p.x = (index % grid.columns) * (grid.cellWidth + paneGap) + paneAreaLeft;
  const int y = (index / grid.columns) * (grid.cellHeight + paneGap);
  p.headerY = y + paneAreaTop;
  p.width = grid.cellWidth;
  p.viewY = y + paneAreaTop + 28;
  p.viewHeight = std::max(grid.cellHeight - 28, 45);
  return p;
}

CellSize paneCharacters(int count, int clientWidth, int clientHeight) {
  const PaneGrid g = paneGridFor(count, clientWidth, clientHeight);
  return {g.charColumns, g.charRows};
}

}  // namespace skarvell
