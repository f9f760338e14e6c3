// The terminal's renditions and character sets: what SGR leaves on the
// cells, what erasing and scrolling fill with, the reversed screen, saving
// and restoring with the cursor, DECALN, the DEC line-drawing set, and the
// styled text rows and history lines carry; and that hostile streams keep
// the runs bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "terminal/style_marks.hpp"
#include "terminal/style_runs.hpp"
#include "terminal/terminal.hpp"
#include "terminal_fixture.hpp"

namespace {

using skarvell::test::Rows;
using skarvell::test::Term;
namespace term = skarvell::term;
using term::CellColor;
using term::CellStyle;

constexpr CellColor kDefault{};
CellColor idx(int i) { return CellColor::index(i); }
CellColor rgb(int r, int g, int b) { return CellColor::rgb(r, g, b); }

// Styled text as (text, style) runs.
using Runs = std::vector<std::pair<std::string, CellStyle>>;
Runs runsOf(std::string_view styled) {
  Runs out;
  term::forEachStyledRun(styled, [&](std::string_view text, const CellStyle& s) { out.emplace_back(text, s); });
  return out;
}
std::size_t markCount(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\xFF')); }

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TerminalStyle, SgrFormsGiveTheCellStyle) {
  using namespace term;
  struct Case {
    const char* sgr;  // what follows ESC [ up to the m
    CellStyle want;
  };
  const std::uint16_t all = bold | faint | italic | underline | blink | reverse | invisible | strikethrough;
  const Case cases[] = {
      {"1;2;3;4;5;7;8;9", {kDefault, kDefault, all}},
      {"1;2;3;4;5;7;8;9;22;23;24;25;27;28;29", {}},
      {"6", {kDefault, kDefault, blink}},
      {"21", {kDefault, kDefault, underline}},
      {"4:3", {kDefault, kDefault, underline}},
      {"4;4:0", {}},
      {"1;31;42", {idx(1), idx(2), bold}},
      {"97;100", {idx(15), idx(8), 0}},
      {"31;42;39;49", {}},
      {"31;1;0", {}},
      {"31;", {}},  // the empty last parameter is a 0
      {"38;5;200;48;5;17", {idx(200), idx(17), 0}},
      {"38:5:9;1", {idx(9), kDefault, bold}},
      {"38;5;300", {idx(44), kDefault, 0}},  // the low byte, as libvterm
      {"38;5", {}},
      {"38;5;;1", {kDefault, kDefault, bold}},
      {"38;2;10;20;30;48;2;1;2;3", {rgb(10, 20, 30), rgb(1, 2, 3), 0}},
      {"38:2::10:20:30", {rgb(10, 20, 30), kDefault, 0}},
      {"48:2:10:20:30;4", {kDefault, rgb(10, 20, 30), underline}},
      {"38;2;1;2", {}},
      {"38;2;;;", {rgb(255, 255, 255), kDefault, 0}},
      {"38;2;1;2;300", {rgb(1, 2, 44), kDefault, 0}},
      {"38;3;1", {kDefault, kDefault, bold}},  // an unknown colour kind
      {"38", {}},
      {":38;1", {kDefault, kDefault, bold}},  // sub-parameters nobody reads are skipped
      {"1:2:3;4", {kDefault, kDefault, bold | underline}},
      {"38;5;1:2;1", {idx(1), kDefault, bold}},
  };
  for (const Case& c : cases) {
    Term t(10, 2);
    t << "\x1b[" << c.sgr << "mA";
    EXPECT_EQ(t.t.cell(0, 0).style, c.want) << c.sgr;
    EXPECT_EQ(t.t.rowText(0), "A") << c.sgr;
  }
  // An empty SGR resets, and a private one (a key modifier setting) is no SGR.
  Term t(10, 2);
  t << "\x1b[1;31m\x1b[mA\x1b[1m\x1b[>4;1mB";
  EXPECT_EQ(t.t.cell(0, 0).style, CellStyle{});
  EXPECT_EQ(t.t.cell(0, 1).style, (CellStyle{kDefault, kDefault, term::bold}));
}

TEST(TerminalStyle, ErasedAndUncoveredCellsTakeThePensColours) {
  struct Case {
    const char* name;
    const char* op;
    int row;
    int col;
  };
  // The screen: four rows of text, the cursor on row 1 col 3, the pen
  // bold yellow on blue; each operation's blank cell checked.
  const Case cases[] = {
      {"EL", "\x1b[K", 1, 9},           {"ED below", "\x1b[J", 3, 0},     {"ED above", "\x1b[1J", 0, 5},
      {"ED all", "\x1b[2J", 2, 2},      {"ECH", "\x1b[2X", 1, 4},         {"ICH", "\x1b[@", 1, 3},
      {"DCH", "\x1b[P", 1, 9},          {"IL", "\x1b[L", 1, 0},           {"DL", "\x1b[M", 3, 5},
      {"SU", "\x1b[S", 3, 1},           {"SD", "\x1b[T", 0, 1},           {"LF at the bottom", "\x1b[4;1H\n", 3, 0},
      {"RI at the top", "\x1b[H\x1bM", 0, 9}, {"1049 entered", "\x1b[?1049h", 2, 2},
  };
  for (const Case& c : cases) {
    Term t(10, 4);
    t << "0123456789\r\n0123456789\r\n0123456789\r\n0123456789\x1b[2;4H\x1b[1;33;44m" << c.op;
    const skarvell::TerminalCell cell = t.t.cell(c.row, c.col);
    EXPECT_EQ(cell.ch, 0u) << c.name;
    EXPECT_EQ(cell.style, (CellStyle{idx(3), idx(4), 0})) << c.name;
  }
  // Text written with the pen keeps its flags; cells the operation left
  // alone keep theirs.
  Term t(10, 2);
  t << "ab\x1b[1;44mcd\x1b[0mef\x1b[1;3H\x1b[31m\x1b[2@";
  EXPECT_EQ(t.t.rowText(0), "ab  cdef");
  EXPECT_EQ(t.t.cell(0, 2).style, (CellStyle{idx(1), kDefault, 0}));
  EXPECT_EQ(t.t.cell(0, 4).style, (CellStyle{kDefault, idx(4), term::bold}));
  EXPECT_EQ(t.t.cell(0, 6).style, CellStyle{});
  t << "\x1b[1;5H\x1b[0m\x1b[P";
  EXPECT_EQ(t.t.rowText(0), "ab  def");
  EXPECT_EQ(t.t.cell(0, 4).style, (CellStyle{kDefault, idx(4), term::bold}));
  EXPECT_EQ(t.t.cell(0, 5).style, CellStyle{});
}

TEST(TerminalStyle, ReversedScreenFlipsEveryCellWhereRowsAreRead) {
  Term t(6, 2);
  t << "a\x1b[7mb\x1b[0m";
  EXPECT_FALSE(t.t.screenReversed());
  t << "\x1b[?5h";
  EXPECT_TRUE(t.t.screenReversed());
  EXPECT_EQ(t.t.cell(0, 1).style.flags, term::reverse);  // stored as written
  const CellStyle rev{kDefault, kDefault, term::reverse};
  EXPECT_EQ(runsOf(t.t.styledRowText(0)), (Runs{{"a", rev}, {"b", CellStyle{}}, {"    ", rev}}));
  EXPECT_EQ(runsOf(t.t.styledRowText(1)), (Runs{{"      ", rev}}));
  EXPECT_EQ(t.t.rowText(0), "ab");
  t << "\x1b[?5l";
  EXPECT_FALSE(t.t.screenReversed());
  EXPECT_EQ(runsOf(t.t.styledRowText(0)), (Runs{{"a", CellStyle{}}, {"b", rev}}));
}

TEST(TerminalStyle, SavedCursorKeepsRenditionAndCharacterSets) {
  struct Case {
    const char* name;
    const char* save;
    const char* restore;
  };
  const Case cases[] = {
      {"DECSC", "\x1b" "7", "\x1b" "8"},
      {"CSI s", "\x1b[s", "\x1b[u"},
      {"1048", "\x1b[?1048h", "\x1b[?1048l"},
      {"1049", "\x1b[?1049h", "\x1b[?1049l"},
  };
  for (const Case& c : cases) {
    Term t(10, 2);
    t << "\x1b[1;31m\x1b)0\x0e" << c.save << "\x1b[0m\x1b)B\x0fx" << c.restore << "qq";
    EXPECT_EQ(t.t.rowText(0), "\u2500\u2500") << c.name;
    EXPECT_EQ(t.t.cell(0, 1).style, (CellStyle{idx(1), kDefault, term::bold})) << c.name;
  }
  // Nothing saved: the default rendition and sets.
  Term t(10, 2);
  t << "\x1b[31m\x1b(0\x1b" "8q";
  EXPECT_EQ(t.t.rowText(0), "q");
  EXPECT_EQ(t.t.cell(0, 0).style, CellStyle{});
}

TEST(TerminalStyle, AlignmentTestFillsWithEAndResetsMargins) {
  Term t(4, 3);
  t << "\x1b[44;7mab\x1b[2;3r\x1b#8";
  EXPECT_EQ(t.screen(), (Rows{"EEEE", "EEEE", "EEEE"}));
  EXPECT_EQ(t.cursor(), std::make_pair(0, 0));
  EXPECT_EQ(t.t.cell(2, 3).style, CellStyle{});
  // The region is the whole screen again: a line feed at the bottom sends
  // the top row to the history.
  t << "\x1b[3;1H\n";
  EXPECT_EQ(t.events.history, (std::vector<std::string>{"EEEE"}));

  Term big(1000, 1000);
  big << "\x1b#8";
  EXPECT_EQ(big.t.rowText(999), std::string(1000, 'E'));
}

TEST(TerminalStyle, LineDrawingSetGivesUnicodeLines) {
  struct Case {
    const char* name;
    std::string input;
    Rows rows;
  };
  const Case cases[] = {
      {"G0 box", "\x1b(0lqk\r\nx x\r\nmqj", {"┌─┐", "│ │", "└─┘"}},
      {"back to ASCII", "\x1b(0q\x1b(Bq", {"─q"}},
      {"SO shifts G1 in, SI G0", "\x1b)0q\x0eq\x0fq", {"q─q"}},
      {"tees, cross, symbols", "\x1b(0tuvwn`afg~y|{}_.", {"├┤┴┬┼◆▒°±·≤≠π£ ."}},
      {"bytes below 0x5F stay", "\x1b(0AZ09[", {"AZ09["}},
      {"a long run takes the fast path", "\x1b(0" + std::string(8, 'q') + "0123" + std::string(8, 'x'),
       {"────────0123││││││││"}},
      {"other sets read as ASCII", "\x1b(Aq\x1b(0\x1b(<q", {"qq"}},
      {"G2 and others ignored", "\x1b*0q\x1b%Gq\x1b(0\x1b+Bq", {"qq─"}},
  };
  for (const Case& c : cases) {
    Term t(20, 3);
    t << c.input;
    EXPECT_EQ(t.screen(), c.rows) << c.name;
  }
  // Lines drawn so reach the history as such.
  Term t(10, 2);
  t << "\x1b(0lqqk\x1b(B end\r\n\r\n";
  EXPECT_EQ(t.events.history, (std::vector<std::string>{"┌──┐ end"}));
}

TEST(TerminalStyle, StyledRowsMarkChangesCursorAndColouredBlanks) {
  const CellStyle red{idx(1), kDefault, 0};
  const CellStyle blue{kDefault, idx(4), 0};
  const CellStyle cursor{kDefault, kDefault, term::cursorCell};
  struct Case {
    const char* name;
    const char* input;
    int cursorCol;
    Runs want;
  };
  const Case cases[] = {
      {"colour change", "ab\x1b[31mcd\x1b[0mef", -1, {{"ab", {}}, {"cd", red}, {"ef", {}}}},
      {"erased in blue: blanks kept", "a\x1b[44m\x1b[K", -1, {{"a", {}}, {"         ", blue}}},
      {"red spaces show nothing", "a\x1b[31m   ", -1, {{"a", {}}}},
      {"underlined spaces show", "a\x1b[4m  ", -1, {{"a", {}}, {"  ", {kDefault, kDefault, term::underline}}}},
      {"cursor past the text", "ab", 4, {{"ab  ", {}}, {" ", cursor}}},
      {"cursor on a coloured cell", "a\x1b[31mbc", 1, {{"a", {}}, {"b", {idx(1), kDefault, term::cursorCell}},
                                                       {"c", red}}},
      {"cursor on a wide character's right half", "a\xe4\xb8\xad", 2, {{"a", {}}, {"\xe4\xb8\xad", cursor}}},
  };
  for (const Case& c : cases) {
    Term t(10, 2);
    t << c.input;
    const std::string styled = t.t.styledRowText(0, c.cursorCol);
    EXPECT_EQ(runsOf(styled), c.want) << c.name;
    EXPECT_EQ(term::plainText(styled).substr(0, t.t.rowText(0).size()), t.t.rowText(0)) << c.name;
  }
  // A plain row without a cursor is its plain text.
  Term t(10, 2);
  t << "plain";
  EXPECT_EQ(t.t.styledRowText(0), "plain");
}

TEST(TerminalStyle, HistoryLinesKeepTheirStyles) {
  const CellStyle red{idx(1), kDefault, 0};
  const CellStyle green{idx(2), kDefault, 0};
  Term t(5, 2);
  t << "\x1b[31mre\x1b[0m ok\r\n"            // two styles
    << "\x1b[32mgreen\x1b[31mred\x1b[0m\r\n"  // wrapped: each row's style follows on
    << "\x1b[32mgreenagain\r\n"                // wrapped in one style: one mark
    << "\x1b[0m\r\n\r\n";
  ASSERT_EQ(t.events.history.size(), 4u);
  EXPECT_EQ(runsOf(t.events.history[0]), (Runs{{"re", red}, {" ok", {}}}));
  EXPECT_EQ(runsOf(t.events.history[1]), (Runs{{"green", green}, {"red", red}}));
  EXPECT_EQ(runsOf(t.events.history[2]), (Runs{{"greenagain", green}}));
  EXPECT_EQ(markCount(t.events.history[2]), 1u);
  EXPECT_EQ(t.events.history[3], "");

  // The start of a wrapped line waiting above the screen is styled too.
  Term w(5, 2);
  w << "\x1b[31m" << std::string(12, 'x');
  EXPECT_EQ(runsOf(w.t.pendingHistory()), (Runs{{"xxxxx", red}}));
}

TEST(TerminalStyle, ErasedScreenGoesToTheLogPlain) {
  struct Log final : skarvell::TerminalEvents {
    void historyLine(std::string_view) override {}
    void cleared() override {}
    bool wantsErasedScreen() const override { return true; }
    void screenErased(std::string_view lines) override { erased += lines; }
    void answer(std::string_view) override {}
    std::string erased;
  } log;
  skarvell::Terminal t(5, 2, log);
  t.feed("\x1b[31m" + std::string(12, 'x'));
  EXPECT_TRUE(term::hasStyleMarks(t.pendingHistory()));
  t.feed("\x1b[44m\x1b[2J");
  EXPECT_EQ(log.erased, std::string(12, 'x') + "\r\n");
}

TEST(TerminalStyle, RewrapCarriesTheStyles) {
  const CellStyle red{idx(1), kDefault, 0};
  Term t(10, 3);
  t << "ab\x1b[31mcdefgh\x1b[0mij\r\n\x1b[44mx\x1b[K\x1b[0m";
  t.t.resize(5, 4);
  EXPECT_EQ(t.screen(), (Rows{"abcde", "fghij", "x", ""}));
  EXPECT_EQ(t.t.cell(0, 1).style, CellStyle{});
  EXPECT_EQ(t.t.cell(0, 2).style, red);
  EXPECT_EQ(t.t.cell(1, 2).style, red);
  EXPECT_EQ(t.t.cell(1, 3).style, CellStyle{});
  // The blue blanks are part of their line: they wrap with it.
  EXPECT_EQ(t.t.cell(3, 4).style, (CellStyle{kDefault, idx(4), 0}));
  t.t.resize(10, 3);
  EXPECT_EQ(runsOf(t.t.styledRowText(0)), (Runs{{"ab", {}}, {"cdefgh", red}, {"ij", {}}}));
}

TEST(TerminalStyle, ResetsClearPenSetsAndReversedScreen) {
  for (const bool localText : {true, false}) {
    Term t(10, 3);
    t << "\x1b[1;31m\x1b(0\x1b)0\x0e\x1b[?5hq";
    ASSERT_EQ(t.t.cell(0, 0).style, (CellStyle{idx(1), kDefault, term::bold}));
    ASSERT_TRUE(t.t.screenReversed());
    if (localText) {
      t.t.resetForLocalText();
    } else {
      t << "\x1b" "c";
    }
    t << "q";
    EXPECT_FALSE(t.t.screenReversed()) << localText;
    EXPECT_EQ(t.t.rowText(t.t.cursor().row), "q") << localText;
    EXPECT_EQ(t.t.cell(t.t.cursor().row, 0).style, CellStyle{}) << localText;
  }
}

// The runs against a cell-by-cell model under random edits: same styles,
// and the runs stay ordered, merged and no more than the columns.
TEST(TerminalStyleBadInput, RunsMatchACellModelAndStayBounded) {
  std::mt19937 rng(7);
  const CellStyle palette[] = {{}, {idx(1), kDefault, 0}, {kDefault, idx(4), 0}, {kDefault, kDefault, term::bold}};
  for (int round = 0; round < 200; ++round) {
    int cols = 1 + static_cast<int>(rng() % 40);
    std::vector<term::StyleRun> runs;
    std::vector<CellStyle> model(static_cast<std::size_t>(cols));
    for (int step = 0; step < 60; ++step) {
      const CellStyle& s = palette[rng() % 4];
      const int a = static_cast<int>(rng() % static_cast<unsigned>(cols));
      const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(cols));
      const auto at = model.begin() + a;
      switch (rng() % 4) {
        case 0:
          term::setRunStyle(runs, cols, a, a + n, s);
          std::fill(at, at + std::min(n, cols - a), s);
          break;
        case 1:
          term::insertRunCells(runs, cols, a, n, s);
          model.insert(at, static_cast<std::size_t>(std::min(n, cols - a)), s);
          model.resize(static_cast<std::size_t>(cols));
          break;
        case 2: {
          const int k = std::min(n, cols - a);
          term::deleteRunCells(runs, cols, a, n, s);
          model.erase(at, at + k);
          model.insert(model.end(), static_cast<std::size_t>(k), s);
          break;
        }
        default: {
          const int to = 1 + static_cast<int>(rng() % 40);
          term::fitRuns(runs, cols, to);
          model.resize(static_cast<std::size_t>(to), CellStyle{});
          cols = to;
          break;
        }
      }
      ASSERT_LE(runs.size(), static_cast<std::size_t>(cols));
      ASSERT_EQ(runs.empty(), std::all_of(model.begin(), model.end(), [](const CellStyle& c) { return c.isDefault(); }));
      for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_LT(runs[i].start, cols);
        if (i == 0) {
          ASSERT_EQ(runs[0].start, 0);
        } else {
          ASSERT_GT(runs[i].start, runs[i - 1].start);
          ASSERT_FALSE(runs[i].style == runs[i - 1].style);
        }
      }
      for (int c = 0; c < cols; ++c) ASSERT_EQ(term::runStyleAt(runs, c), model[static_cast<std::size_t>(c)]) << c;
    }
  }
}

