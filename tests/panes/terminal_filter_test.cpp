/*
 * Feeds raw terminal output to sanitizeTerminal and compares the text and clear flags that come
 * back. The parser's place inside an escape sequence is an int that the caller owns and passes to
 * each call, so a sequence may be cut anywhere between chunks. The table joins the results of a
 * case's chunks; the tests after it look at the state itself and at a sequence that stays open for
 * megabytes.
 */
#include "panes/terminal_filter.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>


namespace skarvell {
namespace {

struct FilterCase {
  const char* name;
  std::vector<std::string> chunks;  // fed in order with one carried state
  std::string shown;
  bool clear = false;  // any chunk reported a clear
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FilterTable, CleansChunks) {
  const FilterCase& c = GetParam();
  int ansi = 0;
  std::string shown;
  bool clear = false;
  for (const auto& chunk : c.chunks) {
    SanitizedText out = sanitizeTerminal(ansi, chunk);
    shown += out.text;
    // A clear reported by an early chunk has to survive later chunks that report none.
    clear = clear || out.clear;
  }
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(clear, c.clear);
  EXPECT_GE(ansi, 0);
  EXPECT_LE(ansi, 4);
}

// A std::string, so that + can join it to literals. Some literals below are split after a hex
// escape because \x takes every hex digit that follows: "\x07after" would draw the a and f into
// the number.
const std::string esc = "\x1b";

// A CR at the end of a chunk becomes CR LF at once, so "a\r" then "\nb" gives two line breaks,
// while "a\r\nb" in one chunk gives one. ControlBytesDropped passes its length, 14, because a NUL
// among the bytes would otherwise end the string early.
INSTANTIATE_TEST_SUITE_P(
    Sanitize, FilterTable,
    ::testing::Values(
        FilterCase{"CrLf", {"a\r\nb"}, "a\r\nb"},
        FilterCase{"LoneLf", {"a\nb"}, "a\r\nb"},
        FilterCase{"LoneCr", {"a\rb"}, "a\r\nb"},
        FilterCase{"CrCrLf", {"a\r\r\nb"}, "a\r\n\r\nb"},
        FilterCase{"LfCr", {"a\n\rb"}, "a\r\n\r\nb"},
        FilterCase{"CrEndsChunkThenLf", {"a\r", "\nb"}, "a\r\n\r\nb"},
        FilterCase{"SplitCsi", {esc + "[3", "1mX"}, "X"},
        FilterCase{"SplitAfterEsc", {"a" + esc, "[0mb"}, "ab"},
        FilterCase{"OscBel", {esc + "]0;title\x07" "after"}, "after"},
        FilterCase{"OscSt", {esc + "]0;title" + esc + "\\after"}, "after"},
        FilterCase{"OscSplitInsideSt", {esc + "]0;t" + esc, "\\x"}, "x"},
        FilterCase{"OscEscOtherStaysInOsc", {esc + "]0;t" + esc + "x still title\x07" "y"}, "y"},
        FilterCase{"EscCharsetDesignation", {esc + "(B"}, "B"},
        FilterCase{"EscOtherDropsOneByte", {esc + "7text"}, "text"},
        FilterCase{"ControlBytesDropped", {std::string("a\x07" "b\x08" "c\0d\x0b\x0c\x0e\x1a\x1c\x1f" "e", 14)},
                   "abcde"},
        FilterCase{"TabAndDelKept", {"a\tb\x7f" "c"}, "a\tb\x7f" "c"},
        FilterCase{"HighBytesKept", {"\xc3\xa9\xe2\x94\x80\xff\x80"}, "\xc3\xa9\xe2\x94\x80\xff\x80"},
        // Long runs are copied a word at a time: a control byte anywhere in a
        // word, and high bytes beside it, still take the byte-wise path.
        FilterCase{"LongRunsWithControlsInsideWords",
                   {"0123456789abcdef\x01ghijklm\tnopqrstu\xff\x80\x1f\x20vwxyz01234567" + esc + "[1m89\n"},
                   "0123456789abcdefghijklm\tnopqrstu\xff\x80 vwxyz0123456789\r\n"},
        FilterCase{"CsiParamsAndControlsDropped", {esc + "[1;2\r\n\x07?mZ"}, "Z"},
        FilterCase{"ClearPlain", {esc + "[J"}, "", true},
        FilterCase{"ClearWithParams", {"abc" + esc + "[2Jdef"}, "abcdef", true},
        FilterCase{"ClearThree", {esc + "[3J"}, "", true},
        FilterCase{"ClearSplit", {esc + "[", "0", "J!"}, "!", true},
        FilterCase{"OtherFinalNoClear", {esc + "[2K" + esc + "[H"}, "", false},
        FilterCase{"JOutsideSequenceIsText", {"J" + esc + "]J\x07"}, "J", false}),
    [](const auto& p) { return std::string(p.param.name); });

// Each filter (each log) carries its own state.
TEST(Sanitize, StateCarriedPerFilter) {
  int a = 0, b = 0;
  sanitizeTerminal(a, esc + "[3");
  EXPECT_EQ(a, ansiCsi);
  EXPECT_EQ(b, ansiPlain);
  // b never saw the opening ESC [, so these bytes are plain text to it; a ends its sequence at the
  // m and shows X alone.
  EXPECT_EQ(sanitizeTerminal(b, "1mX").text, "1mX");
  EXPECT_EQ(sanitizeTerminal(a, "1mX").text, "X");
  sanitizeTerminal(a, esc + "]");
  EXPECT_EQ(a, ansiOsc);
  sanitizeTerminal(a, esc);
  EXPECT_EQ(a, ansiOscEscape);
}

TEST(Sanitize, EndlessSequenceSwallowsEverything) {
  int ansi = 0;
  const std::string open = esc + "]";
  EXPECT_EQ(sanitizeTerminal(ansi, open).text, "");
  // Eight rounds of 1 MiB, 8,388,608 bytes in all, must leave the sequence open and show nothing;
  // the BEL then closes it.
  const std::string junk(1 << 20, 'x');
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sanitizeTerminal(ansi, junk).text, "");
  EXPECT_EQ(sanitizeTerminal(ansi, "\x07ok").text, "ok");
}

}  // namespace
}  // namespace skarvell
