#include "desktop/pane_palette.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace skarvell {
namespace {

// Chosen for text on RGB(13,20,30): every colour but 0 and 8 reads at a
// contrast of at least 4.5:1 there, 8 (the grey that programs use for
// what matters less) at least 3:1; 0 is a slate a step above the view's
// background, so that text set on it stands out as a band and the default
// text stays readable on it. The hues keep their usual names (1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white); the bright ones (8..15, also
// what bold makes of 0..7) are lighter and a little less saturated.
constexpr std::array<Rgb, 16> base = {{
    {44, 54, 70},     // 0 black
    {240, 96, 96},    // 1 red
    {94, 200, 112},   // 2 green
    {222, 186, 82},   // 3 yellow
    {96, 152, 246},   // 4 blue
    {206, 126, 226},  // 5 magenta
    {72, 192, 204},   // 6 cyan
    {196, 204, 214},  // 7 white
    {112, 124, 140},  // 8 bright black
    {255, 134, 128},  // 9 bright red
    {134, 232, 150},  // 10 bright green
    {250, 224, 128},  // 11 bright yellow
    {140, 186, 255},  // 12 bright blue
    {236, 160, 246},  // 13 bright magenta
    {130, 228, 238},  // 14 bright cyan
    {240, 244, 248},  // 15 bright white
}};

constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

Rgb paletteColor(int index) {
  const int i = index & 0xFF;
  if (i < 16) return base[static_cast<std::size_t>(i)];
  if (i < 232) {
    const int n = i - 16;
    return {static_cast<std::uint8_t>(cubeLevels[static_cast<std::size_t>(n / 36)]),
            static_cast<std::uint8_t>(cubeLevels[static_cast<std::size_t>(n / 6 % 6)]),
            static_cast<std::uint8_t>(cubeLevels[static_cast<std::size_t>(n % 6)])};
  }
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (i - 232));
  return {grey, grey, grey};
}

double relativeLuminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrastRatio(Rgb a, Rgb b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb blend(Rgb from, Rgb to, int percent) {
  const int p = std::clamp(percent, 0, 100);
  const auto mix = [p](int x, int y) { return static_cast<std::uint8_t>((x * (100 - p) + y * p + 50) / 100); };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

}  // namespace skarvell
