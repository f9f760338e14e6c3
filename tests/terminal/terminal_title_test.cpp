// What a peer says about its window: bracketed paste mode, titles (OSC 0 and
// 2) and bells, as the terminal hands them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.hpp"

namespace skarvell {
namespace {

// Records titles in arrival order and counts bells, ignoring the other events, so a test can
// compare exactly what the terminal reported. Each title is copied into a string, because a view
// need not outlive the callback.
class Told final : public TerminalEvents {
public:
  void historyLine(std::string_view) override {}
  void cleared() override {}
  void answer(std::string_view) override {}
  void titleChanged(std::string_view title) override { titles.emplace_back(title); }
  void bell() override { ++bells; }
  std::vector<std::string> titles;
  int bells = 0;
};

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TerminalBracketedPaste, Mode2004SetsAndEveryResetClears) {
  Told told;
  Terminal t(20, 3, told);
  EXPECT_FALSE(t.bracketedPaste());
  t.feed("\x1b[?2004h");
  EXPECT_TRUE(t.bracketedPaste());
  t.feed("\x1b[?2004l");
  EXPECT_FALSE(t.bracketedPaste());
  // One sequence carries two modes, so both parameters must take effect, not just the first or the
  // last.
  t.feed("\x1b[?1;2004h");
  EXPECT_TRUE(t.bracketedPaste());
  EXPECT_TRUE(t.applicationCursorKeys());
  // The literal is split because a hex escape takes every hex digit after it, and c is one;
  // joined, it would read as \x1bc.
  t.feed("\x1b" "c");  // RIS
  EXPECT_FALSE(t.bracketedPaste());
  t.feed("\x1b[2004h\x1b[?2004$h");  // not DEC private, or with an intermediate
  EXPECT_FALSE(t.bracketedPaste());
  t.feed("\x1b[?2004h");
  t.resetForLocalText();
  EXPECT_FALSE(t.bracketedPaste());
}

// An empty titles list demands no titleChanged call at all, while {""} demands exactly one call
// with an empty title. firstRow shows which bytes reached the screen as text.
struct TitleCase {
  const char* name;
  std::string input;
  std::vector<std::string> titles;
  std::string firstRow;
};

TEST(TerminalTitles, Osc0And2NameTheWindowTheRestIsIgnored) {
  // 100 code points make 200 bytes; the expected cut keeps 80 code points, or 160 bytes, so a
  // limit counted in bytes would fail.
  const std::string longName = repeat("\xc3\xa9", 100);  // é, two bytes each
  const TitleCase cases[] = {
      {"OSC 2 ended by BEL", "\x1b]2;user@host: ~\x07$ ", {"user@host: ~"}, "$"},
      {"OSC 0 ended by ST", "\x1b]0;top - 12:00\x1b\\x", {"top - 12:00"}, "x"},
      {"OSC 1 is the icon alone", "\x1b]1;icon\x07x", {}, "x"},
      {"other OSCs", "\x1b]7;file://h/\x07\x1b]4;1;rgb:0/0/0\x07\x1b]22;x\x07x", {}, "x"},
      {"no semicolon", "\x1b]2\x07x", {}, "x"},
      {"empty clears", "\x1b]2;\x07", {""}, ""},
      {"controls only clear", "\x1b]2;\x01\x08\x7f\xc2\x85\xc2\x9b\x07", {""}, ""},
      {"controls dropped, UTF-8 mended", "\x1b]2;a\tb\xff" "c\xe2\x82\x07", {"ab\uFFFDc\uFFFD"}, ""},
      {"cut at 80 code points", "\x1b]2;" + longName + "\x07", {repeat("\xc3\xa9", 80)}, ""},
      {"a megabyte", "\x1b]2;" + std::string(1 << 20, 'x') + "\x07ok", {std::string(80, 'x')}, "ok"},
      {"an ESC of another sequence drops it", "\x1b]2;abc\x1b[1mtext", {}, "text"},
      {"CAN drops it", "\x1b]2;abc\x18text", {}, "text"},
      {"unterminated takes the text after it", "\x1b]2;abc\r\nhello", {}, ""},
      {"two in a row", "\x1b]2;one\x07\x1b]0;two\x1b\\", {"one", "two"}, ""},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Feeding single bytes splits escape sequences and UTF-8 characters at every point, so the
    // parser must carry its state between calls and give the same result as one whole feed.
    for (const bool byteByByte : {false, true}) {
      Told told;
      Terminal t(20, 3, told);
      if (byteByByte) {
        for (const char b : c.input) t.feed(std::string_view(&b, 1));
      } else {
        t.feed(c.input);
      }
      EXPECT_EQ(told.titles, c.titles);
      EXPECT_EQ(t.rowText(0), c.firstRow);
      EXPECT_EQ(told.bells, 0);  // the BEL that ends an OSC rings nothing
    }
  }
}

TEST(TerminalTitles, AnUnterminatedOscEndsWithItsTerminatorKeepingItsStart) {
  Told told;
  Terminal t(20, 3, told);
  t.feed("\x1b]2;abc");
  // Each feed adds 200 times 5 bytes, 1,000,000 in all.
  for (int i = 0; i < 1000; ++i) t.feed(repeat("text ", 200));  // a megabyte without an end
  t.feed("\x07" "after");
  // ASSERT stops the test here if no title came, before titles[0] is read.
  ASSERT_EQ(told.titles.size(), 1u);
  // The 80 kept characters are "abc" plus the first 77 of the repeated text.
  EXPECT_EQ(told.titles[0], "abc" + repeat("text ", 16).substr(0, 77));
  EXPECT_EQ(t.rowText(0), "after");
}

TEST(TerminalBells, BelOutsideStringsRingsEachTime) {
  Told told;
  Terminal t(20, 3, told);
  t.feed("a\x07" "b\x07\x07");
  EXPECT_EQ(told.bells, 3);
  EXPECT_EQ(t.rowText(0), "ab");
  // None of these three BELs may ring, so the count stays at 3.
  t.feed("\x1b]2;t\x07\x1bP1|\x07\x1b\\\x1b_\x07\x1b\\");  // an OSC's end; inside DCS and APC
  EXPECT_EQ(told.bells, 3);
  // Bells in a single feed are reported one by one, not merged: 3 + 10000 = 10003.
  t.feed(std::string(10000, '\x07'));
  EXPECT_EQ(told.bells, 10003);
}

}  // namespace
}  // namespace skarvell
