// The pane's terminal: what its screen, cursor, history lines and answers
// become for the byte streams shells, full-screen programs and small devices
// send, and that hostile or broken input costs bounded memory and leaves it
// sound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/terminal.hpp"
#include "terminal_fixture.hpp"

namespace {

using skarvell::LineFeed;
using skarvell::Terminal;

using skarvell::test::Recorder;
using skarvell::test::Rows;
using skarvell::test::Term;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// What a stream leaves on a 10x4 screen: the rows shown and the cursor.
struct ScreenCase {
  const char* name;
  std::string input;
  Rows rows;
  int row;
  int col;
};

TEST(TerminalScreen, StreamsLeaveTheScreenAndCursorExpected) {
  const ScreenCase cases[] = {
      // Line editors redrawing what the user typed.
      {"rubout with BS blank BS", "$ abcd\b \b", {"$ abc"}, 0, 5},
      {"rubout then erase below", "$ abcd\b\b\x1b[J", {"$ ab"}, 0, 4},
      {"prompt redrawn with CR and EL", "$ ls -l\r$ ls\x1b[K", {"$ ls"}, 0, 4},
      {"insert after Left: tail reprinted, BS back", "$ ac\x1b[Dbc\b", {"$ abc"}, 0, 4},
      {"progress meter on one line", "10%\r50%\r100%", {"100%"}, 0, 4},
      {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, 1, 4},
      {"VT and FF move down like LF", "a\vb\fc", {"a", " b", "  c"}, 2, 3},
      // Autowrap and the pending wrap at the last column.
      {"last column written: cursor stays there", "0123456789", {"0123456789"}, 0, 9},
      {"next character wraps", "0123456789x", {"0123456789", "x"}, 1, 1},
      {"CR cancels the pending wrap", "0123456789\rx", {"x123456789"}, 0, 1},
      {"BS from the pending wrap", "0123456789\bx", {"01234567x9"}, 0, 9},
      {"no autowrap: last column overwritten", "\x1b[?7l0123456789abc", {"012345678c"}, 0, 9},
      // Editing within a row.
      {"ICH", "abcdef\r\x1b[2@", {"  abcdef"}, 0, 0},
      {"ICH pushes cells off the edge", "0123456789\r\x1b[3@", {"   0123456"}, 0, 0},
      {"DCH", "abcdef\r\x1b[2P", {"cdef"}, 0, 0},
      {"ECH", "abcdef\r\x1b[2X", {"  cdef"}, 0, 0},
      {"EL 1 includes the cursor cell", "abcdef\x1b[3G\x1b[1K", {"   def"}, 0, 2},
      {"EL 2", "abcdef\x1b[2K", {""}, 0, 6},
      {"ED 1", "ab\r\ncd\r\nef\x1b[2;2H\x1b[1J", {"", "", "ef"}, 1, 1},
      {"insert mode", "abc\r\x1b[4hxy\x1b[4lz", {"xyzbc"}, 0, 3},
      {"REP", "a\x1b[3b", {"aaaa"}, 0, 4},
      // Tabs.
      {"HT every 8 columns", "a\tb", {"a       b"}, 0, 9},
      {"HT stops at the last column", "\t\t\tx", {"         x"}, 0, 9},
      {"TBC 3 then HTS", "\x1b[3g\x1b[5G\x1bH\r\tx", {"    x"}, 0, 5},
      {"CBT", "\x1b[10G\x1b[Zx", {"        x"}, 0, 9},
      // Cursor addressing.
      {"CUP", "\x1b[3;4Hx", {"", "", "   x"}, 2, 4},
      {"CUP 0 means 1", "ab\x1b[0;0Hx", {"xb"}, 0, 1},
      {"CUP clamped to the screen", "\x1b[99;99Hx", {"", "", "", "         x"}, 3, 9},
      {"HVP CHA VPA", "\x1b[2;2f\x1b[5G\x1b[4dx", {"", "", "", "    x"}, 3, 5},
      {"CUU CUD CUF CUB", "\x1b[3B\x1b[5C\x1b[2A\x1b[3Dx", {"", "  x"}, 1, 3},
      {"CNL CPL", "ab\x1b[2Ecd\x1b[Fe", {"ab", "e", "cd"}, 1, 1},
      {"moves of 2^31 clamp", "\x1b[2147483648B\x1b[2147483648Cx\x1b[4294967296A\x1b[99999999999Dy",
       {"y", "", "", "         x"}, 0, 1},
      {"save and restore", "ab\x1b" "7\x1b[3;3Hcd\x1b" "8x\x1b[2;2H\x1b[s\x1b[4;1H\x1b[uy", {"abx", " y", "  cd"}, 1, 2},
      {"restore without a save goes home", "ab\x1b" "8x", {"xb"}, 0, 1},
      // Sequences consumed whole and ignored.
      {"SGR and charsets", "\x1b[1;31ma\x1b[0m\x1b(B\x1b)0b\x1b[38:2:1:2:3mc", {"abc"}, 0, 3},
      {"OSC DCS APC PM SOS", "a\x1b]0;title\x07" "b\x1b]2;t\x1b\\c\x1bPq#0;1\x1b\\d\x1b_x\x1b\\e\x1b^y\x1b\\f\x1bXz\x1b\\g",
       {"abcdefg"}, 0, 7},
      {"C0 inside a CSI executes", "ab\x1b[\r2Cx", {"abx"}, 0, 3},
      {"CAN aborts, ESC restarts", "a\x1b[3\x18" "b\x1b[5\x1b[2Gc", {"ac"}, 0, 2},
      {"unknown CSI and private ones", "a\x1b[>0c\x1b[?1049$p\x1b[5!pb\x1b[1;2;3zc", {"abc"}, 0, 3},
      {"thousands of parameters", "\x1b[3;3H\x1b[" + repeat("1;", 5000) + "Hx", {"x"}, 0, 1},
      {"thousands of digits", "\x1b[" + repeat("9", 10000) + "Cx", {"         x"}, 0, 9},
      {"DEL and BEL print nothing", "a\x7f\x07" "b", {"ab"}, 0, 2},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term term(10, 4);
    term << c.input;
    EXPECT_EQ(term.screen(), c.rows);
    EXPECT_EQ(term.cursor(), std::make_pair(c.row, c.col));
    EXPECT_TRUE(term.events.history.empty());
  }
}

TEST(TerminalScreen, EverySplitOfAStreamGivesTheSameScreen) {
  const std::string input =
      "\x1b[2J\x1b[H$ caf\xc3\xa9 \xe4\xb8\xad\r\n\x1b]0;t\x07\x1b[1;31mx\x1b[0m\te\xcc\x81\x1b[2;3H\x1b[K\x1b[6n";
  Term whole(20, 5);
  whole << input;
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    SCOPED_TRACE(cut);
    Term split(20, 5);
    split << input.substr(0, cut) << input.substr(cut);
    EXPECT_EQ(split.screen(), whole.screen());
    EXPECT_EQ(split.cursor(), whole.cursor());
    EXPECT_EQ(split.events.answers, whole.events.answers);
  }
}

