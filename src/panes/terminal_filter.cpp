#include "panes/terminal_filter.hpp"

#include <cstdint>
#include <cstring>


namespace skarvell {

namespace {

// Length of the run at `p` of bytes that pass unchanged in plain text (0x20
// and above), eight bytes at a time: most output is such runs.
std::size_t plainRun(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (n - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    // Nonzero when some byte is below 0x20 (bytes of 0x80 and above never count).
    if ((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(p[i]) >= 0x20) ++i;
  return i;
}

}  // namespace

SanitizedText sanitizeTerminal(int& ansi, std::string_view text) {
  SanitizedText out;
  out.text.reserve(text.size() + text.size() / 8);
  int state = (ansi >= ansiPlain && ansi <= ansiOscEscape) ? ansi : ansiPlain;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (state == ansiPlain) {
      const std::size_t run = plainRun(text.data() + i, n - i);
      out.text.append(text.data() + i, run);
      i += run;
      if (i == n) break;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    switch (state) {
      case ansiPlain:
        if (b == 0x1B) {
          state = ansiEscape;
        } else if (b == '\r') {
          if (i + 1 < n && text[i + 1] == '\n') break;  // the LF writes the break
          out.text += "\r\n";
        } else if (b == '\n') {
          out.text += "\r\n";
        } else if (b == '\t') {
          out.text.push_back('\t');
        }
        break;
      case ansiEscape:
        state = b == '[' ? ansiCsi : b == ']' ? ansiOsc : ansiPlain;
        break;
      case ansiCsi:
        if (b >= 0x40 && b <= 0x7E) {
          state = ansiPlain;
          if (b == 'J') out.clear = true;
        }
        break;
      case ansiOsc:
        if (b == 0x07) state = ansiPlain;
        else if (b == 0x1B) state = ansiOscEscape;
        break;
      default:  // ansiOscEscape
        state = b == '\\' ? ansiPlain : ansiOsc;
        break;
    }
  }
  ansi = state;
  return out;
}


}  // namespace skarvell
