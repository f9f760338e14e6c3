#include "panes/pane_grid.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace skarvell {
namespace {

struct GridCase {
  int count, width, height;
  int cellWidth, cellHeight, viewHeight, columns, rows;
};

class GridTable : public ::testing::TestWithParam<GridCase> {};
// Test names and failure reports show the case by its figures, not its bytes.
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.count << " panes in " << c.width << " x " << c.height;
}

TEST_P(GridTable, CellsViewsAndCharacters) {
  const GridCase& c = GetParam();
  const PaneGrid g = paneGridFor(c.count, c.width, c.height);
  EXPECT_EQ(g.cellWidth, c.cellWidth);
  EXPECT_EQ(g.cellHeight, c.cellHeight);
  EXPECT_EQ(panePlacement(g, 0).viewHeight, c.viewHeight);
  const CellSize s = paneCharacters(c.count, c.width, c.height);
  EXPECT_EQ(s.cols, c.columns);
  EXPECT_EQ(s.rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    ClientSizes, GridTable,
    ::testing::Values(GridCase{1, 1280, 800, 1019, 557, 529, 111, 30},
                      GridCase{4, 1280, 800, 506, 275, 247, 54, 13},
                      GridCase{10, 1280, 800, 335, 134, 106, 35, 5},
                      GridCase{10, 650, 380, 125, 29, 45, 20, 5},
                      // Below the tiling floor the area floors of 250 x 130 still apply.
                      GridCase{1, 300, 200, 250, 130, 102, 25, 5}));

TEST(PaneGrid, ColumnsAndRowsByCount) {
  const int expectedColumns[] = {1, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  const int expectedRows[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 4};
  for (int n = 1; n <= 10; ++n) {
    const PaneGrid g = paneGridFor(n, 1280, 800);
    EXPECT_EQ(g.columns, expectedColumns[n - 1]) << n;
    EXPECT_EQ(g.rows, expectedRows[n - 1]) << n;
  }
}

TEST(PaneGrid, PlacementFillsRowByRow) {
  const PaneGrid g = paneGridFor(4, 1280, 800);
  const int xs[] = {246, 759, 246, 759};
  const int headerYs[] = {190, 190, 472, 472};
  for (int i = 0; i < 4; ++i) {
    const PanePlacement p = panePlacement(g, i);
    EXPECT_EQ(p.x, xs[i]);
    EXPECT_EQ(p.headerY, headerYs[i]);
    EXPECT_EQ(p.viewY, headerYs[i] + 28);
    EXPECT_EQ(p.width, 506);
  }
  const PanePlacement one = panePlacement(paneGridFor(1, 1280, 800), 0);
  EXPECT_EQ(one.x, 246);
  EXPECT_EQ(one.headerY, 190);
  EXPECT_EQ(one.viewY, 218);
  EXPECT_EQ(one.width, 1019);
}

}  // namespace
}  // namespace skarvell