TEST(TerminalStyleBadInput, ColourOnEveryCellAndFloodsStayBounded) {
  // A rendition changing on every cell of a 1000-column screen, then edits
  // in the middle of such rows: a row's styled text never holds more marks
  // than the row has cells, and each cell has its colour.
  Term t(1000, 4);
  std::string flood;
  for (int i = 0; i < 4000; ++i) flood += "\x1b[38;5;" + std::to_string(i % 256) + "mx";
  t << flood;
  for (int r = 0; r < 4; ++r) EXPECT_LE(markCount(t.t.styledRowText(r, 5)), 1000u);
  EXPECT_EQ(t.t.cell(3, 999).style.fg, idx(3999 % 256));
  EXPECT_EQ(t.t.cell(2, 17).style.fg, idx(2017 % 256));
  t << "\x1b[2;500H\x1b[44m\x1b[7@\x1b[3P\x1b[9X\x1b[1;1H" + repeat("\x1b[4mA\x1b[24mB", 600);
  for (int r = 0; r < 4; ++r) EXPECT_LE(markCount(t.t.styledRowText(r)), 1000u);
  EXPECT_EQ(t.t.cell(0, 0).style.flags, term::underline);

  // A million DECSCNM toggles end where the last left it.
  Term s(80, 24);
  s << repeat("\x1b[?5h\x1b[?5l", 500000) << "\x1b[?5h";
  EXPECT_TRUE(s.t.screenReversed());

  // Thousands of parameters and colons anywhere: no crash, the text after
  // them lands.
  Term p(20, 2);
  p << "\x1b[" << repeat("38;2;", 3000) << "m" << "\x1b[" << repeat(":", 5000) << "m"
    << "\x1b[" << repeat("38:5:", 2000) << "1m" << "\x1b[1:2H" << "\x1b[0mok";
  EXPECT_EQ(p.t.rowText(0), "ok");
}

}  // namespace
