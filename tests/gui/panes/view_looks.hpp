#pragma once
// How a pane view's text and colours are found on the screen by the GUI
// tests: the views' default colours, a colour within a tolerance (text is
// smoothed at its edges), and where a piece of a view's text starts in the
// characters the view counts.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "desktop/pane_palette.hpp"

namespace skarvell::gui {

inline COLORREF colourOf(Rgb c) { return RGB(c.r, c.g, c.b); }
inline const COLORREF defaultText = colourOf(viewTextRgb);
inline const COLORREF defaultBack = colourOf(viewBackgroundRgb);

inline bool closeTo(COLORREF a, COLORREF b, int within = 10) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= within && std::abs(GetGValue(a) - GetGValue(b)) <= within &&
         std::abs(GetBValue(a) - GetBValue(b)) <= within;
}

// The view character where the last `needle` in a view's text starts (a CR
// LF counts one, a character beyond U+FFFF two); npos when it is not there.
inline std::size_t viewIndexOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.rfind(needle);
  if (at == std::string::npos) return std::string::npos;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < at; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) == 0x80 || (b == '\n' && i > 0 && text[i - 1] == '\r')) continue;
    chars += b >= 0xF0 ? 2 : 1;
  }
  return chars;
}

}  // namespace skarvell::gui
