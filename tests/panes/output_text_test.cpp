#include "panes/output_text.hpp"

#include "panes/pane_terminal.hpp"
#include "terminal/style_marks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace skarvell {
namespace {

// Chunks fed in order through one carry: what comes out, and what is held.
struct Utf8Case {
  const char* name;
  std::vector<std::string> chunks;
  std::string out;
  std::string held;
};

const std::string fffd = "\xef\xbf\xbd";

TEST(AppendValidUtf8, RepairsAndCarries) {
  const Utf8Case cases[] = {
      {"Ascii", {"plain text"}, "plain text", ""},
      {"Valid", {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", ""},
      {"SplitTwoWays", {"a\xe2", "\x82", "\xac" "b"}, "a\xe2\x82\xac" "b", ""},
      {"SplitFourByte", {"\xf0\x9f", "\x98\x80!"}, "\xf0\x9f\x98\x80!", ""},
      {"HeldAtTheEnd", {"x\xf0\x9f\x98"}, "x", "\xf0\x9f\x98"},
      {"StrayBytes", {"\x80" "a\xff\xc0\xaf"}, fffd + "a" + fffd + fffd + fffd, ""},
      {"CutShortInOneChunk", {"\xe2\x82" "A"}, fffd + fffd + "A", ""},
      {"CutShortAcrossChunks", {"\xe2\x82", "A"}, fffd + fffd + "A", ""},
      {"Surrogate", {"\xed\xa0\x80"}, fffd + fffd + fffd, ""},
      {"Overlong", {"\xe0\x80\xaf"}, fffd + fffd + fffd, ""},
      {"BeyondU10FFFF", {"\xf4\x90\x80\x80"}, fffd + fffd + fffd + fffd, ""},
      {"EmptyChunkKeepsCarry", {"\xc3", "", "\xa9"}, "\xc3\xa9", ""},
  };
  for (const Utf8Case& c : cases) {
    std::string out, carry;
    for (const auto& chunk : c.chunks) appendValidUtf8(out, carry, chunk);
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(carry, c.held) << c.name;
  }
}

TEST(ViewPieces, CountAsTheViewDoes) {
  const std::string text = "ab\r\nc\xc3\xa9\xf0\x9f\x98\x80\r\nd";
  EXPECT_EQ(viewCharsOf(text), 9u);  // a b CR c é two units CR d
  // Never between CR and LF, nor inside a code point.
  EXPECT_EQ(viewPieceOf(text, 3).bytes, 4u);
  EXPECT_EQ(viewPieceOf(text, 3).chars, 3u);
  EXPECT_EQ(viewPieceOf(text, 5).bytes, 7u);
  EXPECT_EQ(viewPieceOf(text, 6).bytes, 11u);  // the pair counts two, taken whole
  EXPECT_EQ(viewPieceFromEnd(text, 2).bytes, 3u);
  EXPECT_EQ(viewPieceFromEnd(text, 3).bytes, 7u);
  EXPECT_EQ(viewPieceFromEnd(text, 3).chars, 4u);
  EXPECT_EQ(viewPieceOf(text, 0).chars, 1u);  // a non-empty text gives at least one
  EXPECT_EQ(lastCodePointsStart(text, 3), 11u);  // CR LF d
  EXPECT_EQ(lastCodePointsStart(text, 100), 0u);
}

std::string mark(const term::CellStyle& style) {
  std::string m;
  term::appendStyleMark(m, style);
  return m;
}

const term::CellStyle red{term::CellColor::index(1), {}, 0};

TEST(ViewPieces, StyleMarksCountAsNothing) {
  // "ab" red "cé" CR LF default "d": marks neither count nor get cut.
  const std::string text = "ab" + mark(red) + "c\xc3\xa9\r\n" + mark({}) + "d";
  EXPECT_EQ(viewCharsOf(text), 6u);
  EXPECT_EQ(viewPieceOf(text, 2).bytes, 2u);
  EXPECT_EQ(viewPieceOf(text, 3).bytes, 2u + term::markSize + 1);
  EXPECT_EQ(viewPieceFromEnd(text, 1).bytes, 1u);
  EXPECT_EQ(viewPieceFromEnd(text, 2).chars, 2u);
  EXPECT_EQ(viewPieceFromEnd(text, 2).bytes, 3u + term::markSize);
  EXPECT_EQ(viewPieceFromEnd(text, 6).bytes, text.size());
}

TEST(ViewLines, PiecesOfALongLineKeepTheirStyle) {
  // A red run cut by the view's line length goes on red in the next piece,
  // and plain text before any mark stays plain.
  const std::string line = "xy" + mark(red) + "abcdef";
  std::string out;
  appendViewLine(out, line, 4);
  const std::string want = "xy" + mark(red) + "ab\r\n" + mark(red) + "cdef\r\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(term::plainText(out), "xyab\r\ncdef\r\n");

  std::string rest;
  appendStyledFrom(rest, line, 2 + term::markSize + 3);  // inside the red run
  EXPECT_EQ(rest, mark(red) + "def");
  rest.clear();
  appendStyledFrom(rest, line, 1);  // before any mark
  EXPECT_EQ(rest, "y" + mark(red) + "abcdef");
}

TEST(ViewLines, ALineOfManyRunsGoesInPiecesOfAtMostSoManyMarks) {
  // A colour on every cell: 300 runs of one character each.
  std::string line, plain;
  for (int i = 0; i < 300; ++i) {
    line += mark({term::CellColor::index(1 + i % 7), {}, 0}) + "x";
    plain += "x";
  }
  std::string out;
  appendViewLine(out, line, viewLineMost);
  std::size_t pieces = 0, joined = 0;
  for (std::size_t at = 0; at < out.size(); ++pieces) {
    const std::size_t end = out.find("\r\n", at);
    const std::string_view piece(out.data() + at, end - at);
    EXPECT_LE(static_cast<std::size_t>(std::count(piece.begin(), piece.end(), term::markLead)), viewLineMostMarks);
    joined += term::plainText(piece).size();
    at = end + 2;
  }
  EXPECT_EQ(pieces, 3u);
  EXPECT_EQ(joined, plain.size());
  std::string unbroken = term::plainText(out);
  std::erase(unbroken, '\r');
  std::erase(unbroken, '\n');
  EXPECT_EQ(unbroken, plain);
}

}  // namespace
}  // namespace skarvell
