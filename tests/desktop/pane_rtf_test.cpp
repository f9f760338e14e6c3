// The RTF a styled text becomes for a pane view.
#include "desktop/pane_rtf.hpp"

#include <gtest/gtest.h>

#include "desktop/pane_run_look.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell {
namespace {

using term::CellColor;
using term::CellStyle;

// Returns the mark alone, so the style covers whatever the caller appends after it, up to the next
// mark or line end.
std::string marked(const CellStyle& style) {
  std::string out;
  term::appendStyleMark(out, style);
  return out;
}

// The body after the header (font and colour tables).
std::string bodyOf(const std::string& rtf) {
  const std::size_t start = rtf.find("}\n");
  EXPECT_NE(start, std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
  // The count leaves out the two characters of the separator and the closing brace. If the
  // separator is missing, start + 2 wraps round to 1, so the caller gets the text between the
  // outer characters instead of an exception.
  return rtf.substr(start + 2, rtf.size() - start - 3);
}

TEST(PaneRtf, HeaderNamesTheFaceAndEveryColourUsed) {
  const std::string rtf =
      styledTextRtf("a" + marked({CellColor::index(1), CellColor::rgb(1, 2, 3), 0}) + "b", {"Cons{o}las", 21}, true);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Cons\\{o\\}las;}}"), std::string::npos);
  const Rgb red = paletteColor(1);
  // The leading semicolon leaves entry 0 empty, so numbering starts at 1: default text 1,
  // background 2, then red 3 and the rgb background 4 as the second run brings them in.
  const std::string table = "{\\colortbl;\\red205\\green224\\blue238;\\red13\\green20\\blue30;\\red" +
                            std::to_string(red.r) + "\\green" + std::to_string(red.g) + "\\blue" +
                            std::to_string(red.b) + ";\\red1\\green2\\blue3;}";
  EXPECT_NE(rtf.find(table), std::string::npos) << rtf;
  // \fs counts half-points, so 21 means 10.5 pt.
  EXPECT_EQ(bodyOf(rtf), "\\plain\\f0\\fs21\\cf1\\highlight2 a\\plain\\f0\\fs21\\cf3\\highlight4 b");
}

TEST(PaneRtf, TextIsEscapedAndLinesBecomeParagraphs) {
  const struct {
    const char* what;
    std::string styled;
    std::string body;
  } cases[] = {
      {"specials", "{a}\\b", "\\{a\\}\\\\b"},
      {"line ends", "a\r\nb\rc\nd", "a\\par\nb\\par\nc\\par\nd"},
      {"non-ASCII", "caf\xc3\xa9 \xe2\x82\xac", "caf\\u233? \\u8364?"},
      {"above U+7FFF is negative", "\xef\xbf\xbd", "\\u-3?"},
      {"beyond U+FFFF as two units", "\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"},
      {"control characters", std::string("a\tb\x01", 4), "a\\u9?b\\u1?"},
      {"invalid byte as U+FFFD", "a\xff" "b", "a\\u-3?b"},
  };
  for (const auto& c : cases) {
    std::string body = bodyOf(styledTextRtf(c.styled, {"F", 21}, true));
    const std::string head = "\\plain\\f0\\fs21\\cf1\\highlight2 ";
    // ASSERT ends the test here, since substr would throw on a body shorter than the head.
    ASSERT_EQ(body.rfind(head, 0), 0u) << c.what;
    EXPECT_EQ(body.substr(head.size()), c.body) << c.what;
  }
}

TEST(PaneRtf, RunsCarryTheirEffectsAndEveryLineStartsInTheDefault) {
  // No mark precedes y, so the line break alone must end the bold green. Colours are numbered by
  // first use, which makes the default text 3 here.
  const std::string styled = marked({CellColor::index(2), {}, term::bold | term::underline}) + "x\r\n" + "y" +
                             marked({{}, {}, term::italic | term::strikethrough}) + "z";
  const std::string body = bodyOf(styledTextRtf(styled, {"F", 20}, true));
  EXPECT_EQ(body,
            "\\plain\\f0\\fs20\\cf1\\highlight2\\b\\ul x\\par\n"
            "\\plain\\f0\\fs20\\cf3\\highlight2 y"
            "\\plain\\f0\\fs20\\cf3\\highlight2\\i\\strike z");
  // The table's first colour is bold green's bright variant, then the defaults.
  const std::string rtf = styledTextRtf(styled, {"F", 20}, true);
  EXPECT_NE(rtf.find("{\\colortbl;\\red" + std::to_string(paletteColor(10).r)), std::string::npos);
}

TEST(PaneRtf, TheCursorCellIsSolidOnlyInTheSelectedPane) {
  const std::string styled = "a" + marked({{}, {}, term::cursorCell}) + " ";
  // The idle cursor keeps its text colour but needs a blended background, a third table entry; the
  // selected one just swaps 1 and 2.
  const RunLook idle = runLookOf({{}, {}, term::cursorCell}, false);
  EXPECT_EQ(bodyOf(styledTextRtf(styled, {"F", 21}, true)),
            "\\plain\\f0\\fs21\\cf1\\highlight2 a\\plain\\f0\\fs21\\cf2\\highlight1  ");
  const std::string other = styledTextRtf(styled, {"F", 21}, false);
  EXPECT_NE(other.find("\\red" + std::to_string(idle.back.r) + "\\green" + std::to_string(idle.back.g)),
            std::string::npos);
  // Of the two final spaces, the first ends the control word and the second is the cell's text.
  EXPECT_EQ(bodyOf(other), "\\plain\\f0\\fs21\\cf1\\highlight2 a\\plain\\f0\\fs21\\cf1\\highlight3  ");
}

}  // namespace
}  // namespace skarvell
