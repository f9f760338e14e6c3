/*
 * Reduces a cell's style to two colours and four flags; reverse, faint, invisible and the cursor
 * follow in that order, each working on the colours the step before left.
 */
#include "desktop/pane_run_look.hpp"

#include <utility>

namespace skarvell {
namespace {

Rgb resolved(term::CellColor color, Rgb fallback, bool brighten) {
  if (color.isRgb())
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
  if (color.isIndex()) {
    const int i = color.paletteIndex();
    // With brighten, index 1 becomes 9, while 12 stays 12.
    return paletteColor(brighten && i < 8 ? i + 8 : i);
  }
  return fallback;
}

}  // namespace

RunLook runLookOf(const term::CellStyle& style, bool selectedView) {
  RunLook look;
  look.bold = style.has(term::bold);
  look.italic = style.has(term::italic);
  look.underline = style.has(term::underline);
  look.strike = style.has(term::strikethrough);
  look.text = resolved(style.fg, viewTextRgb, look.bold);
  look.back = resolved(style.bg, viewBackgroundRgb, false);
  // Swapped before fading, so that faint moves the text toward the background it is really drawn
  // on.
  if (style.has(term::reverse)) std::swap(look.text, look.back);
  if (style.has(term::faint)) look.text = blend(look.text, look.back, faintPercent);
  if (style.has(term::invisible)) look.text = look.back;
  if (style.has(term::cursorCell)) {
    if (selectedView) {
      // An invisible cell under the cursor still shows a block.
      if (look.text == look.back) look.text = viewTextRgb;
      std::swap(look.text, look.back);
    } else {
      // Invisible text equals its background, and blending toward it would show no cursor.
      look.back = blend(look.back, style.has(term::invisible) ? viewTextRgb : look.text, idleCursorPercent);
    }
  }
  return look;
}

}  // namespace skarvell
