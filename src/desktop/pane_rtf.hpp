#pragma once
// The RTF that a styled text (terminal/style_marks.hpp) becomes for a pane
// view: streamed into the view's selection, it puts the text in at once with
// every run in its look, far cheaper in a rich edit than a format message
// per run. Portable.
#include <string>
#include <string_view>

namespace skarvell {

// The view's face and size, named in every RTF it is given (a run streamed
// in without them would take the RTF defaults, not the view's).
struct RtfFont {
  std::string face;     // UTF-8
  int halfPoints = 21;  // 10.5 points
};

// The whole RTF document for `styled`: a colour table of the colours used,
// one font (fixed pitch, modern family), each run's look as runLookOf gives
// it (`selectedView`: for the cursor cell), CR LF, CR or LF as a paragraph
// end, `{`, `}` and `\` escaped, everything beyond ASCII and every control
// character as \uN with `?` for readers that know no Unicode.
std::string styledTextRtf(std::string_view styled, const RtfFont& font, bool selectedView);

}  // namespace skarvell
