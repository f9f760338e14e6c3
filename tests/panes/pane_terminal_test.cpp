// A pane's terminal as its session log and the program's own lines see it:
// every line the pane showed reaches the log once, across clears of the
// screen, and the program's lines stand alone whatever the peer left.
#include "panes/pane_terminal.hpp"
#include "cursor_blank.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skarvell {
namespace {

struct ClearCase {
  const char* name;
  const char* clear;
};

class LogAcrossClears : public ::testing::TestWithParam<ClearCase> {};

// Three rows were on the screen before the log started; the clear comes
// while they still are, and nothing after it is skipped.
TEST_P(LogAcrossClears, EveryLineOnceInOrder) {
  PaneTerminal term(20, 10, LineFeed::sameColumn, nullptr);
  term.feed("old1\r\nold2\r\nold3\r\n$ ", false);
  term.startLog();
  std::string log;
  term.feed("seq\r\n1\r\n2\r\n$ clear\r\n", false, &log);
  term.feed(GetParam().clear, false, &log);
  term.feed("$ seq\r\n3\r\n4\r\n5\r\n", false, &log);
  term.feed("6\r\n7\r\n$ ", false, &log);
  log += term.screenText();
  EXPECT_EQ(log, "$ seq\r\n1\r\n2\r\n$ clear\r\n$ seq\r\n3\r\n4\r\n5\r\n6\r\n7\r\n$\r\n");
}

INSTANTIATE_TEST_SUITE_P(Clears, LogAcrossClears,
                         ::testing::Values(ClearCase{"Ed2", "\x1b[H\x1b[2J"},
                                           ClearCase{"Ed2ThenEd3", "\x1b[H\x1b[2J\x1b[3J"},
                                           ClearCase{"Ed3", "\x1b[3J\x1b[H"},
                                           ClearCase{"HomeThenEd0", "\x1b[H\x1b[J"},
                                           ClearCase{"Ed1FromTheLastCell", "\x1b[10;20H\x1b[1J\x1b[H"},
                                           ClearCase{"Reset", "\x1b" "c"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Lines above the cursor that wrapped count once when the log starts: what
// follows them is logged, with or without a clear.
TEST(LogAcrossClears, WrappedLinesFromBeforeTheLogCountAsLines) {
  for (const char* clear : {"", "\x1b[H\x1b[2J"}) {
    PaneTerminal term(20, 10, LineFeed::sameColumn, nullptr);
    term.feed(std::string(30, 'w') + "\r\n$ ", false);
    term.startLog();
    std::string log;
    term.feed("cmd\r\n", false, &log);
    term.feed(clear, false, &log);
    term.feed("$ after\r\n", false, &log);
    log += term.screenText();
    EXPECT_EQ(log, "$ cmd\r\n$ after\r\n") << clear;
  }
}

// A clear of the screen while a long line's start has already left the top:
// the log gets that line once, whole, and what follows.
TEST(LogAcrossClears, AWrappedLineHalfOffTheTop) {
  PaneTerminal term(10, 3, LineFeed::sameColumn, nullptr);
  term.startLog();
  std::string log;
  term.feed(std::string(35, 'x') + "\x1b[H\x1b[2Jafter\r\n", false, &log);
  log += term.screenText();
  EXPECT_EQ(log, std::string(35, 'x') + "\r\nafter\r\n");
  // Without a log nothing is gathered, and the pane is emptied as before.
  PaneTerminal plain(10, 3, LineFeed::sameColumn, nullptr);
  plain.feed("a\r\nb\r\nc\r\nd\x1b[2J", false);
  EXPECT_EQ(plain.history(), "");
}

// The program's line goes below everything the peer left on the screen,
// on a row of its own, even where the peer moved the cursor up over older
// text or left blanks behind.
TEST(ProgramLine, StandsAloneBelowThePeersText) {
  struct Case {
    const char* peer;
    const char* shown;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\nthree\r\nfour\x1b[3;1H", "one\r\ntwo\r\nthree\r\nfour\r\n[Telnet] Disconnected."},
      {"one\r\ntwo\x1b[1;2H", "one\r\ntwo\r\n[Telnet] Disconnected."},
      {"$ ", "$\r\n[Telnet] Disconnected."},
      {"one\r\n\x1b[5;1H     \x1b[2;1H", "one\r\n[Telnet] Disconnected."},
      {"full1\r\nfull2\r\nfull3\r\nfull4\r\nfull5\r\nfull6\x1b[H",
       "full1\r\nfull2\r\nfull3\r\nfull4\r\nfull5\r\nfull6\r\n[Telnet] Disconnected."},
      // A line that wrapped into a row of blanks ends before the program's.
      {"012345678901234567890123456789    \r", "012345678901234567890123456789\r\n[Telnet] Disconnected."},
  };
  for (const Case& c : cases) {
    PaneTerminal term(30, 6, LineFeed::sameColumn, nullptr);
    term.feed(c.peer, false);
    term.feed("\r\n[Telnet] Disconnected.", true);
    EXPECT_EQ(term.text(), withCursorBlank(c.shown)) << c.peer;
    // Once it scrolls into the history, it is a line of its own there too.
    term.feed("\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", false);
    const std::string history = term.history();
    EXPECT_NE(history.find("\r\n[Telnet] Disconnected.\r\n"), std::string::npos) << history;
  }
}

}  // namespace
}  // namespace skarvell
