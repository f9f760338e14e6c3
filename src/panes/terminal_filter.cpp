#include "panes/terminal_filter.hpp"

#include "panes/terminal_tab.hpp"

namespace skarvell {

sanitizedText sanitizeTerminal(int& ansi, std::string_view text) {
  sanitizedText out;
  out.text.reserve(text.size() + text.size() / 8);
  int state = (ansi >= ansiPlain && ansi <= ansiOscEscape) ? ansi : ansiPlain;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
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
        } else if (b == '\t' || b >= 0x20) {
          out.text.push_back(static_cast<char>(b));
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

sanitizedText sanitizeTerminal(terminalTab& tab, std::string_view text) {
  return sanitizeTerminal(tab.ansi, text);
}

}  // namespace skarvell
