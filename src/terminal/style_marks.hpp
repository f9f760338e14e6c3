#pragma once
// Styled text: UTF-8 with style marks in it, the form in which a terminal's
// history lines and screen rows carry their renditions to whoever shows
// them. A mark sets the style of the text after it, up to the next mark or
// the end of its line; every line (text after LF, or a text's start) begins
// in the default style, so a text cut at a line start needs nothing from
// before the cut. Text of one style costs one mark, text in the default
// style none at all.
//
// A mark is the byte 0xFF and then markPayload bytes in 0x80..0xBF. No UTF-8
// holds 0xFF, so no peer's text can forge a mark, and no byte of one is
// taken for CR, LF or the start of a code point.
#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/cell_style.hpp"

namespace skarvell::term {

inline constexpr char markLead = '\xFF';
inline constexpr std::size_t markPayload = 11;
inline constexpr std::size_t markSize = 1 + markPayload;

void appendStyleMark(std::string& out, const CellStyle& style);
// The style a mark starting at `mark` sets (`mark` holds at least markSize bytes).
CellStyle styleOfMark(const char* mark);

inline bool hasStyleMarks(std::string_view text) { return text.find(markLead) != std::string_view::npos; }

// The text without its marks.
void appendPlainText(std::string& out, std::string_view styled);
std::string plainText(std::string_view styled);

// The style in force at byte `at` of `styled` (which is not inside a mark):
// that of the last mark since the line's start, else the default.
CellStyle styleAt(std::string_view styled, std::size_t at);

// Calls f(text, style) for each run of text in one style, in order; a line
// end belongs to the run before it, and the run after it is in the default
// style until a mark says otherwise. Empty runs are skipped.
template <typename F>
void forEachStyledRun(std::string_view styled, F&& f) {
  CellStyle style;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < styled.size()) {
    const char c = styled[i];
    if (c == markLead && styled.size() - i >= markSize) {
      if (i > start) f(styled.substr(start, i - start), style);
      style = styleOfMark(styled.data() + i);
      i += markSize;
      start = i;
    } else if (c == '\n') {
      ++i;
      f(styled.substr(start, i - start), style);
      style = CellStyle{};
      start = i;
    } else {
      ++i;
    }
  }
  if (i > start) f(styled.substr(start, i - start), style);
}

}  // namespace skarvell::term
