// The pane views' colours: the sixteen chosen for the view's background read
// at the contrasts promised, the rest of the 256 are xterm's, and a cell
// style comes to the look the views draw.
#include "desktop/pane_palette.hpp"
#include "desktop/pane_run_look.hpp"

#include <gtest/gtest.h>

namespace skarvell {
namespace {

TEST(PanePalette, ContrastIsWcagTwos) {
  // The formula's fixed points: black on white is 21:1, a colour on itself 1:1.
  EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio({90, 90, 90}, {90, 90, 90}), 1.0, 1e-9);
  // Values from the formula worked by hand: #777777 on white is 4.48:1,
  // pure red on black 5.25:1 (luminance 0.2126), the sRGB knee below 0.04045.
  EXPECT_NEAR(contrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.478, 0.001);
  EXPECT_NEAR(relativeLuminance({255, 0, 0}), 0.2126, 1e-9);
  EXPECT_NEAR(relativeLuminance({10, 10, 10}), 10 / 255.0 / 12.92, 1e-12);
}

TEST(PanePalette, TheSixteenReadOnTheViewsBackground) {
  for (int i = 0; i < 16; ++i) {
    const double contrast = contrastRatio(paletteColor(i), viewBackgroundRgb);
    if (i == 0) {
      // A band of it stands apart from the background, and the default text reads on it.
      EXPECT_GE(contrast, 1.25);
      EXPECT_GE(contrastRatio(viewTextRgb, paletteColor(0)), 4.5);
    } else if (i == 8) {
      EXPECT_GE(contrast, 3.0) << i;
    } else {
      EXPECT_GE(contrast, 4.5) << i;
    }
    // A bright variant (what bold draws) is no darker than its base colour.
    if (i >= 1 && i < 8) {
      EXPECT_GE(relativeLuminance(paletteColor(i + 8)), relativeLuminance(paletteColor(i))) << i;
    }
  }
  EXPECT_GE(contrastRatio(viewTextRgb, viewBackgroundRgb), 4.5);
}

TEST(PanePalette, CubeAndGreysAreXterms) {
  const struct {
    int index;
    Rgb rgb;
  } cases[] = {{16, {0, 0, 0}},     {17, {0, 0, 95}},       {21, {0, 0, 255}},     {22, {0, 95, 0}},
               {52, {95, 0, 0}},    {196, {255, 0, 0}},     {110, {135, 175, 215}}, {231, {255, 255, 255}},
               {232, {8, 8, 8}},    {244, {128, 128, 128}}, {255, {238, 238, 238}}, {256 + 196, {255, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(paletteColor(c.index), c.rgb) << c.index;
}

TEST(PaneRunLook, StylesComeToTheirColours) {
  using term::CellColor;
  using term::CellStyle;
  const Rgb red = paletteColor(1), brightRed = paletteColor(9), blue = paletteColor(4);
  const struct {
    const char* what;
    CellStyle style;
    bool selected;
    Rgb text, back;
  } cases[] = {
      {"default", {}, true, viewTextRgb, viewBackgroundRgb},
      {"index", {CellColor::index(1), CellColor::index(4), 0}, true, red, blue},
      {"bold brightens 0..7", {CellColor::index(1), {}, term::bold}, true, brightRed, viewBackgroundRgb},
      {"bold leaves 8..255", {CellColor::index(196), {}, term::bold}, true, {255, 0, 0}, viewBackgroundRgb},
      {"rgb", {CellColor::rgb(1, 2, 3), CellColor::rgb(250, 251, 252), 0}, true, {1, 2, 3}, {250, 251, 252}},
      {"reverse swaps defaults", {{}, {}, term::reverse}, true, viewBackgroundRgb, viewTextRgb},
      {"reverse swaps resolved", {CellColor::index(1), {}, term::reverse}, true, viewBackgroundRgb, red},
      {"invisible", {CellColor::index(1), CellColor::index(4), term::invisible}, true, blue, blue},
      {"faint", {{}, {}, term::faint}, true, blend(viewTextRgb, viewBackgroundRgb, faintPercent),
       viewBackgroundRgb},
      {"cursor, selected", {CellColor::index(1), {}, term::cursorCell}, true, viewBackgroundRgb, red},
      {"cursor, reversed", {{}, {}, term::cursorCell | term::reverse}, true, viewTextRgb, viewBackgroundRgb},
      {"cursor, other pane", {CellColor::index(1), {}, term::cursorCell}, false, red,
       blend(viewBackgroundRgb, red, idleCursorPercent)},
      {"cursor on invisible", {{}, {}, term::cursorCell | term::invisible}, true, viewBackgroundRgb, viewTextRgb},
  };
  for (const auto& c : cases) {
    const RunLook look = runLookOf(c.style, c.selected);
    EXPECT_EQ(look.text, c.text) << c.what;
    EXPECT_EQ(look.back, c.back) << c.what;
  }
  const RunLook faces = runLookOf({{}, {}, term::bold | term::italic | term::underline | term::strikethrough | term::blink}, true);
  EXPECT_TRUE(faces.bold && faces.italic && faces.underline && faces.strike);
  // A cursor in another pane is seen but is no block: its background is neither.
  const RunLook idle = runLookOf({{}, {}, term::cursorCell}, false);
  EXPECT_GE(contrastRatio(idle.back, viewBackgroundRgb), 1.5);
  EXPECT_GE(contrastRatio(idle.text, idle.back), 2.0);
}

}  // namespace
}  // namespace skarvell
