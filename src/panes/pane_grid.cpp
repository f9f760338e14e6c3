#include "panes/pane_grid.hpp"

#include <algorithm>
#include <cmath>

namespace skarvell {

int scaledFigure(int figure, int dpi) {
  // Half away from zero, as MulDiv(figure, dpi, 96).
  const long long product = static_cast<long long>(figure) * dpi;
  // Integer division truncates, so half the divisor is first added away from zero: 7 at 144 DPI is
  // 1008, and 1056 / 96 gives 11.
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

PaneGrid paneGridFor(int count, int clientWidth, int clientHeight, const GridMetrics& metrics) {
  const auto px = [&metrics](int figure) { return scaledFigure(figure, metrics.dpi); };
  return paneGridIn(count,
                    {px(paneAreaLeft), px(paneAreaTop), std::max(clientWidth - px(261), px(250)),
                     std::max(clientHeight - px(243), px(130))},
                    metrics);
}

PaneGrid paneGridIn(int count, const PaneArea& area, const GridMetrics& metrics) {
  const auto px = [&metrics](int figure) { return scaledFigure(figure, metrics.dpi); };
  const int n = std::max(count, 1);
  PaneGrid g;
  g.dpi = metrics.dpi;
  g.left = area.x;
  g.top = area.y;
  g.columns = n == 1 ? 1 : n <= 4 ? 2 : 3;
  g.rows = (n + g.columns - 1) / g.columns;
  const int gap = px(paneGap);
  g.cellWidth = (area.width - gap * g.columns + gap) / g.columns;
  g.cellHeight = (area.height - gap * g.rows + gap) / g.rows;
  // Only whole characters count: what is left over stays blank.
  const auto fit = [](int pixels, double cell) {
    return cell >= 1 ? static_cast<int>(std::floor(pixels / cell)) : pixels;
  };
  g.charColumns = std::max(fit(g.cellWidth - px(paneTextlessWidth), metrics.charWidth), 20);
  g.charRows = std::max(fit(g.cellHeight - px(38), metrics.charHeight), 5);
  return g;
}

PanePlacement panePlacement(const PaneGrid& grid, int index) {
  const auto px = [&grid](int figure) { return scaledFigure(figure, grid.dpi); };
  const int gap = px(paneGap);
  PanePlacement p;
  p.x = (index % grid.columns) * (grid.cellWidth + gap) + grid.left;
  const int y = (index / grid.columns) * (grid.cellHeight + gap);
  p.headerY = y + grid.top;
  p.width = grid.cellWidth;
  p.headerHeight = px(27);
  p.viewY = y + grid.top + px(28);
  // The view takes what its cell leaves below the header, however little:
  // a view taller than its cell would lie over the pane below it.
  p.viewHeight = std::max(grid.cellHeight - px(28), 1);
  return p;
}

CellSize paneCharacters(int count, int clientWidth, int clientHeight, const GridMetrics& metrics) {
  const PaneGrid g = paneGridFor(count, clientWidth, clientHeight, metrics);
  return {g.charColumns, g.charRows};
}

}  // namespace skarvell

namespace skarvell {

CellSize paneCharacters(int count, const PaneArea& area, const GridMetrics& metrics) {
  const PaneGrid g = paneGridIn(count, area, metrics);
  return {g.charColumns, g.charRows};
}

}  // namespace skarvell