TEST(TerminalScreen, LineFeedFirstColumnForSerialDevices) {
  Term term(10, 4, LineFeed::firstColumn);
  term << "ab\ncd\n";
  EXPECT_EQ(term.screen(), (Rows{"ab", "cd", ""}));
  EXPECT_EQ(term.cursor(), std::make_pair(2, 0));
}

TEST(TerminalScreen, ShownRowsReachTheCursorOrTheLastText) {
  Term term(10, 6);
  EXPECT_EQ(term.t.shownRows(), 1);
  term << "\x1b[4;1Hx\x1b[2;1H";
  EXPECT_EQ(term.t.shownRows(), 4);
  term << "\x1b[4;1H\x1b[K\x1b[6;1H";
  EXPECT_EQ(term.t.shownRows(), 6);
  term << "\x1b[H   ";  // spaces are not text
  EXPECT_EQ(term.t.shownRows(), 1);
}

TEST(TerminalHistory, LinesLeavingTheTopBecomeHistory) {
  Term term(10, 3);
  term << "one\r\ntwo\r";
  term << "\nthree\r\nfour\r\nfive";
  EXPECT_EQ(term.events.history, (Rows{"one", "two"}));
  EXPECT_EQ(term.screen(), (Rows{"three", "four", "five"}));
  // IND, NEL and SU at the bottom scroll into history as a line feed does.
  term << "\x1b" "D\x1b" "E\x1b[S";
  EXPECT_EQ(term.events.history, (Rows{"one", "two", "three", "four", "five"}));
}

