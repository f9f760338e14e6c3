#pragma once
// The colours a pane view draws in: its default text and background, the 256
// colours a peer names by index, and the WCAG 2 contrast by which the first
// sixteen were chosen for that background. Portable.
#include <cstdint>

namespace skarvell {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb x, Rgb y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
};

// The default text and background of every pane view.
inline constexpr Rgb viewTextRgb{205, 224, 238};
inline constexpr Rgb viewBackgroundRgb{13, 20, 30};

// Palette colour 0..255 (other values are taken modulo 256): the sixteen
// chosen for the view's dark background, then the 6x6x6 cube and the grey
// ramp with the levels xterm gives them.
Rgb paletteColor(int index);

// WCAG 2 relative luminance (0 black .. 1 white) and the contrast ratio of
// two colours (1 .. 21), whichever is lighter.
double relativeLuminance(Rgb c);
double contrastRatio(Rgb a, Rgb b);

// `from` moved `percent` (0..100) of the way toward `to`.
Rgb blend(Rgb from, Rgb to, int percent);

}  // namespace skarvell
