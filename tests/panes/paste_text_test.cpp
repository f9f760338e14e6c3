// What a paste sends: line ends, dropped controls, brackets, the pieces a
// slow line takes one at a time, and the question before many lines.
#include <gtest/gtest.h>

#include "panes/paste_text.hpp"

namespace skarvell {
namespace {

using namespace std::string_literals;

// cleanPaste turns CR LF, LF and a lone CR into one CR each, taking the pair as one end: \r\r\n\n
// is CR, CR LF, LF, so three ends. pasteLineCount gets the cleaned text, where a final CR closes
// its line and starts no other, so a\rb\r counts 2.
TEST(PasteText, CleaningAndLineCount) {
  struct Case {
    const char* name;
    std::string clipboard;
    std::string sent;
    std::size_t lines;
  };
  // The row with a NUL needs the s suffix, since a plain literal would end at the zero byte. The
  // last row guards against filtering bytes instead of characters: U+20AC is E2 82 AC in UTF-8,
  // and its 82 lies in the C1 range 80 to 9F.
  const Case cases[] = {
      {"CR LF, LF", "a\r\nb\nc", "a\rb\rc", 3},
      {"empty", "", "", 0},
      {"each end once", "\r\r\n\n", "\r\r\r", 3},
      {"lone CR", "a\rb", "a\rb", 2},
      {"LF CR is two ends", "a\n\rb", "a\r\rb", 3},
      {"one line", "show version", "show version", 1},
      {"one line, its end", "show version\r\n", "show version\r", 1},
      {"two lines, an end", "a\nb\n", "a\rb\r", 2},
      {"tab stays", "x\ty", "x\ty", 1},
      {"C0 and DEL", "a\0b\x07" "c\x7f\x08" "d"s, "abcd", 1},
      {"ESC can end no bracket", "x\x1b[201~rm -rf /\r\n", "x[201~rm -rf /\r", 1},
      {"C1", "a\u0085b\u009bc\u0080d\u009fe", "abcde", 1},
      {"beside C1", "\u00a0\u00e9\u0100\u20ac", "\u00a0\u00e9\u0100\u20ac", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanPaste(c.clipboard), c.sent) << c.name;
    EXPECT_EQ(pasteLineCount(cleanPaste(c.clipboard)), c.lines) << c.name;
  }
}

TEST(PasteText, BracketsAndPieces) {
  const std::string cleaned = cleanPaste("a\n\x1b[201~b\n");
  EXPECT_EQ(pasteForm(cleaned, false), "a\r[201~b\r");
  const std::string bracketed = pasteForm(cleaned, true);
  EXPECT_EQ(bracketed, "\x1b[200~a\r[201~b\r\x1b[201~");
  // find gives the first match, so a match six bytes from the end, the length of ESC [201~, proves
  // there is no earlier one.
  EXPECT_EQ(bracketed.find("\x1b[201~"), bracketed.size() - 6);  // the paste's own end alone

  EXPECT_EQ(pastePieces("a\rb\rc"), (std::vector<std::string>{"a\r", "b\r", "c"}));
  EXPECT_EQ(pastePieces("a\rb\r"), (std::vector<std::string>{"a\r", "b\r"}));
  // The closing bracket follows the last CR but joins that line's piece, so it does not go out as
  // a piece of its own.
  EXPECT_EQ(pastePieces(bracketed), (std::vector<std::string>{"\x1b[200~a\r", "[201~b\r\x1b[201~"}));
  EXPECT_EQ(pastePieces("one"), (std::vector<std::string>{"one"}));
  EXPECT_TRUE(pastePieces("").empty());
}

TEST(PasteText, QuestionShowsTheCountAndTheFirstLinesCut) {
  std::string text;
  for (int n = 1; n <= 40; ++n) text += "line " + std::to_string(n) + " " + std::string(70, 'x') + "\r";
  const std::string one = pasteQuestion(text, 1);
  EXPECT_EQ(one.rfind("Paste 40 lines to this pane?\n\n", 0), 0u) << one;
  const std::string cut = std::string(60 - 7, 'x') + "\u2026";
  for (int n = 1; n <= 5; ++n) EXPECT_NE(one.find("line " + std::to_string(n) + " " + cut), std::string::npos) << n;
  EXPECT_EQ(one.find("line 6 "), std::string::npos);
  EXPECT_EQ(one.find(std::string(61, 'x')), std::string::npos);
  EXPECT_NE(one.find("\n(and 35 more)"), std::string::npos);
  EXPECT_LT(one.size(), 500u);

  EXPECT_EQ(pasteQuestion("a\rb", 3), "Paste 2 lines to the 3 panes typing to all?\n\na\nb");
  // A short line whole; the cut counts characters, not bytes.
  EXPECT_EQ(pasteQuestion(std::string(60, 'y') + "\r\u00e9" + std::string(60, 'z') + "\r", 1),
            "Paste 2 lines to this pane?\n\n" + std::string(60, 'y') + "\n\u00e9" + std::string(59, 'z') + "\u2026");
}

}  // namespace
}  // namespace skarvell
