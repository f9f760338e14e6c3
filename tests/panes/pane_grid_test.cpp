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
                      GridCase{10, 650, 380, 125, 29, 1, 20, 5},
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

// On a display of another DPI every figure scales by DPI / 96, and characters
// are counted in the cell of the views' font as drawn there: the grid at 144
// and 192 DPI is the 96-DPI grid enlarged 1.5 and 2 times, and a pane is told
// the same size as at 96 DPI on a display of that fraction of the size.
TEST(PaneGrid, ScalesWithTheDisplay) {
  struct Scale {
    int dpi;
    GridMetrics metrics;
  };
  const GridMetrics at96{96, 9, 17};
  for (const Scale& s : {Scale{144, {144, 13, 25}}, Scale{192, {192, 18, 34}}}) {
    SCOPED_TRACE(s.dpi);
    for (int count : {1, 4, 10}) {
      SCOPED_TRACE(count);
      const PaneGrid base = paneGridFor(count, 1280, 800, at96);
      const PaneGrid big = paneGridFor(count, 1280 * s.dpi / 96, 800 * s.dpi / 96, s.metrics);
      EXPECT_NEAR(big.cellWidth, base.cellWidth * s.dpi / 96, 1);
      EXPECT_NEAR(big.cellHeight, base.cellHeight * s.dpi / 96, 1);
      for (int i = 0; i < count; ++i) {
        const PanePlacement p = panePlacement(base, i), q = panePlacement(big, i);
        EXPECT_NEAR(q.x, p.x * s.dpi / 96, 2) << i;
        EXPECT_NEAR(q.headerY, p.headerY * s.dpi / 96, 2) << i;
        EXPECT_NEAR(q.viewY, p.viewY * s.dpi / 96, 2) << i;
        EXPECT_NEAR(q.viewHeight, p.viewHeight * s.dpi / 96, 2) << i;
        EXPECT_EQ(q.headerHeight, scaledFigure(p.headerHeight, s.dpi)) << i;
      }
    }
  }
  // 2x exactly: the same characters as at 96 DPI on a display of half the size.
  const CellSize half = paneCharacters(1, 1280, 800, at96);
  const CellSize full = paneCharacters(1, 2560, 1600, {192, 18, 34});
  EXPECT_EQ(full.cols, half.cols);
  EXPECT_EQ(full.rows, half.rows);
  // Ten panes in 1300 x 760 at 192 DPI are those of 650 x 380 at 96 doubled:
  // cells 250 wide, views what the cells leave below their headers.
  const PaneGrid small = paneGridFor(10, 1300, 760, {192, 18, 34});
  EXPECT_EQ(small.cellWidth, 250);
  EXPECT_EQ(panePlacement(small, 0).viewHeight, 2);
}

// From a pane area smaller than the smallest window leaves (about 380 x 180
// in 96-DPI pixels) up, however many panes, every pane's header and view lie
// inside the area and over no other pane's.
TEST(PaneGrid, PanesStayInTheirAreaAndApart) {
  struct Box {
    int x, y, w, h;
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  };
  for (const int dpi : {96, 192}) {
    for (int width = 300 * dpi / 96; width <= 1900 * dpi / 96; width += 89) {
      for (int height = 150 * dpi / 96; height <= 1200 * dpi / 96; height += 37) {
        const PaneArea area{10, 20, width, height};
        for (int count = 1; count <= 10; ++count) {
          const PaneGrid grid = paneGridIn(count, area, {dpi, 9.0 * dpi / 96, 17.0 * dpi / 96});
          std::vector<Box> boxes;
          for (int i = 0; i < count; ++i) {
            const PanePlacement p = panePlacement(grid, i);
            for (const Box b : {Box{p.x, p.headerY, p.width, p.headerHeight}, Box{p.x, p.viewY, p.width, p.viewHeight}}) {
              ASSERT_TRUE(b.x >= area.x && b.y >= area.y && b.x + b.w <= area.x + area.width &&
                          b.y + b.h <= area.y + area.height)
                  << count << " panes in " << width << " x " << height << " at " << dpi << ": pane " << i;
              for (const Box& o : boxes)
                ASSERT_FALSE(b.overlaps(o)) << count << " panes in " << width << " x " << height << " at " << dpi
                                            << ": pane " << i;
              boxes.push_back(b);
            }
          }
        }
      }
    }
  }
}

// Characters are counted in the cell the caller measured, not in 9 x 17.
TEST(PaneGrid, CharactersFollowTheMeasuredCell) {
  // A view of 1,001 pixels beside its borders and scroll bar keeps pixels
  // beside its text: 125 cells of 8 would wrap there.
  const CellSize narrow = paneCharacters(1, 1280, 800, {96, 8, 16});
  EXPECT_EQ(narrow.cols, 124);
  EXPECT_EQ(narrow.rows, (557 - 38) / 16);
  const CellSize wide = paneCharacters(4, 1280, 800, {96, 12, 20});
  EXPECT_EQ(wide.cols, (506 - 20) / 12);
  EXPECT_EQ(wide.rows, (275 - 38) / 20);
  // A font may advance by a fraction of a pixel: only whole characters count.
  const CellSize fraction = paneCharacters(1, 1280, 800, {96, 8.4, 16});
  EXPECT_EQ(fraction.cols, 118);  // 999 / 8.4 = 118.9
  // The floors of 20 columns and 5 rows still hold for a large cell.
  const CellSize floors = paneCharacters(10, 1280, 800, {96, 40, 60});
  EXPECT_EQ(floors.cols, 20);
  EXPECT_EQ(floors.rows, 5);
}

TEST(PaneGrid, ScaledFigureRoundsAsMulDiv) {
  EXPECT_EQ(scaledFigure(7, 96), 7);
  EXPECT_EQ(scaledFigure(7, 144), 11);   // 10.5 up
  EXPECT_EQ(scaledFigure(27, 120), 34);  // 33.75
  EXPECT_EQ(scaledFigure(-7, 144), -11);
  EXPECT_EQ(scaledFigure(1041, 192), 2082);
}

}  // namespace
}  // namespace skarvell
