#pragma once
// The graphic rendition of a cell, as SGR sets it: two colours (the
// default, a palette index or RGB, turned into pixels only where the text is
// drawn) and a few flags. Reverse video and the screen-wide reverse mode stay
// flags here; whoever draws swaps the colours.
#include <cstdint>

namespace skarvell::term {

// A colour: 0 is the default, else its kind in the top byte and its value
// below (a palette index 0..255, or 0xRRGGBB).
struct CellColor {
  static constexpr std::uint32_t indexKind = 0x01000000u;
  static constexpr std::uint32_t rgbKind = 0x02000000u;
  static constexpr std::uint32_t kindMask = 0x03000000u;

  std::uint32_t value = 0;

  static constexpr CellColor index(int i) { return {indexKind | (static_cast<std::uint32_t>(i) & 0xFFu)}; }
  static constexpr CellColor rgb(int r, int g, int b) {
    return {rgbKind | ((static_cast<std::uint32_t>(r) & 0xFFu) << 16) | ((static_cast<std::uint32_t>(g) & 0xFFu) << 8) |
            (static_cast<std::uint32_t>(b) & 0xFFu)};
  }
  constexpr bool isDefault() const { return value == 0; }
  constexpr bool isIndex() const { return (value & kindMask) == indexKind; }
  constexpr bool isRgb() const { return (value & kindMask) == rgbKind; }
  constexpr int paletteIndex() const { return static_cast<int>(value & 0xFFu); }
  constexpr int red() const { return static_cast<int>((value >> 16) & 0xFFu); }
  constexpr int green() const { return static_cast<int>((value >> 8) & 0xFFu); }
  constexpr int blue() const { return static_cast<int>(value & 0xFFu); }
  friend constexpr bool operator==(CellColor a, CellColor b) { return a.value == b.value; }
};

// Flags of a rendition.
enum CellFlag : std::uint16_t {
  bold = 1u << 0,
  faint = 1u << 1,
  italic = 1u << 2,
  underline = 1u << 3,  // single or double
  blink = 1u << 4,
  reverse = 1u << 5,
  invisible = 1u << 6,
  strikethrough = 1u << 7,
  // Never stored in the screen: set on the cell under a visible cursor in
  // the text handed to a view.
  cursorCell = 1u << 8,
};
inline constexpr std::uint16_t cellFlagMask = 0x01FFu;

struct CellStyle {
  CellColor fg;
  CellColor bg;
  std::uint16_t flags = 0;

  constexpr bool isDefault() const { return fg.isDefault() && bg.isDefault() && flags == 0; }
  constexpr bool has(std::uint16_t f) const { return (flags & f) != 0; }
  friend constexpr bool operator==(const CellStyle& a, const CellStyle& b) {
    return a.fg == b.fg && a.bg == b.bg && a.flags == b.flags;
  }
};

}  // namespace skarvell::term
