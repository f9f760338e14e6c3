// Our terminal against a reference: libvterm 0.1.4 is fed the same bytes at
// the same size, and every cell's text and rendition (colours as default,
// palette index or RGB; bold, italic, underline, reverse, strikethrough,
// conceal), the cursor, the modes a pane's owner reads (the screen-wide
// reverse too) and the answers to cursor reports must agree. Inputs come from the
// grammar of the sequences our terminal honours (support/vt_grammar.hpp),
// each fed to ours whole and again cut at random points.
//
// Where our terminal departs from libvterm on purpose (mostly where libvterm
// 0.1.4 departs from a VT and xterm), the reference is given an input meaning
// the same to it: kDepartures below shows each, and the grammar applies them
// (support/vt_grammar.cpp says why at each). The comparison itself leaves out
// only (support/vterm_oracle.cpp):
// - the history: ED 2, ED 3 and RIS also empty the pane's, which the screen
//   does not show, and libvterm's scrollback is not compared at all;
// - marks past the fifth on a character, which libvterm drops;
// - the other half of a wide character written half over, which libvterm
//   leaves standing and ours blanks;
// - the cursor after a wide character filling the last two columns: libvterm
//   puts it on the left half, ours in the last column;
// - the answer to DSR 6 under DECOM, which libvterm counts from the top of
//   the screen: answers are compared in cases that never turn DECOM on;
// - U+FFFE and U+FFFF, which libvterm shows as U+FFFD and ours as they came
//   (valid UTF-8, characters Unicode lets be interchanged);
// - faint and blink, which libvterm 0.1.4 cannot report as ours keeps them
//   (it ignores SGR 2 and SGR 6), and the kind of underline (ours keeps one
//   flag for single, double and styled ones);
// - the attributes other than the colours on the blanks that erasing and
//   editing make: libvterm gives them the whole rendition in force, ours
//   (as xterm) its colours only;
// - the rendition of a wide character's right half, which libvterm leaves as
//   the cell had it: it is compared with the left half's.
// libvterm 0.1.4 keeps no conceal: the reference is given a font number in
// its place (vtgrammar::kConcealOn), which it keeps with each cell.
// Noise is held to characters one column wide in both terminals (their width
// tables differ), also where tokens spell a character together
// (vtgrammar::joined()).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/vt_grammar.hpp"
#include "support/vterm_oracle.hpp"
#include "terminal/terminal.hpp"