TEST(TerminalHistory, WrappedRowsJoinIntoOneLine) {
  Term term(4, 2);
  term << "abcdefgh";
  EXPECT_TRUE(term.t.rowContinues(0));
  EXPECT_FALSE(term.t.rowContinues(1));
  term << "ij\r\n";
  EXPECT_TRUE(term.events.history.empty());  // "abcd" and "efgh" wait for the row ending their line
  term << "x\r\n";
  EXPECT_EQ(term.events.history, (Rows{"abcdefghij"}));
  // Spaces written inside a wrapped line stay; trailing ones go.
  term << "ab  cd  \r\n\r\n";
  EXPECT_EQ(term.events.history, (Rows{"abcdefghij", "x", "ab  cd"}));
}

TEST(TerminalHistory, EraseToEndEndsAWrappedRow) {
  Term term(4, 2);
  term << "abcdef\x1b[A\x1b[3G\x1b[K\r\n\r\n\r\n";
  EXPECT_EQ(term.events.history, (Rows{"ab", "ef"}));
}

TEST(TerminalHistory, OnlyTheMainScreenTopFeedsHistory) {
  struct Case {
    const char* name;
    std::string input;
    Rows history;
    Rows screen;
  };
  const Case cases[] = {
      {"region below the top: lines scroll away", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\n\n", {}, {"1", "", "", "4"}},
      {"region from the top: history", "1\r\n2\r\n3\r\n4\x1b[1;2r\x1b[2;1H\n", {"1"}, {"2", "", "3", "4"}},
      {"SU inside a lower region", "1\r\n2\r\n3\r\n4\x1b[3;4r\x1b[S", {}, {"1", "2", "4"}},
      {"DL at the top is an edit", "1\r\n2\x1b[H\x1b[M", {}, {"2"}},
      {"RI at the top scrolls down", "1\r\n2\x1b[H\x1bM", {}, {"", "1", "2"}},
      {"SD", "1\r\n2\x1b[2T", {}, {"", "", "1", "2"}},
      {"IL within the region", "1\r\n2\r\n3\x1b[1;2r\x1b[H\x1b[L", {}, {"", "1", "3"}},
      {"upside-down region ignored", "1\r\n2\r\n3\r\n4\x1b[3;2r\n", {"1"}, {"2", "3", "4", ""}},
      {"one-row region ignored", "1\r\n2\r\n3\r\n4\x1b[2;2r\n", {"1"}, {"2", "3", "4", ""}},
      {"bottom past the screen clamps", "1\r\n2\r\n3\r\n4\x1b[2;99r\x1b[4;1H\n", {}, {"1", "3", "4", ""}},
      {"alternate screen scrolls no history", "1\x1b[?1049h\x1b[4;1Ha\r\nb\r\nc", {}, {"", "a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term term(5, 4);
    term << c.input;
    EXPECT_EQ(term.events.history, c.history);
    EXPECT_EQ(term.screen(), c.screen);
  }
}

TEST(TerminalHistory, ClearingCallsClearedOnlyForTheMainScreen) {
  struct Case {
    const char* input;
    int clears;
    Rows screen;
  };
  const Case cases[] = {
      {"ab\r\ncd\x1b[2J", 1, {"", ""}},
      {"ab\r\ncd\x1b[3J", 1, {"", ""}},
      {"ab\r\ncd\x1b" "c", 1, {""}},
      {"ab\x1b[?1049h\x1b[H\x1b[2Jxy\x1b[3J", 0, {""}},  // the alternate screen blanks only
      {"ab\x1b[?1049hxy\x1b" "c", 1, {""}},  // RIS leaves the alternate screen
      {"ab\r\ncd\x1b[J\x1b[H\x1b[J", 0, {""}},  // ED 0 from home blanks but does not clear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Term term(5, 3);
    term << c.input;
    EXPECT_EQ(term.events.clears, c.clears);
    EXPECT_EQ(term.screen(), c.screen);
  }
}

TEST(TerminalHistory, ClearDropsTheWaitingPartOfAWrappedLine) {
  Term term(4, 1);
  term << "abcdefgh\x1b[2Jxy\r\n";
  ASSERT_EQ(term.events.clears, 1);
  EXPECT_EQ(term.events.history.back(), "   xy");  // "abcd" went with the clear
}

TEST(TerminalHistory, RisResetsModesAndCursor) {
  Term term(10, 4);
  term << "\x1b[?1h\x1b[?25l\x1b[?7l\x1b[2;3r\x1b[?6h\x1b[3;3Hab\x1b" "c";
  EXPECT_FALSE(term.t.applicationCursorKeys());
  EXPECT_TRUE(term.t.cursorVisible());
  EXPECT_EQ(term.cursor(), std::make_pair(0, 0));
  term << "0123456789x\x1b[4;1H\n\n";  // autowrap back on, region back to the whole screen
  EXPECT_EQ(term.events.history, (Rows{"0123456789x"}));
}

TEST(TerminalAlternateScreen, RoundTripBringsTheMainScreenBackExactly) {
  for (const char* mode : {"47", "1047", "1049"}) {
    SCOPED_TRACE(mode);
    Term term(8, 3);
    term << "l1\r\nl2\r\nl3\r\nl4 \xe4\xb8\xad\x1b[2;2H";
    const Rows mainScreen = term.screen();
    const auto cursor = term.cursor();
    term << "\x1b[?" << mode << "h";
    EXPECT_TRUE(term.t.alternateScreen());
    EXPECT_EQ(term.t.rowText(0), "");
    term << "\x1b[2J\x1b[Hfull\r\nscreen\r\n\r\n\r\n\r\n" << "\x1b[?" << mode << "l";
    EXPECT_FALSE(term.t.alternateScreen());
    EXPECT_EQ(term.screen(), mainScreen);
    EXPECT_EQ(term.events.history, (Rows{"l1"}));
    EXPECT_EQ(term.events.clears, 0);
    if (std::string(mode) == "1049") {
      EXPECT_EQ(term.cursor(), cursor);
    }
  }
}

TEST(TerminalAlternateScreen, Mode1049ClearsOnEntryAndReentry) {
  Term term(8, 3);
  term << "main\x1b[?1049hjunk\x1b[?1049l\x1b[?1049h";
  EXPECT_EQ(term.t.rowText(0), "");
  term << "more\x1b[?1049h";  // again while there: cleared again
  EXPECT_EQ(term.t.rowText(0), "");
  term << "\x1b[?1049l";
  EXPECT_EQ(term.t.rowText(0), "main");
  EXPECT_EQ(term.cursor(), std::make_pair(0, 4));
  // Left with 1047 instead, a later 1049 reset still restores the cursor.
  term << "\x1b[2;3H\x1b[?1049h\x1b[3;4Hq\x1b[?1047l\x1b[?1049l";
  EXPECT_FALSE(term.t.alternateScreen());
  EXPECT_EQ(term.cursor(), std::make_pair(1, 2));
}

TEST(TerminalAnswers, QueriesAreAnsweredInOrder) {
  Term term(10, 5);
  term << "\x1b[5n\x1b[2;3H\x1b[6n\x1b[c\x1b[0c\x1b[>c\x1b[6n";
  EXPECT_EQ(term.events.answers, "\x1b[0n\x1b[2;3R\x1b[?6c\x1b[?6c\x1b[2;3R");
}

TEST(TerminalAnswers, CursorReportCases) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[3;6r\x1b[?6h\x1b[2;4H\x1b[6n", "\x1b[2;4R"},       // origin mode: relative to the region
      {"\x1b[3;6r\x1b[?6h\x1b[99;1H\x1b[6n", "\x1b[4;1R"},      // and clamped inside it
      {"\x1b[3;6r\x1b[?6h\x1b[?6l\x1b[6n", "\x1b[1;1R"},         // leaving origin mode goes home
      {"0123456789\x1b[6n", "\x1b[1;10R"},                       // pending wrap: the last column
  };
  for (const auto& [input, answer] : cases) {
    SCOPED_TRACE(input);
    Term term(10, 8);
    term << input;
    EXPECT_EQ(term.events.answers, answer);
  }
}

TEST(TerminalModes, CursorKeysAndVisibility) {
  Term term(10, 3);
  EXPECT_FALSE(term.t.applicationCursorKeys());
  EXPECT_TRUE(term.t.cursorVisible());
  term << "\x1b[?1h\x1b[?25l";
  EXPECT_TRUE(term.t.applicationCursorKeys());
  EXPECT_FALSE(term.t.cursorVisible());
  term << "\x1b[?1;25h\x1b[?1l";
  EXPECT_FALSE(term.t.applicationCursorKeys());
  EXPECT_TRUE(term.t.cursorVisible());
  term << "\x1b[1h\x1b[?1$h";  // ANSI mode 1 and a sequence with an intermediate: not DECCKM
  EXPECT_FALSE(term.t.applicationCursorKeys());
}

TEST(TerminalText, Utf8DecodingAndReplacement) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                        // emoji: wide, once in the text
      {"\xc3" "A", "\xef\xbf\xbd" "A"},                                  // cut short by ASCII
      {"\xf0\x9f\x98" "A", "\xef\xbf\xbd" "A"},                          // one replacement per maximal subpart
      {"\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},            // overlong: each byte
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},            // surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
      {"\xc0\xaf\xff" "a", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "a"},
      {"\xe2\x82" "\xe2\x82\xac", "\xef\xbf\xbd\xe2\x82\xac"},            // a new lead ends the old character
      {"\xc3\x1b[1Cx", "\xef\xbf\xbd x"},                                // ESC ends it too, then acts
      {"a\xc2\x9b" "b", "ab"},                                           // C1 from UTF-8: nothing
  };
  for (const auto& [input, text] : cases) {
    SCOPED_TRACE(input);
    Term term(20, 2);
    term << input;
    EXPECT_EQ(term.t.rowText(0), text);
    // Byte by byte the same.
    Term bytes(20, 2);
    for (char ch : input) bytes << std::string(1, ch);
    EXPECT_EQ(bytes.t.rowText(0), text);
  }
}

TEST(TerminalText, WideCharactersTakeTwoColumns) {
  Term term(5, 3);
  term << "\xe4\xb8\xad" "a";
  EXPECT_EQ(term.t.cell(0, 0).ch, U'\u4e2d');
  EXPECT_EQ(term.t.cell(0, 0).width, 2);
  EXPECT_EQ(term.t.cell(0, 1).ch, 0U);
  EXPECT_EQ(term.t.cell(0, 1).width, 0);
  EXPECT_EQ(term.t.cell(0, 2).ch, U'a');
  EXPECT_EQ(term.cursor(), std::make_pair(0, 3));
  // Not fitting at the last column: wraps first, the column left blank.
  term << "\r\nabcd\xe4\xb8\xad";
  EXPECT_EQ(term.screen(), (Rows{"\xe4\xb8\xad" "a", "abcd", "\xe4\xb8\xad"}));
  EXPECT_TRUE(term.t.rowContinues(1));
  EXPECT_EQ(term.cursor(), std::make_pair(2, 2));
  // Ending exactly at the edge: a pending wrap, as for narrow text.
  term << "\x1b[3;4H\xe4\xb8\xad";
  EXPECT_EQ(term.cursor(), std::make_pair(2, 4));
  EXPECT_EQ(term.t.rowText(2), "\xe4\xb8\xad " "\xe4\xb8\xad");
  // The joined history line has no gap where the wide character wrapped.
  term << "\r\n\r\n\r\n";
  EXPECT_EQ(term.events.history[1], "abcd\xe4\xb8\xad \xe4\xb8\xad");
}

TEST(TerminalText, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xe4\xb8\xad\xe4\xb8\xad\rx", "x \xe4\xb8\xad"},
      {"\xe4\xb8\xad\xe4\xb8\xad\x1b[2Gx", " x\xe4\xb8\xad"},
      {"\xe4\xb8\xad\xe4\xb8\xad\x1b[2G\x1b[P", " \xe4\xb8\xad"},
      {"\xe4\xb8\xad\xe4\xb8\xad\x1b[2G\x1b[@", "   \xe4\xb8\xad"},
      {"\xe4\xb8\xad\xe4\xb8\xad\x1b[2G\x1b[X", "  \xe4\xb8\xad"},
      {"ab\xe4\xb8\xad\r\x1b[@", " ab\xe4\xb8\xad"},  // just fits (5 columns)
      {"abc\xe4\xb8\xad\r\x1b[@", " abc"},             // pushed half over the edge
  };
  for (const auto& [input, text] : cases) {
    SCOPED_TRACE(input);
    Term term(5, 2);
    term << input;
    EXPECT_EQ(term.t.rowText(0), text);
  }
}

TEST(TerminalText, CombiningMarksJoinThePreviousCell) {
  Term term(4, 3);
  term << "e\xcc\x81\xcc\xa3x";  // e + acute + dot below
  EXPECT_EQ(term.t.cell(0, 0).marks, U"\u0301\u0323");
  EXPECT_EQ(term.t.cell(0, 1).ch, U'x');
  EXPECT_EQ(term.t.rowText(0), "e\xcc\x81\xcc\xa3x");
  // On a wide character, after a pending wrap, zero-width format characters,
  // and a voicing mark from inside the wide kana block.
  term << "\r\n\xe4\xb8\xad\xcc\x81" "ab\xcc\x81\xe2\x80\x8b\r\n\xe3\x81\x8b\xe3\x82\x99";
  EXPECT_EQ(term.t.cell(1, 0).marks, U"\u0301");
  EXPECT_EQ(term.t.cell(1, 3).marks, U"\u0301\u200b");
  EXPECT_EQ(term.t.cell(2, 0).marks, U"\u3099");
  EXPECT_EQ(term.cursor(), std::make_pair(2, 2));
  // Without autowrap the cursor stays on the last column's character: the
  // mark still joins it, not the one before.
  term << "\x1b[?7l\r\nabcd\xcc\x81";
  EXPECT_EQ(term.t.cell(2, 3).marks, U"\u0301");
  EXPECT_TRUE(term.t.cell(2, 2).marks.empty());
  term << "\x1b[?7h\x1b[3;1H\x1b[K";
  // Overwriting the base drops its marks; a mark with nothing before it is dropped.
  term << "\r\xcc\x81y";
  EXPECT_EQ(term.t.rowText(2), "y");
  EXPECT_TRUE(term.t.cell(2, 0).marks.empty());
}

TEST(TerminalText, MarksOnOneCellAreCapped) {
  Term term(4, 2);
  term << "e";
  const std::string mark = "\xcc\x81";
  const std::string marks = repeat(mark, 16 * 1024);
  for (int i = 0; i < 8; ++i) term << marks;
  EXPECT_GT(term.t.cell(0, 0).marks.size(), 4U);
  EXPECT_LE(term.t.cell(0, 0).marks.size(), 64U);
}

TEST(TerminalResize, RowsLeavingTheTopBecomeHistory) {
  Term term(6, 5);
  term << "1\r\n2\r\n3\r\n4\r\n5";
  term.t.resize(4, 2);
  EXPECT_EQ(term.events.history, (Rows{"1", "2", "3"}));
  EXPECT_EQ(term.screen(), (Rows{"4", "5"}));
  EXPECT_EQ(term.cursor(), std::make_pair(1, 1));
  term.t.resize(8, 4);
  EXPECT_EQ(term.screen(), (Rows{"4", "5"}));
  EXPECT_EQ(term.t.rows(), 4);
  EXPECT_EQ(term.t.cols(), 8);
}

TEST(TerminalResize, BlankRowsBelowTheCursorGoFirst) {
  Term term(6, 6);
  term << "1\r\n2\r\n3\x1b[5;1Hx\x1b[2;1H";
  term.t.resize(6, 4);  // the blank row 6 goes, then row 1 leaves for row 5's text
  EXPECT_EQ(term.events.history, (Rows{"1"}));
  EXPECT_EQ(term.screen(), (Rows{"2", "3", "", "x"}));
  EXPECT_EQ(term.cursor(), std::make_pair(0, 0));
}

TEST(TerminalResize, ColumnsRewrapAndTheRegionResets) {
  Term term(6, 3);
  term << "\x1b[1;2rabcdef\r\n\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad";
  term.t.resize(3, 3);
  // Each wide character on a row of its own; "abcdef" left the top.
  EXPECT_EQ(term.screen(), (Rows{"\xe4\xb8\xad", "\xe4\xb8\xad", "\xe4\xb8\xad"}));
  EXPECT_EQ(term.events.history, (Rows{"abcdef"}));
  EXPECT_EQ(term.cursor(), std::make_pair(2, 2));
  term << "\r\n\r\n";
  EXPECT_EQ(term.events.history, (Rows{"abcdef"}));  // scrolls the whole screen again
  EXPECT_EQ(term.t.pendingHistory(), "\xe4\xb8\xad\xe4\xb8\xad");
  EXPECT_EQ(term.t.cell(0, 0).width, 2);
}

TEST(TerminalResize, AlternateScreenRowsAreNotHistory) {
  Term term(6, 4);
  term << "m1\r\nm2\x1b[?1049h\x1b[Ha1\r\na2\r\na3\r\na4";
  term.t.resize(6, 2);
  EXPECT_TRUE(term.events.history.empty());  // the main screen's cursor was on m2's row
  EXPECT_EQ(term.screen(), (Rows{"a3", "a4"}));
  term << "\x1b[?1049l";
  EXPECT_EQ(term.screen(), (Rows{"m1", "m2"}));
  EXPECT_EQ(term.cursor(), std::make_pair(1, 2));
}

TEST(TerminalLocalText, StartsAFreshLineWithModesReset) {
  struct Case {
    const char* name;
    std::string input;
    Rows screen;  // after the local text "L"
    int row;
  };
  const Case cases[] = {
      {"after text: next row", "abc", {"abc", "L"}, 1},
      {"at column 0 of a blank row: stays", "abc\r\n", {"abc", "L"}, 1},
      {"past column 0 of a blank row: next row", "   ", {"", "L"}, 1},
      {"unfinished OSC dropped", "ab\x1b]0;title without end", {"ab", "L"}, 1},
      {"unfinished CSI dropped", "ab\x1b[12", {"ab", "L"}, 1},
      {"cut UTF-8 dropped", "\xe4\xb8", {"L"}, 0},
      {"alternate screen left", "ab\x1b[?1049h\x1b[3;1Hfull screen", {"ab", "L"}, 1},
      {"modes reset", "ab\x1b[?7l\x1b[2;3r\x1b[?6h\x1b[?25l\x1b[?1h", {"ab", "L"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term term(10, 3);
    term << c.input;
    term.t.resetForLocalText();
    EXPECT_FALSE(term.t.alternateScreen());
    EXPECT_TRUE(term.t.cursorVisible());
    EXPECT_FALSE(term.t.applicationCursorKeys());
    EXPECT_EQ(term.cursor(), std::make_pair(c.row, 0));
    term << "L";
    EXPECT_EQ(term.screen(), c.screen);
  }
}

TEST(TerminalLocalText, ScrollsAtTheLastRowAndAutowrapIsBack) {
  Term term(4, 2);
  term << "a\r\nb\x1b[?7l";
  term.t.resetForLocalText();
  EXPECT_EQ(term.events.history, (Rows{"a"}));
  term << "wrap!";
  EXPECT_EQ(term.screen(), (Rows{"wrap", "!"}));
}

TEST(TerminalBadInput, EndlessStringsCostNothingAndEndCleanly) {
  const char* openers[] = {"\x1b]0;", "\x1bP1;2|", "\x1b_", "\x1b^", "\x1bX", "\x1b[?"};
  const std::string chunk = repeat("0123456789;:\xc3\xa9\x07", 4096);  // BEL ends only the OSC
  const std::string oscChunk = repeat("x", chunk.size());
  for (const char* opener : openers) {
    SCOPED_TRACE(opener);
    Term term(10, 3);
    term << "a" << opener;
    for (int i = 0; i < 32; ++i) term << (std::string(opener) == "\x1b]0;" ? oscChunk : chunk);  // 2 MB
    term << "\x1b\\b";
    EXPECT_EQ(term.screen(), (Rows{"ab"}));
  }
}

TEST(TerminalBadInput, RandomBytesKeepTheInvariants) {
  std::mt19937 rng(12345);
  Term term(20, 6);
  const std::string alphabet = "\x1b[;?0123456789HJKLMPSTXrhlmn@ABCDEGbcdf\r\n\b\t\x07\x18\x1a\x9b\xc3\xe4\xb8\xad\xcc\x81]P\\";
  for (int round = 0; round < 160; ++round) {  // over a megabyte
    std::string bytes(static_cast<std::size_t>(rng() % 16384), '\0');
    for (char& b : bytes) {
      const auto v = rng();
      b = v % 3 == 0 ? static_cast<char>(v >> 8) : alphabet[(v >> 8) % alphabet.size()];
    }
    term << bytes;
    if (round % 50 == 0) term.t.resize(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 12));
    if (round % 97 == 0) term.t.resetForLocalText();
    const auto c = term.t.cursor();
    ASSERT_GE(c.row, 0);
    ASSERT_LT(c.row, term.t.rows());
    ASSERT_GE(c.col, 0);
    ASSERT_LT(c.col, term.t.cols());
    ASSERT_GE(term.t.shownRows(), c.row + 1);
    ASSERT_LE(term.t.shownRows(), term.t.rows());
    for (int r = 0; round % 8 == 0 && r < term.t.rows(); ++r) {
      for (int col = 0; col < term.t.cols(); ++col) {
        const auto cell = term.t.cell(r, col);
        // A right half always follows its left half.
        if (cell.width == 0) {
          ASSERT_EQ(term.t.cell(r, col - 1).width, 2) << r << "," << col;
        }
        if (cell.width == 2) {
          ASSERT_EQ(term.t.cell(r, col + 1).width, 0) << r << "," << col;
        }
      }
    }
  }
  for (const std::string& line : term.events.history) ASSERT_LE(line.size(), (1U << 20) + 4096);
}

TEST(TerminalBadInput, RandomInputCutAnywhereActsAsWhole) {
  // Whole reads take the fast paths for text and control sequences; bytes
  // dribbled in a few at a time take the state machine. Both must agree.
  std::mt19937 rng(777);
  const std::string alphabet = "\x1b\x1b[[;?0123456789HJKLMPSTXbcdghlmnrsu@ABCDEGZ\r\n\b\t\x18\xc3\xa9\xe4\xb8\xad\xcc\x81]P\\7 abc";
  Term whole(16, 5);
  Term cut(16, 5);
  for (int round = 0; round < 48; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 4096), '\0');
    for (char& b : bytes) b = alphabet[rng() % alphabet.size()];
    whole << bytes;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = 1 + rng() % 7;
      cut << std::string_view(bytes).substr(at, n);
      at += n;
    }
    ASSERT_EQ(cut.screen(), whole.screen()) << round;
    ASSERT_EQ(cut.cursor(), whole.cursor()) << round;
  }
  EXPECT_FALSE(whole.events.history.empty());
  EXPECT_FALSE(whole.events.answers.empty());
  EXPECT_EQ(cut.events.history, whole.events.history);
  EXPECT_EQ(cut.events.answers, whole.events.answers);
  EXPECT_EQ(cut.events.clears, whole.events.clears);
}

TEST(TerminalBadInput, SizesAreClamped) {
  Recorder events;
  Terminal t(0, 5000, events);
  EXPECT_EQ(t.cols(), 1);
  EXPECT_EQ(t.rows(), 1000);
  t.feed("\xe4\xb8\xad" "ab");  // a wide character on one column has nowhere to go
  EXPECT_EQ(t.rowText(0), "a");
  EXPECT_EQ(t.rowText(1), "b");
  t.resize(-3, 0);
  EXPECT_EQ(t.rows(), 1);
}

}  // namespace
