#pragma once
// How a pane view draws a run of styled text: the colours and face effects a
// cell style comes to. Portable; the rich edit calls and the RTF a styled
// text becomes both draw from this.
#include "desktop/pane_palette.hpp"
#include "terminal/cell_style.hpp"

namespace skarvell {

struct RunLook {
  Rgb text = viewTextRgb;
  Rgb back = viewBackgroundRgb;
  bool bold = false, italic = false, underline = false, strike = false;
  friend constexpr bool operator==(const RunLook& a, const RunLook& b) {
    return a.text == b.text && a.back == b.back && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strike == b.strike;
  }
};

// How far a faint run's text moves toward its background, and how far the
// cursor cell's background moves toward its text in a pane that is not
// selected (the selected pane shows it as a solid block of swapped colours).
inline constexpr int faintPercent = 45;
inline constexpr int idleCursorPercent = 40;

// The look of `style`. Bold is drawn as a bold face and, for palette colours
// 0..7 as the text colour, in their bright variants 8..15 (what most programs
// that send bold expect). Reverse swaps the resolved colours, defaults too;
// faint blends the text toward the background; invisible text takes the
// background's colour; blink draws steady. The cursor cell (`selectedView`:
// the view is the selected pane's) comes last, over all of these.
RunLook runLookOf(const term::CellStyle& style, bool selectedView);

// The look of text without marks.
inline RunLook defaultRunLook() { return {}; }

}  // namespace skarvell
