// Renditions on their way through a pane: history lines keep their colours
// (a long line's pieces too), the screen rows carry the cursor's cell, and
// what leaves the pane as text (a log, the text a view shows) is plain.
#include "panes/pane_terminal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "terminal/style_marks.hpp"

namespace skarvell {
namespace {

using term::CellColor;
using term::CellStyle;

// A styled text as (text, style) runs, line ends left out.
using Runs = std::vector<std::pair<std::string, CellStyle>>;
Runs runsOf(std::string_view styled) {
  Runs runs;
  term::forEachStyledRun(styled, [&](std::string_view text, const CellStyle& style) {
    std::string t;
    for (const char c : text)
      if (c != '\r' && c != '\n') t += c;
    if (!t.empty()) runs.emplace_back(t, style);
  });
  return runs;
}

const CellStyle red{CellColor::index(1), {}, 0};

PaneSnapshot changesOf(PaneTerminal& term) {
  PaneSnapshot snap;
  term.takeChanges(0, 0, snap);
  return snap;
}

TEST(PaneStyles, AColouredLineKeepsItsColourInTheHistoryAndReachesTheLogPlain) {
  PaneTerminal term(20, 3, LineFeed::sameColumn, nullptr);
  term.startLog();
  std::string log;
  term.feed("\x1b[31mred\x1b[0m plain\r\n\x1b[44m    \x1b[0m\r\nx\r\ny\r\n", false, &log);
  const PaneSnapshot snap = changesOf(term);
  const Runs history = runsOf(snap.tail);
  ASSERT_GE(history.size(), 3u) << snap.tail;
  EXPECT_EQ(history[0], std::make_pair(std::string("red"), red));
  EXPECT_EQ(history[1].first, " plain");
  EXPECT_TRUE(history[1].second.isDefault());
  // The coloured blanks stay in the history (they show); the log gets
  // neither marks nor blanks at the end.
  EXPECT_EQ(history[2], std::make_pair(std::string("    "), CellStyle{{}, CellColor::index(4), 0}));
  EXPECT_EQ(log, "red plain\r\n\r\n");
  EXPECT_EQ(term.text(), "red plain\r\n    \r\nx\r\ny\r\n ");
}

TEST(PaneStyles, ALongColouredLineGoesToTheViewInPiecesThatKeepTheColour) {
  PaneTerminal term(80, 5, LineFeed::sameColumn, nullptr);
  // Far past two view lines, without a line end: its start joins the
  // history in pieces while it grows, then the rest with its end.
  term.feed("\x1b[31m" + std::string(3 * viewLineMost + 10, 'r'), false);
  term.feed("\x1b[0m end\r\n", false);
  const PaneSnapshot snap = changesOf(term);
  // Whole pieces in the history, the rest on the screen's rows.
  std::string all = snap.tail;
  for (const std::string& row : snap.rows) all += row + "\r\n";
  std::size_t reds = 0;
  for (const auto& [text, style] : runsOf(all)) {
    if (text.find('r') != std::string::npos) {
      EXPECT_EQ(style, red) << text.size();
      reds += text.size();
    }
  }
  EXPECT_EQ(reds, 3 * viewLineMost + 10);
}

TEST(PaneStyles, TheCursorsCellIsMarkedWhileTheCursorShows) {
  PaneTerminal term(20, 3, LineFeed::sameColumn, nullptr);
  term.feed("$ ab\x1b[D", false);  // the cursor on the b
  PaneSnapshot snap = changesOf(term);
  ASSERT_EQ(snap.rows.size(), 1u);
  Runs row = runsOf(snap.rows[0]);
  ASSERT_EQ(row.size(), 2u) << snap.rows[0];
  EXPECT_EQ(row[0].first, "$ a");
  EXPECT_EQ(row[1].first, "b");
  EXPECT_TRUE(row[1].second.has(term::cursorCell));
  // Past the text: the cell under the cursor is a blank of its own.
  term.feed("\x1b[C\x1b[C", false);
  snap = changesOf(term);
  row = runsOf(snap.rows[0]);
  ASSERT_EQ(row.size(), 2u) << snap.rows[0];
  EXPECT_EQ(row[0].first, "$ ab ");
  EXPECT_EQ(row[1].first, " ");
  EXPECT_TRUE(row[1].second.has(term::cursorCell));
  // Hidden: no mark at all, and the blank before the cursor still shows.
  term.feed("\x1b[?25l", false);
  snap = changesOf(term);
  EXPECT_EQ(snap.rows[0], "$ ab ");
}

TEST(PaneStyles, TheProgramsOwnLineIsInTheDefaultStyleWhateverThePeerLeft) {
  PaneTerminal term(30, 5, LineFeed::sameColumn, nullptr);
  term.feed("\x1b[1;31;44;7mloud\x1b[?5h\x1b(0q", false);
  term.feed("Connection closed.", true);
  const PaneSnapshot snap = changesOf(term);
  ASSERT_EQ(snap.rows.size(), 2u);
  const Runs own = runsOf(snap.rows[1]);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0].first, "Connection closed.");
  EXPECT_TRUE(own[0].second.isDefault());
  // The peer's row keeps what it drew: ─ for q, in its colours.
  EXPECT_NE(term::plainText(snap.rows[0]).find("loud\xe2\x94\x80"), std::string::npos) << snap.rows[0];
}

}  // namespace
}  // namespace skarvell
