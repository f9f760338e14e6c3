// A resize that changes the width rewraps the main screen's lines: rows that
// wrapped join again, long rows wrap rather than lose their right part, wide
// characters and marks travel whole, cursors keep their place in their line,
// and rows that leave the top reach the history joined. The alternate screen
// is cut as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.hpp"
#include "terminal_fixture.hpp"

namespace {


using skarvell::test::Recorder;
using skarvell::test::Rows;
using skarvell::test::Term;

const std::string wide = "\xe4\xb8\xad";  // U+4E2D, two columns
const std::string acute = "\xcc\x81";     // U+0301, a combining mark

struct RewrapCase {
  const char* name;
  int cols, rows;
  std::string before;
  int newCols, newRows;
  std::string after;  // fed after the resize
  Rows screen;
  int row, col;
  Rows history;
};

TEST(TerminalRewrap, LinesAreLaidOutAgainAtTheNewWidth) {
  const RewrapCase cases[] = {
      {"rows that wrapped join again; the pending wrap stays", 4, 3, "abcdefgh", 8, 3, "x",
       {"abcdefgh", "x"}, 1, 1, {}},
      {"a long row wraps instead of being cut", 12, 3, "hello world!\r\nnext", 5, 4, "",
       {"hello", " worl", "d!", "next"}, 3, 4, {}},
      {"a wide character at the new edge wraps whole", 6, 2, "ab" + wide + "cd", 3, 3, "e",
       {"ab", wide + "c", "de"}, 2, 2, {}},
      {"the blank left by a wide character is not rejoined", 3, 3, "ab" + wide + "cd", 6, 3, "e",
       {"ab" + wide + "cd", "e"}, 1, 1, {}},
      {"marks travel with their cells", 6, 2, "abcde" + acute + "!", 3, 2, "",
       {"abc", "de" + acute + "!"}, 1, 2, {}},
      {"the cursor keeps its place in its line", 8, 3, "prompt> command\x1b[4D", 20, 3, "X",
       {"prompt> comXand"}, 0, 12, {}},
      {"a cursor past the text keeps its column in the line", 10, 3, "ab\x1b[8G", 4, 3, "x",
       {"ab", "   x"}, 1, 3, {}},
      {"the saved cursor follows its line", 8, 3, "0123456789\x1b[2;2H\x1b" "7\x1b[H", 12, 3, "\x1b" "8x",
       {"012345678x"}, 0, 10, {}},
      {"a half-received sequence finishes after the resize", 6, 3, "abcdef\x1b[", 4, 3, "1Dx",
       {"abcd", "ex"}, 1, 2, {}},
      {"a half-received character finishes after the resize", 6, 3, "abcde\xe4\xb8", 4, 3, "\xad",
       {"abcd", "e" + wide}, 1, 3, {}},
      {"rows pushed to the history arrive joined", 6, 3, "1\r\nabcdefghij\r\nz", 3, 3, "\r\n\r\n\r\n",
       {"", "", ""}, 2, 0, {"1", "abcdefghij", "z"}},
      {"a wide character split by the edge joins the history whole", 6, 1, "ab" + wide + "cd", 3, 1, "\r\n",
       {""}, 0, 0, {"ab" + wide + "cd"}},
      {"blank rows below the cursor go before text leaves", 12, 5, "abcdefghijkl\x1b[2;1H", 6, 4, "",
       {"abcdef", "ghijkl", ""}, 2, 0, {}},
  };
  for (const RewrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term term(c.cols, c.rows);
    term << c.before;
    term.t.resize(c.newCols, c.newRows);
    term << c.after;
    EXPECT_EQ(term.screen(), c.screen);
    EXPECT_EQ(term.cursor(), std::make_pair(c.row, c.col));
    EXPECT_EQ(term.events.history, c.history);
  }
}

TEST(TerminalRewrap, TheMarksOfACellMoveWithIt) {
  Term term(6, 2);
  term << "abcde" << acute << acute << "!";
  term.t.resize(3, 2);
  EXPECT_EQ(term.t.cell(1, 1).ch, U'e');
  EXPECT_EQ(term.t.cell(1, 1).marks, U"\u0301\u0301");
  EXPECT_TRUE(term.t.cell(1, 2).marks.empty());
}

TEST(TerminalRewrap, RowsLeavingTheTopWaitForTheEndOfTheirLine) {
  Term term(6, 3);
  term << "1\r\nabcdefghij\r\nz";
  term.t.resize(3, 3);
  EXPECT_EQ(term.events.history, (Rows{"1"}));
  EXPECT_EQ(term.t.pendingHistory(), "abcdef");
  EXPECT_EQ(term.screen(), (Rows{"ghi", "j", "z"}));
  EXPECT_EQ(term.cursor(), std::make_pair(2, 1));
}

// Narrowing and widening back, through several widths, gives the same
// screen: text, wide characters, marks, the cursor.
TEST(TerminalRewrap, NarrowingThenWideningBackRestoresTheScreen) {
  const std::string text = "a first line long enough to wrap\r\n"
                           "\r\n"
                           "wide " + wide + wide + wide + " and e" + acute + " marked\r\n"
                           "tab\tgap\tthen text\r\n"
                           "$ prompt";
  Term term(24, 60);
  term << text;
  const Rows screen = term.screen();
  const auto cursor = term.cursor();
  for (int cols : {7, 3, 13, 2, 24}) {
    SCOPED_TRACE(cols);
    term.t.resize(cols, 60);
  }
  EXPECT_EQ(term.screen(), screen);
  EXPECT_EQ(term.cursor(), cursor);
  EXPECT_TRUE(term.events.history.empty());
  EXPECT_EQ(term.t.cell(3, 5).width, 2);
  EXPECT_EQ(term.t.cell(3, 16).marks, U"\u0301");
  term << "!";
  EXPECT_EQ(term.t.rowText(6), "$ prompt!");
}

// One column holds no wide character; the character stays in a cell of its
// own all the same, and is there again when the pane widens.
TEST(TerminalRewrap, OneColumnKeepsWideCharacters) {
  Term term(24, 10);
  term << "ab" + wide + "cd";
  term.t.resize(1, 10);
  term.t.resize(24, 10);
  EXPECT_EQ(term.screen(), Rows{"ab" + wide + "cd"});
  EXPECT_TRUE(term.events.history.empty());
}

TEST(TerminalRewrap, TheAlternateScreenIsCutAndTheMainOneRewrapped) {
  Term term(6, 3);
  term << "abcdefgh\x1b[?1049h\x1b[H123456";
  term.t.resize(3, 3);
  EXPECT_EQ(term.screen(), (Rows{"123"}));
  EXPECT_EQ(term.cursor(), std::make_pair(0, 2));
  term << "\x1b[?1049l";
  EXPECT_EQ(term.screen(), (Rows{"abc", "def", "gh"}));
  EXPECT_EQ(term.cursor(), std::make_pair(2, 2));
  EXPECT_TRUE(term.events.history.empty());
}

TEST(TerminalRewrap, ANarrowScreenFromAWideOneHandsItsRowsOutOneByOne) {
  // 1000 columns of text narrowed to one: a million rows, all but the last
  // screen of them leaving through the history as one joined line.
  Term term(1000, 2);
  term << std::string(1000, 'x') << "\r\n" << std::string(999, 'y');
  term.t.resize(1, 2);
  ASSERT_EQ(term.events.history.size(), 1U);
  EXPECT_EQ(term.events.history[0], std::string(1000, 'x'));
  EXPECT_EQ(term.t.pendingHistory(), std::string(997, 'y'));
  EXPECT_EQ(term.screen(), (Rows{"y", "y"}));
  EXPECT_EQ(term.cursor(), std::make_pair(1, 0));
  term << "z";  // the wrap was kept pending
  EXPECT_EQ(term.t.pendingHistory(), std::string(998, 'y'));
  EXPECT_EQ(term.screen(), (Rows{"y", "z"}));
}

}  // namespace
