#pragma once
// The DEC special graphics character set (designated with ESC ( 0 or
// ESC ) 0): the line-drawing set of the VT100, which puts box pieces and a
// few symbols in place of the bytes 0x5F..0x7E. Cells keep the Unicode
// character, so text read off the screen shows the lines.
#include <cstdint>

namespace skarvell::term {

// The character a byte of the set stands for; bytes outside 0x5F..0x7E are
// themselves.
inline char32_t decGraphic(std::uint8_t b) {
  static constexpr char32_t kSet[] = {
      U' ',       // 0x5F blank
      U'\u25C6',  // ` diamond
      U'\u2592',  // a checkerboard
      U'\u2409',  // b HT
      U'\u240C',  // c FF
      U'\u240D',  // d CR
      U'\u240A',  // e LF
      U'\u00B0',  // f degree
      U'\u00B1',  // g plus or minus
      U'\u2424',  // h NL
      U'\u240B',  // i VT
      U'\u2518',  // j lower right corner
      U'\u2510',  // k upper right corner
      U'\u250C',  // l upper left corner
      U'\u2514',  // m lower left corner
      U'\u253C',  // n crossing lines
      U'\u23BA',  // o scan line 1
      U'\u23BB',  // p scan line 3
      U'\u2500',  // q horizontal line (scan line 5)
      U'\u23BC',  // r scan line 7
      U'\u23BD',  // s scan line 9
      U'\u251C',  // t left tee
      U'\u2524',  // u right tee
      U'\u2534',  // v bottom tee
      U'\u252C',  // w top tee
      U'\u2502',  // x vertical line
      U'\u2264',  // y less than or equal
      U'\u2265',  // z greater than or equal
      U'\u03C0',  // { pi
      U'\u2260',  // | not equal
      U'\u00A3',  // } pound sign
      U'\u00B7',  // ~ centred dot
  };
  return b >= 0x5F && b <= 0x7E ? kSet[b - 0x5F] : static_cast<char32_t>(b);
}

}  // namespace skarvell::term
