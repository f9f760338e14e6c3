/*
 * Checks the geometry that formLayout computes from a client width, a client height and a DPI,
 * without opening a window. The wide arrangement is pinned figure by figure, a sweep over many
 * sizes checks that the parts stay inside the client area and apart, and chosen sizes fix where
 * one row of fields becomes two. Expected figures are written for 96 DPI and go through
 * scaledFigure, so a figure changed in the layout has to change here too.
 */
#include "desktop/form_layout.hpp"

#include <gtest/gtest.h>

#include <string>

#include "panes/pane_grid.hpp"

namespace skarvell {
namespace {

std::string show(const LayoutRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
         std::to_string(r.height);
}

// Windows display scaling of 100, 125, 150 and 200 percent; at 125 and 150 percent a figure may
// not scale to a whole pixel.
constexpr int dpis[] = {96, 120, 144, 192};

TEST(FormLayout, WideAreasKeepTheLongStandingPlacesScaled) {
  for (const int dpi : dpis) {
    const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
    for (const int w96 : {1165, 1166, 1290, 1920}) {
      for (const int h96 : {480, 815, 1080}) {
        // A scaled width may fall short of where the wide layout starts, so it is raised to that
        // limit; the places in the table hold only from there on.
        const int w = std::max(px(w96), wideLayoutWidth(dpi)), h = px(h96);
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(dpi));
        const FormLayout l = formLayout(w, h, dpi);
        EXPECT_FALSE(l.twoRows);
        // The fields right of the host are measured from the right edge. For w = 1165 at 96 DPI
        // the host would get 1165 - 1041 = 124, so its floor of 125 applies and it ends at 375 +
        // 125 = 500, exactly where the port starts (1165 - 665).
        const struct {
          FormControl control;
          LayoutRect want;
        } table[] = {
            {FormControl::protocol, {px(252), px(94), px(112), px(29)}},
            {FormControl::host, {px(375), px(94), std::max(w - px(1041), px(125)), px(29)}},
            {FormControl::port, {w - px(665), px(94), px(70), px(29)}},
            {FormControl::user, {w - px(584), px(94), px(157), px(29)}},
            {FormControl::password, {w - px(418), px(94), px(148), px(29)}},
            {FormControl::connect, {w - px(262), px(91), px(108), px(34)}},
            {FormControl::save, {w - px(148), px(91), px(133), px(34)}},
            {FormControl::tabStrip, {px(246), px(148), std::max(w - px(538), px(150)), px(31)}},
            {FormControl::disconnect, {w - px(278), px(145), px(112), px(32)}},
            {FormControl::closeTab, {w - px(160), px(145), px(145), px(32)}},
            {FormControl::alias, {px(17), px(91), px(213), px(28)}},
            {FormControl::search, {px(17), px(142), px(213), px(28)}},
            // The list ends above the saved-host count (at H - 126).
            {FormControl::savedHosts, {px(17), px(178), px(213), h - px(308)}},
            {FormControl::deleteHost, {px(17), h - px(101), px(213), px(33)}},
        };
        for (const auto& row : table)
          EXPECT_EQ(l.at(row.control), row.want) << "control " << static_cast<int>(row.control) << " at "
                                                 << show(l.at(row.control));
        // The first two captions sit one figure off their fields, 251 against 252 and 376 against
        // 375; the next three share their field's left edge.
        EXPECT_EQ(l.at(FormCaption::protocol).x, px(251));
        EXPECT_EQ(l.at(FormCaption::host).x, px(376));
        EXPECT_EQ(l.at(FormCaption::port).x, w - px(665));
        EXPECT_EQ(l.at(FormCaption::user).x, w - px(584));
        EXPECT_EQ(l.at(FormCaption::password).x, w - px(418));
        EXPECT_EQ(l.at(FormCaption::savedHostCount).y, h - px(126));
        // The panes' grid keeps its area.
        EXPECT_EQ(l.paneArea, (LayoutRect{px(246), px(190), w - px(261), h - px(243)})) << show(l.paneArea);
        // The first welcome line keeps its place whatever the client size, 39 right of and 77
        // below the pane area's corner at 96 DPI.
        EXPECT_EQ(l.welcome[0].x, px(285));
        EXPECT_EQ(l.welcome[0].y, px(267));
      }
    }
  }
}

// Over every client size from the smallest up at every DPI: all controls,
// captions and the pane area inside the client area, none overlapping another.
TEST(FormLayout, NothingOverlapsOrLeavesTheClientArea) {
  // Counts the sizes that got through all the checks, so that the test cannot pass on loops that
  // hardly ran.
  int laidOut = 0;
  for (const int dpi : dpis) {
    const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
    const ClientSize least = smallestClient(dpi);
    EXPECT_EQ(least.width, px(640));
    EXPECT_EQ(least.height, px(480));
    // Runs from the smallest width past the start of the wide layout, so the rearranged, the
    // shrunk and the full-width forms are all swept.
    for (int w = least.width; w <= wideLayoutWidth(dpi) + px(300); w += 3) {
      for (const int h : {least.height, least.height + 1, px(600), px(815), px(1080)}) {
        const FormLayout l = formLayout(w, h, dpi);
        const LayoutRect client{0, 0, w, h};
        const auto where = [&] { return std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(dpi); };
        std::vector<std::pair<std::string, LayoutRect>> parts;
        for (std::size_t i = 0; i < formControlCount; ++i)
          parts.push_back({"control " + std::to_string(i), l.controls[i]});
        for (std::size_t i = 0; i < formCaptionCount; ++i)
          parts.push_back({"caption " + std::to_string(i), l.captions[i]});
        parts.push_back({"pane area", l.paneArea});
        for (std::size_t i = 0; i < parts.size(); ++i) {
          const auto& [name, r] = parts[i];
          ASSERT_TRUE(r.width > 0 && r.height > 0 && r.within(client)) << name << " " << show(r) << " in " << where();
          // Starting at i + 1 compares each pair once and no part with itself.
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            ASSERT_FALSE(r.overlaps(parts[j].second))
                << name << " " << show(r) << " over " << parts[j].first << " " << show(parts[j].second) << " in "
                << where();
        }
        // Fields never narrower than their floors; the bands and the welcome
        // lines stay in their places.
        ASSERT_GE(l.at(FormControl::host).width, px(125)) << where();
        ASSERT_GE(l.at(FormControl::user).width, px(100)) << where();
        ASSERT_GE(l.at(FormControl::savedHosts).width, px(160)) << where();
        ASSERT_FALSE(l.paneArea.overlaps(l.footerBand)) << where();
        ASSERT_FALSE(l.paneArea.overlaps(l.headerBand)) << where();
        // The welcome lines are not among the parts above, because they lie inside the pane area
        // and would count as overlapping it.
        for (const LayoutRect& line : l.welcome) ASSERT_TRUE(line.within(l.paneArea)) << show(line) << where();
        ++laidOut;
      }
    }
  }
  EXPECT_GT(laidOut, 4000);
}

TEST(FormLayout, NarrowAreasRearrangeTheForm) {
  // 1083 and 1082 are the two sides of the switch to two rows. The 192 DPI cases are doubled 96
  // DPI ones: 1280 x 960 matches 640 x 480, so its column is 2 x 178 = 356.
  const struct {
    int width, height, dpi;
    bool twoRows;
    int column;  // the saved-host column's width
  } cases[] = {
      {1164, 815, 96, false, 213},  // one row, fields shrunk
      {1083, 815, 96, false, 213},  // the one row at its floors
      {1082, 815, 96, true, 213},
      {960, 800, 96, true, 213},  // half of a 1920-pixel display
      {640, 480, 96, true, 178},  // the smallest: the column gives way
      {1920, 1080, 192, true, 426},  // 200 % on a 1920 x 1080 display
      {1280, 960, 192, true, 356},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.dpi));
    const FormLayout l = formLayout(c.width, c.height, c.dpi);
    EXPECT_EQ(l.twoRows, c.twoRows);
    // The alias field stands for the whole column.
    EXPECT_EQ(l.at(FormControl::alias).width, c.column);
    const LayoutRect& host = l.at(FormControl::host);
    const LayoutRect& port = l.at(FormControl::port);
    // The host field is the one that takes the room a row has to spare.
    if (c.twoRows) {
      // The 50 is in plain pixels, not scaled: the host must be wider than 175 at 96 DPI.
      EXPECT_GT(host.width, scaledFigure(125, c.dpi) + 50) << show(host);
      // With two rows the port closes the first row at the right margin, and the user field moves
      // below it.
      EXPECT_EQ(port.right(), c.width - scaledFigure(15, c.dpi)) << show(port);
      EXPECT_GT(l.at(FormControl::user).y, port.bottom());
      EXPECT_GT(l.paneArea.y, scaledFigure(190, c.dpi));
    }
    // These edges are the same as in the wide layout, where save ends at w - 148 + 133 = w - 15
    // and the pane area at 190 + h - 243 = h - 53.
    EXPECT_EQ(l.at(FormControl::save).right(), c.width - scaledFigure(15, c.dpi)) << show(l.at(FormControl::save));
    EXPECT_EQ(l.paneArea.right(), c.width - scaledFigure(15, c.dpi));
    EXPECT_EQ(l.paneArea.bottom(), c.height - scaledFigure(53, c.dpi));
  }
}

TEST(FormLayout, AreasBelowTheSmallestAreLaidOutAsIt) {
  for (const int dpi : dpis) {
    const ClientSize least = smallestClient(dpi);
    const FormLayout smallest = formLayout(least.width, least.height, dpi);
    // One side a pixel short, then both far too small, down to the empty client area that a
    // minimized window has. No case pairs a short side with one above the smallest.
    for (const auto& [w, h] : {std::pair{least.width - 1, least.height}, std::pair{least.width, least.height - 1},
                              std::pair{0, 0}, std::pair{200, 100}}) {
      const FormLayout l = formLayout(w, h, dpi);
      EXPECT_EQ(l.controls, smallest.controls) << w << " x " << h << " at " << dpi;
      EXPECT_EQ(l.paneArea, smallest.paneArea);
    }
  }
}

}  // namespace
}  // namespace skarvell