namespace {

using skarvell::Terminal;
using skarvell::oracle::RecordingEvents;
using skarvell::oracle::Reference;
using skarvell::vtgrammar::Input;
using namespace std::string_view_literals;

// Feeds ours in pieces whose ends come from `cuts`: mostly single bytes and
// short runs, so every sequence gets cut somewhere.
void feedInPieces(Terminal& t, std::string_view bytes, skarvell::vtgrammar::Choices& cuts) {
  while (!bytes.empty()) {
    const std::size_t n = cuts.next(4) == 0 ? 1 + cuts.next(static_cast<unsigned>(bytes.size())) : 1 + cuts.next(3);
    const std::size_t take = n < bytes.size() ? n : bytes.size();
    t.feed(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

// Empty when ours, fed whole and fed in pieces, agrees with libvterm.
std::string mismatch(int cols, int rows, const Input& in, std::uint64_t cutSeed) {
  Reference ref(cols, rows);
  ref.feed(in.oracle);
  const auto expected = ref.snapshot();
  const auto options = skarvell::oracle::optionsFor(in.ours);

  RecordingEvents events;
  Terminal whole(cols, rows, events);
  whole.feed(in.ours);
  std::string diff = compare(skarvell::oracle::snapshotOf(whole, events), expected, options);
  if (!diff.empty()) return "fed whole:\n" + diff;

  RecordingEvents pieceEvents;
  Terminal pieces(cols, rows, pieceEvents);
  skarvell::vtgrammar::SeededChoices cuts(cutSeed);
  feedInPieces(pieces, in.ours, cuts);
  diff = compare(skarvell::oracle::snapshotOf(pieces, pieceEvents), expected, options);
  if (!diff.empty()) return "fed in pieces (cut seed " + std::to_string(cutSeed) + "):\n" + diff;
  return {};
}

std::string describe(int cols, int rows, const Input& in) {
  std::string s = std::to_string(cols) + "x" + std::to_string(rows) + " \"" + skarvell::vtgrammar::escaped(in.ours) + "\"";
  if (in.oracle != in.ours) s += " (libvterm given \"" + skarvell::vtgrammar::escaped(in.oracle) + "\")";
  return s;
}

// Drops tokens, one at a time, while the case still fails: what is left is
// the input to report. Tokens that change the modes stay, so the case stays
// one the grammar can make.
std::vector<Input> shrunk(int cols, int rows, std::vector<Input> tokens, std::uint64_t cutSeed) {
  for (std::size_t i = tokens.size(); i-- > 0;) {
    if (tokens.size() == 1) break;
    if (tokens[i].stateful) continue;
    auto fewer = tokens;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (!mismatch(cols, rows, skarvell::vtgrammar::joined(fewer), cutSeed).empty()) tokens = std::move(fewer);
  }
  return tokens;
}

struct HandCase {
  const char* name;
  int cols;
  int rows;
  std::string_view bytes;
  // For the reference where it differs: conceal reaches libvterm as a font
  // (vtgrammar::kConcealOn), as the grammar gives it.
  std::string_view oracle = {};
};

// What real programs send: a shell's line editing, a full-screen program's
// redraws, the edges where terminals tend to differ.
const HandCase kHandCases[] = {
    {"shell line edit", 40, 6,
     "user@host:~$ ecoh\b\b\x1b[Kho helo\b\b\x1b[1@l\x1b[C\x1b[C\r\nhello\r\nuser@host:~$ "
     "\r\x1b[Kuser@host:~$ echo hello\x1b[5D\x1b[P\x1b[4Pworld\r\nworld\r\nuser@host:~$ "},
    {"full-screen redraw", 30, 8,
     "before\r\n\x1b[?1049h\x1b[H\x1b[2J\x1b[1;7r"
     "\x1b[1;1Hline one\x1b[K\x1b[2;1Hline two\x1b[K\x1b[7;1Hlast in region\x1b[K"
     "\x1b[8;1H\x1b[7m-- status --\x1b[0m\x1b[K\x1b[7;1H\nscrolled\x1b[K\x1b[3;1H\x1b[2Linserted\x1b[K"
     "\x1b[1;1H\x1bM\x1b[r\x1b[8;1H"},
    {"full-screen program exits", 30, 8,
     "before\r\n\x1b[?1049h\x1b[H\x1b[2Jinside\x1b[?1049lafter"},
    {"line exactly as wide as the screen, then CR LF", 10, 3, "0123456789\r\nnext"},
    {"pending wrap then CUB", 10, 3, "0123456789\x1b[DX"},
    {"pending wrap then BS", 10, 3, "0123456789\bX"},
    {"pending wrap then CR", 10, 3, "0123456789\rX"},
    {"pending wrap then a tab", 10, 3, "0123456789\tX"},
    {"1049 on when the alternate screen is on already saves the cursor again and clears it, as in xterm", 10, 4,
     "ab\x1b[?1049h\x1b[2;2Hxy\x1b[?1049h\x1b[3;3Hz"},
    {"1049 off on the main screen restores the saved cursor, as in xterm", 10, 4,
     "\x1b[2;3H\x1b[?1049h\x1b[3;4Hq\x1b[?1047l\x1b[?1049lZ"},
    {"wide character at the last column wraps", 5, 3, "abcd\xe4\xb8\x80Z"},
    {"wide characters and marks", 12, 3, "a\xcc\x81\xe7\x95\x8c\xe4\xb8\x80" "e\xcc\x88\xcc\xb2|"},
    {"custom tab stops", 30, 3, "\x1b[3g\x1b[5G\x1bH\x1b[12G\x1bH\r\tA\tB\tC\x1b[1;30H\tD"},
    {"origin mode", 20, 8, "\x1b[3;6r\x1b[?6h\x1b[HA\x1b[99;99HB\x1b[?6l\x1b[HC"},
    {"insert and delete in a scroll region", 10, 6,
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[3H\x1b[2L\x1b[5H\x1b[M\x1b[2S\x1b[T\x1b[r"},
    {"scrolling off the top", 10, 3, "1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b" "D\x1b" "D\x1b" "E\x1bM\x1bM\x1bM"},
    {"save and restore across modes", 10, 4, "\x1b[2;3H\x1b" "7\x1b[?6h\x1b[4;1Hx\x1b" "8y"},
    {"without autowrap a mark joins the character just written in the last column", 5, 2,
     "\x1b[?7labcde\xcc\x81\r\n12345\xcc\x81"},
    {"autowrap off", 6, 3, "\x1b[?7labcdefghij\x1b[?7h\r\nabcdefghij"},
    {"OSC title and DCS", 20, 3, "a\x1b]0;title\x07" "b\x1b]2;t\x1b\\c\x1bPq#0;2;0;0;0\x1b\\d"},
    {"cursor reports", 10, 4, "\x1b[2;3H\x1b[6n\x1b[5n\x1b[99;99H\x1b[6n"},
    // Renditions.
    {"colours: the 16, 256 and RGB, with semicolons and colons", 16, 1,
     "\x1b[31mA\x1b[92mB\x1b[44mC\x1b[103mD\x1b[39;49mE\x1b[38;5;196mF\x1b[48;5;17mG\x1b[38;2;1;2;3mH"
     "\x1b[48:2::4:5:6mI\x1b[38:2:7:8:9mJ\x1b[38:5:100mK\x1b[37;40mL\x1b[97;107mM\x1b[mN",
     "\x1b[31mA\x1b[92mB\x1b[44mC\x1b[103mD\x1b[39;49mE\x1b[38;5;196mF\x1b[48;5;17mG\x1b[38;2;1;2;3mH"
     "\x1b[48:2:4:5:6mI\x1b[38:2:7:8:9mJ\x1b[38:5:100mK\x1b[37;40mL\x1b[97;107mM\x1b[mN"},
    {"attributes on and off", 16, 1,
     "\x1b[1mA\x1b[3mB\x1b[4mC\x1b[7mD\x1b[8mE\x1b[9mF\x1b[22mG\x1b[23mH\x1b[24mI\x1b[27mJ\x1b[28mK\x1b[29mL"
     "\x1b[1;3;4;7;8;9mM\x1b[0mN\x1b[7;8m\x1b[mO",
     "\x1b[1mA\x1b[3mB\x1b[4mC\x1b[7mD\x1b[11mE\x1b[9mF\x1b[22mG\x1b[23mH\x1b[24mI\x1b[27mJ\x1b[10mK\x1b[29mL"
     "\x1b[1;3;4;7;11;9mM\x1b[0mN\x1b[7;11m\x1b[mO"},
    {"underline styles are one underline; 21 is a double one", 10, 1,
     "\x1b[4:0mA\x1b[4:1mB\x1b[4:2mC\x1b[4:3mD\x1b[4:0mE\x1b[21mF\x1b[24mG\x1b[4;21;24mH"},
    {"lists with empty parameters, and an empty SGR", 10, 1, "\x1b[1;4;31;48;5;22mA\x1b[;3mB\x1b[1;;4mC\x1b[7m\x1b[mD"},
    {"erasing and editing with a background set", 10, 5,
     "0123456789\r\n0123456789\r\n0123456789\r\n0123456789\r\n01234\x1b[44;1m\x1b[1;4H\x1b[K\x1b[2;4H\x1b[1K"
     "\x1b[3;4H\x1b[2X\x1b[3;8H\x1b[2@\x1b[4;2H\x1b[3P\x1b[5;3H\x1b[J\x1b[42m\x1b[4;1H\x1b[2K"},
    {"lines scrolled in with a background", 6, 5,
     "a\r\nb\r\nc\r\nd\r\ne\x1b[48;2;9;8;7m\x1b[2;4r\x1b[4;1H\n\x1b[S\x1b[T\x1b[3;1H\x1b[L\x1b[M\x1b[r\x1b[5;1H\n"
     "\x1b[45m\x1bM\x1b[H\x1bM"},
    {"the screen-wide reverse mode, with reversed cells", 6, 2, "\x1b[?5hA\x1b[7mB\x1b[?5l\x1b[27mC\x1b[?5h\x1b[?5h"},
    {"DECSC and DECRC keep the rendition", 8, 1, "\x1b[1;31;44m\x1b" "7\x1b[0m\x1b[4GA\x1b" "8B\x1b[38;5;9m\x1b" "7\x1b[m\x1b[6GC\x1b" "8D"},
    {"line graphics in G0 and in G1 shifted in", 24, 2,
     "\x1b(0_`abcdefghijklmnopqrstu\r\nvwxyz{|}~\x1b(Bq\x1b)0\x0eqx\x0fq\x1b)B\x0eq\x0f",
     "\x1b(0 `abcdefghijklmnopqrstu\r\nvwx\u2264\u2265\0{|}~\x1b(Bq\x1b)0\x0eqx\x0fq\x1b)B\x0eq\x0f"sv},
};

TEST(TerminalOracle, HandWrittenCasesMatchLibvterm) {
  for (const HandCase& c : kHandCases) {
    const Input in{std::string(c.bytes), std::string(c.oracle.empty() ? c.bytes : c.oracle)};
    const std::string diff = mismatch(c.cols, c.rows, in, 1);
    EXPECT_TRUE(diff.empty()) << c.name << ": " << describe(c.cols, c.rows, in) << "\n" << diff;
  }
}

// Where ours departs from libvterm 0.1.4 on purpose, what the same input
// means to libvterm; the grammar gives the reference these same rewrites.
struct Departure {
  const char* why;
  std::string_view ours;
  std::string_view oracle;
};

const Departure kDepartures[] = {
    {"ED 3 empties the whole pane, screen and history, as the pane always did; xterm and libvterm 0.1.4 "
     "erase only the scrollback",
     "ab\r\ncd\x1b[3Jx", "ab\r\ncd\x1b[2Jx"},
    {"APC, PM and SOS strings are swallowed as a VT500 parser does; libvterm 0.1.4 prints their body",
     "a\x1b_apc body\x1b\\b\x1b^pm\x1b\\c\x1bXsos\x1b\\d", "abcd"},
    {"CSI s and CSI u save and restore the cursor; libvterm 0.1.4 takes CSI s for DECSLRM and lacks CSI u",
     "ab\x1b[sxy\x1b[Hz\x1b[uQ", "ab\x1b" "7xy\x1b[Hz\x1b" "8Q"},
    {"a broken UTF-8 sequence shows one U+FFFD per maximal subpart; libvterm 0.1.4 shows one in all",
     "a\xed\xa0\x80" "b\xe0\x80\xaf" "c\xf4\x90\x80\x80" "d",
     "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
     "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "d"},
    {"C1 controls that come as UTF-8 are not honoured; libvterm 0.1.4 acts on them", "a\xc2\x9b" "2Cb", "a2Cb"},
    {"erasing ends a pending wrap, as in xterm; libvterm 0.1.4 wraps the next character still",
     "abcdefghijklmnopqrst\x1b[KX", "abcdefghijklmnopqrst\x1b[K\x1b[20GX"},
    {"a line feed that scrolls ends a pending wrap, as in a VT; libvterm 0.1.4 wraps the next character still",
     "\x1b[4;1Habcdefghijklmnopqrst\nX", "\x1b[4;1Habcdefghijklmnopqrst\n\x1b[20GX"},
    {"CUU and CUD stop at the margins, as on a VT100; libvterm 0.1.4 only under origin mode",
     "\x1b[2;3r\x1b[3;1H\x1b[9AX\x1b[9BY", "\x1b[2;3r\x1b[3;1H\x1b[2dX\x1b[3dY"},
    {"ICH and DCH work outside the scroll region, as in xterm; libvterm 0.1.4 ignores them there",
     "abc\x1b[2;3r\x1b[1;1H\x1b[@\x1b[4;1Hxyz\x1b[4;1H\x1b[P",
     "abc\x1b[1;1H\x1b[@\x1b[4;1Hxyz\x1b[4;1H\x1b[P\x1b[2;3r\x1b[4;1H"},
    {"a bottom margin of 0 means the last row, as in xterm; libvterm 0.1.4 takes it for a row above the top",
     "top\x1b[2;0r\x1b[4;1H\nX", "top\x1b[2;4r\x1b[4;1H\nX"},
    {"ICH ends a pending wrap, as in xterm", "abcdefghijklmnopqrst\x1b[@X", "abcdefghijklmnopqrst\x1b[@\x1b[20GX"},
    {"IL and DL put the cursor in the first column, as a VT102 does; libvterm 0.1.4 leaves the column",
     "ab\x1b[2;5H\x1b[LX\x1b[MY", "ab\x1b[2;5H\x1b[L\rX\x1b[M\rY"},
    {"a scroll region of less than two rows is ignored, as in xterm; libvterm 0.1.4 resets the region and "
     "homes the cursor",
     "\x1b[2;3r\x1b[3;5H\x1b[3;2rX\x1b[4;4rY", "\x1b[2;3r\x1b[3;5HXY"},
    {"DECSC saves a pending wrap and origin mode with the cursor, as in xterm; libvterm 0.1.4 neither",
     "abcdefghijklmnopqrst\x1b" "7\x1b[H\x1b" "8X\x1b[2;3r\x1b" "7\x1b[?6h\x1b" "8\x1b[HY",
     "abcdefghijklmnopqrst\x1b" "7\x1b[H\x1b" "8tX\x1b[2;3r\x1b" "7\x1b[?6h\x1b" "8\x1b[?6l\x1b[HY"},
    {"each screen has its own saved cursor, as in xterm; libvterm 0.1.4 keeps one for both",
     "\x1b[2;2H\x1b" "7\x1b[?1047h\x1b[3;3H\x1b" "7\x1b[?1047l\x1b" "8X",
     "\x1b[2;2H\x1b" "7\x1b[?1047h\x1b[3;3H\x1b" "7\x1b[?1047l\x1b[2;2HX"},
    {"RIS forgets the saved cursor; libvterm 0.1.4 keeps it", "\x1b[2;2H\x1b" "7\x1b" "c\x1b" "8X",
     "\x1b[2;2H\x1b" "7\x1b" "cX"},
    {"mode 47 switches screens and keeps the alternate screen's text for the next visit, as in xterm; "
     "libvterm 0.1.4 knows no mode 47",
     "ab\x1b[?47hxy\x1b[?47l\x1b[?47h", "ab\x1b[?1047hxy"},
    {"entering the alternate screen again keeps its text, as in xterm; libvterm 0.1.4 clears it",
     "\x1b[?1047hxy\x1b[?1047h", "\x1b[?1047hxy"},
    {"without autowrap a wide character that does not fit takes the last two columns; libvterm 0.1.4 wraps it",
     "\x1b[19G\x1b[?7l\xe4\xb8\x80\xe7\x95\x8c",
     "\x1b[19G\xe4\xb8\x80\r\n\x1b[?7l\x1b[A\x1b[19G\xe7\x95\x8c\x1b[20G"},
    {"DECRC restores the character sets saved with the cursor, as a VT100 and xterm do; libvterm 0.1.4 leaves them",
     "\x1b(0\x1b)0\x0e\x1b" "7\x1b(B\x0fq\x1b" "8q", "\x1b(0\x1b)0\x0e\x1b" "7\x1b(B\x0fq\x1b" "8\x1b(0\x1b)0\x0eq"},
    {"RGB in the colon form with its colour space, as ITU T.416 has it, is read past the colour space; libvterm "
     "0.1.4 takes the colour space for the red",
     "\x1b[38:2::1:2:3mA\x1b[48:2::4:5:6mB", "\x1b[38:2:1:2:3mA\x1b[48:2:4:5:6mB"},
    {"DECALN fills the screen with E in the default rendition, resets the margins and homes the cursor, as xterm "
     "does; libvterm 0.1.4 fills it in the rendition in force and moves nothing",
     "\x1b[2;3r\x1b[31;4;48;2;1;2;3m\x1b[3;4H\x1b#8X\nY", "\x1b[2;3r\x1b[3;4H\x1b[m\x1b#8\x1b[r\x1b[31;4;48;2;1;2;3mX\nY"},
    {"in the line-drawing set 0x5F is a blank, as in xterm, and y and z are U+2264 and U+2265, the signs xterm "
     "shows; libvterm 0.1.4 leaves the underscore and has the slanted U+2A7D and U+2A7E",
     "\x1b(0_xyz\x1b)0\x0e_yz\x0f\x1b(B_yz", "\x1b(0 x\u2264\u2265\x1b)0\x0e \u2264\u2265\x0f\x1b(B_yz"},
    {"DECRC with nothing saved restores the default rendition, as xterm does; libvterm 0.1.4 restores black on black",
     "\x1b[31;1;44mA\x1b" "8B", "\x1b[31;1;44mA\x1b" "8\x1b[?25h\x1b[mB"},
    {"after a UTF-8 character ASCII still goes through the line-drawing set, as in xterm; libvterm 0.1.4 reads it "
     "as UTF-8 till the next control",
     "\x1b(0q\xc3\xa9qx\rq", "\x1b(0q\xc3\xa9\0qx\rq"sv},
    {"SGR 38 or 48 with nothing after it sets nothing, as in xterm; libvterm 0.1.4 reads a colour from the "
     "parameters an earlier sequence left in its buffer",
     "A\x1b[1;1;5;12H\x1b[1;38mB\x1b[1;3;5;13H\x1b[4;48mC", "A\x1b[1;1;5;12H\x1b[1mB\x1b[1;3;5;13H\x1b[4mC"},
    {"RIS turns the screen-wide reverse mode off, as in xterm; libvterm 0.1.4 keeps the screen reversed",
     "\x1b[?5hab\x1b" "cc", "\x1b[?5hab\x1b[?5l\x1b" "cc"},
    {"both halves of a wide character take its rendition, as in xterm; libvterm 0.1.4 leaves the right half's as "
     "it was (the comparison takes the left half's for it)",
     "\x1b[44;7m\xe4\xb8\x80\x1b[m\xe7\x95\x8c", "\x1b[44;7m\xe4\xb8\x80\x1b[m\xe7\x95\x8c"},
    {"DECRQSS goes unanswered, as no DCS is honoured; libvterm 0.1.4 answers some settings and crashes on others",
     "a\x1bP$qm\x1b\\b\x1bP$q\"p\x1b\\c", "abc"},
};

TEST(TerminalOracle, DeliberateDeparturesMeanWhatLibvtermDoesWithTheirEquivalent) {
  for (const Departure& d : kDepartures) {
    const Input in{std::string(d.ours), std::string(d.oracle)};
    const std::string diff = mismatch(20, 4, in, 1);
    EXPECT_TRUE(diff.empty()) << d.why << ": " << describe(20, 4, in) << "\n" << diff;
  }
}

// Inputs the fuzzer once reported, as the grammar's choices (with noise),
// and the bytes ours is given for them: what the grammar makes of tokens
// that together spell what no token alone may hold.
struct GrammarCase {
  const char* what;
  int cols;
  int rows;
  std::vector<std::uint8_t> choices;
  std::string_view ours;
};

const GrammarCase kGrammarCases[] = {
    {"two noise tokens spell a wide character after autowrap went off", 5, 2,
     {16, 0, 0, 0, 0, 3, 1, 'a' - ' ', 'b' - ' ', 'c' - ' ', 'd' - ' ', 24, 0, 0xe4, 24, 1, 0xb8, 0x80},
     "\x1b[?7labcd\xef\xbf\xbd"},
    {"two noise tokens spell U+07FD, a mark to ours and not to libvterm", 5, 2,
     {0, 0, 0, 1, 'a' - ' ', 24, 0, 0xdf, 24, 0, 0xbd},
     "a\xef\xbf\xbd"},
    {"three noise tokens spell a wide character", 5, 2,
     {24, 0, 0xe4, 24, 0, 0xb8, 24, 0, 0x80},
     "\xef\xbf\xbd"},
    {"noise and broken UTF-8 spell a wide character", 5, 2,
     {24, 1, 'x', 0xe4, 24, 0, 0xb8, 20, 0},
     "x\xef\xbf\xbdz"},
    {"a narrow character spelled by two tokens stays", 5, 2,
     {24, 0, 0xc3, 24, 0, 0xa9},
     "\xc3\xa9"},
    {"a DCS spelling DECRQSS", 5, 2,
     {19, 1, 3, '$' - ' ', 'q' - ' ', 'm' - ' '},
     "\x1bP$qm\x1b\\"},
    {"noise spelling U+FFFF and U+FFFE", 5, 2,
     {0, 0, 0, 1, 'a' - ' ', 24, 2, 0xef, 0xbf, 0xbf, 24, 2, 0xef, 0xbf, 0xbe},
     "a\xef\xbf\xbf\xef\xbf\xbe"},
};

TEST(TerminalOracle, TokensJoinedMatchLibvterm) {
  for (const GrammarCase& c : kGrammarCases) {
    skarvell::vtgrammar::ByteChoices choices(c.choices.data(), c.choices.size());
    skarvell::vtgrammar::Generator generator(choices, c.cols, c.rows, /*noise=*/true);
    std::vector<Input> tokens;
    while (!choices.empty()) tokens.push_back(generator.token());
    const Input in = skarvell::vtgrammar::joined(std::move(tokens));
    EXPECT_EQ(skarvell::vtgrammar::escaped(in.ours), skarvell::vtgrammar::escaped(c.ours)) << c.what;
    const std::string diff = mismatch(c.cols, c.rows, in, 1);
    EXPECT_TRUE(diff.empty()) << c.what << ": " << describe(c.cols, c.rows, in) << "\n" << diff;
  }
}

TEST(TerminalOracle, RandomCasesMatchLibvterm) {
  struct Size {
    int cols, rows;
  };
  const Size sizes[] = {{80, 24}, {10, 5}, {5, 3}, {2, 2}, {1, 3}, {132, 50}, {40, 12}, {3, 10}, {20, 1}};
  constexpr int kCases = 2000;
  int failures = 0;
  for (int n = 0; n < kCases && failures < 3; ++n) {
    skarvell::vtgrammar::SeededChoices choices(0x5eed0000u + static_cast<std::uint64_t>(n));
    Size size = sizes[n % std::size(sizes)];
    if (n % 7 == 6) size = {1 + static_cast<int>(choices.next(120)), 1 + static_cast<int>(choices.next(40))};
    auto tokens = skarvell::vtgrammar::makeCase(choices, size.cols, size.rows, 60);
    const std::uint64_t cutSeed = static_cast<std::uint64_t>(n) * 31 + 7;
    if (mismatch(size.cols, size.rows, skarvell::vtgrammar::joined(tokens), cutSeed).empty()) continue;
    ++failures;
    const Input small = skarvell::vtgrammar::joined(shrunk(size.cols, size.rows, std::move(tokens), cutSeed));
    ADD_FAILURE() << "case " << n << ", shrunk: " << describe(size.cols, size.rows, small) << "\n"
                  << mismatch(size.cols, size.rows, small, cutSeed);
  }
}

}  // namespace
