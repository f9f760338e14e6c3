// Each Telnet pane of the real program is a terminal: a real busybox ash
// edits its command line in place, full-screen programs (vi, top) draw and
// leave the history as it was, and scripted peers send the bytes that a
// simple line filter gets wrong (split line ends, cursor addressing, floods).
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "ash_pane.hpp"
#include "pane_gui_rig.hpp"
#include "panes/pane_grid.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  lines.push_back(text.substr(from));
  return lines;
}

// The characters a view counts in a text it shows: UTF-16 units, a CR LF as one.
std::size_t viewChars(const std::string& text) {
  return widenText(text).size() - countOf(text, "\r\n");
}

TEST_F(AshPane, CommandLineEditsLeaveTheLineAsTheShellHasIt) {
  ASSERT_TRUE(test::writeHostFile(folder + "/zqfile-unique.txt", "completed-file-content\n"));
  // An earlier line that has scrolled into the history: the shell's erasing
  // of the rest of the screen must leave it.
  ASSERT_TRUE(run("echo banner-$((40+2)); busybox seq 1 100", "\r\n100\r\n"));

  // Backspace: ash rubs the X out (BS, then ESC [ J) and the d takes its place.
  rig->type(0, "echo abcX");
  press(program(), view(), VK_BACK);
  rig->type(0, "d");
  press(program(), view(), VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return atPrompt(text(), "\r\nabcd\r\n"); })) << text();

  // Two steps left, then an insertion: ash redraws the rest of the line.
  rig->type(0, "echo 12");
  press(program(), view(), VK_LEFT);
  press(program(), view(), VK_LEFT);
  rig->type(0, "0");
  press(program(), view(), VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return atPrompt(text(), "\r\n012\r\n"); })) << text();

  // Tab completes the only name that starts so.
  rig->type(0, "cat zq");
  press(program(), view(), VK_TAB);
  press(program(), view(), VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return atPrompt(text(), "\r\ncompleted-file-content\r\n"); })) << text();

  const std::string all = text();
  EXPECT_EQ(countOf(all, prompt + "echo abcd\r\nabcd\r\n"), 1u) << all;
  EXPECT_EQ(countOf(all, "abcX"), 0u) << all;
  EXPECT_EQ(countOf(all, prompt + "echo 012\r\n012\r\n"), 1u) << all;
  EXPECT_EQ(countOf(all, "echo 12"), 0u) << all;
  EXPECT_EQ(countOf(all, "zqfile-unique.txt"), 1u) << all;
  EXPECT_EQ(countOf(all, prompt + "cat zqfile-unique.txt"), 1u) << all;
  // Every earlier line where it was: the program's banner and the first output.
  EXPECT_EQ(all.rfind("Skarvell - Network Terminal\r\n", 0), 0u) << all;
  EXPECT_EQ(countOf(all, "\r\nbanner-42\r\n1\r\n2\r\n"), 1u) << all;
  EXPECT_EQ(countOf(all, "\r\n100\r\n" + prompt + "echo abcd\r\n"), 1u) << all;
}

TEST_F(AshPane, ProgressMeterRewritesItsOneLine) {
  ASSERT_TRUE(run("echo before-$((2+3))", "\r\nbefore-5\r\n"));
  ASSERT_TRUE(run("printf 'a 10%%\\r a 20%%\\r a 30%%\\r\\n'", "\r\n a 30%\r\n")) << text();
  const std::string all = text();
  EXPECT_EQ(countOf(all, "\r\n a 30%\r\n" + prompt), 1u) << all;
  for (const std::string& line : linesOf(all)) {
    EXPECT_NE(line.rfind("a 10%", 0), 0u) << all;
    EXPECT_NE(line.rfind(" a 20%", 0), 0u) << all;
  }
  EXPECT_NE(all.find("\r\nbefore-5\r\n"), std::string::npos) << all;
}

TEST_F(AshPane, ViEditsAFileAndLeavesTheHistory) {
  ASSERT_TRUE(test::writeHostFile(folder + "/notes.txt", "first line\nsecond line\n"));
  const ToldSize size = sttySize();
  ASSERT_GT(size.rows, 5) << text();
  ASSERT_TRUE(run("echo before-vi-$((3*3))", "\r\nbefore-vi-9\r\n"));

  rig->type(0, "busybox vi notes.txt\r");
  // vi's screen is the pane's last rows: the file's lines, a ~ on each row
  // past the file, the status line on the bottom row.
  std::vector<std::string> lines;
  const bool drawn = waitUntil(
      [&] {
        lines = linesOf(text());
        return lines.size() >= static_cast<std::size_t>(size.rows) &&
               lines.back().find("notes.txt") != std::string::npos &&
               lines[lines.size() - 2] == "~";
      },
      20s);
  ASSERT_TRUE(drawn) << text();
  const std::size_t top = lines.size() - static_cast<std::size_t>(size.rows);
  EXPECT_EQ(lines[top], "first line") << text();
  EXPECT_EQ(lines[top + 1], "second line") << text();
  for (std::size_t i = top + 2; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "~") << i << "\n" << text();

  // Insert a line before the first one, leave insert mode, write and quit.
  rig->type(0, "i");
  rig->type(0, "added by the test\r");
  press(program(), view(), VK_ESCAPE);
  // vi reads an ESC followed at once by more as one key's sequence.
  std::this_thread::sleep_for(300ms);
  rig->type(0, ":wq\r");
  const std::string file = folder + "/notes.txt";
  EXPECT_TRUE(waitUntil([&] { return test::readHostFile(file) == "added by the test\nfirst line\nsecond line\n"; },
                        15s))
      << test::readHostFile(file);
  ASSERT_TRUE(run("echo after-vi-$((4*4))", "\r\nafter-vi-16\r\n")) << text();
  const std::string all = text();
  EXPECT_NE(all.find("\r\nbefore-vi-9\r\n"), std::string::npos) << all;
  EXPECT_EQ(all.rfind("Skarvell - Network Terminal\r\n", 0), 0u) << all;
}

TEST_F(AshPane, TopRefreshesInPlace) {
  // A marker that scrolls off the screen into the history: top's clearing
  // of the screen from its top left corner must leave it there.
  ASSERT_TRUE(run("echo before-top-$((5*5)); busybox seq 1 100", "\r\n100\r\n"));
  rig->type(0, "busybox top -d 1\r");
  ASSERT_TRUE(waitUntil([&] { return text().find("Mem:") != std::string::npos; }, 20s)) << text();
  std::this_thread::sleep_for(300ms);
  const std::size_t first = linesOf(text()).size();
  // Over about three refreshes the view keeps one screenful: no frame is
  // pushed into the history (that would add a screenful each second). A
  // process that comes or goes may move the last row holding text by one.
  std::size_t most = first;
  for (int i = 0; i < 14; ++i) {
    std::this_thread::sleep_for(250ms);
    const std::string now = text();
    most = std::max(most, linesOf(now).size());
    EXPECT_EQ(countOf(now, "Mem:"), 1u) << now;
  }
  EXPECT_LE(most, first + 1) << "lines at the first frame " << first << ", at most " << most << "\n" << text();
  rig->type(0, "q");
  ASSERT_TRUE(run("echo after-top-$((6*6))", "\r\nafter-top-36\r\n")) << text();
  EXPECT_NE(text().find("\r\nbefore-top-25\r\n"), std::string::npos) << text();
}

// A session log across `clear`: the file holds every line the pane showed
// once, in order: the screen the clear took away (the command with it) and
// every line after it.
TEST_F(AshPane, ASessionLogKeepsEveryLineAcrossAClear) {
  ASSERT_TRUE(PostMessageW(program().mainWindow(), WM_COMMAND,
                           static_cast<WPARAM>(paneCommandId(PaneCommand::log, 0)), 0));
  ASSERT_TRUE(waitUntil([&] { return text().find("]\r\n") != std::string::npos &&
                                     text().find("[Logging to ") != std::string::npos; }, 20s))
      << text();
  const std::size_t from = text().find("[Logging to ") + 12;
  const std::string path = text().substr(from, text().find(']', from) - from);
  // The prompt the shell gives after this shows below the program's line.
  ASSERT_TRUE(run("echo log-start", "\r\nlog-start\r\n"));
  ASSERT_TRUE(run("seq 1 30", "\r\n30\r\n"));
  rig->type(0, "clear\r");
  // busybox's clear erases the screen from its first cell: the history
  // above it stays, the rows on it go.
  ASSERT_TRUE(waitUntil([&] { return text().find("\r\n30\r\n") == std::string::npos && atPrompt(text()); },
                        20s))
      << text();
  ASSERT_TRUE(run("seq 31 60", "\r\n60\r\n"));
  ASSERT_TRUE(PostMessageW(program().mainWindow(), WM_COMMAND,
                           static_cast<WPARAM>(paneCommandId(PaneCommand::log, 0)), 0));
  ASSERT_TRUE(waitUntil([&] { return text().find("[Log stopped: ") != std::string::npos; }, 20s)) << text();
  std::string log;
  {
    std::FILE* file = _wfopen(widenText(path).c_str(), L"rb");
    ASSERT_NE(file, nullptr) << path;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) log.append(buffer, n);
    std::fclose(file);
    _wremove(widenText(path).c_str());
  }
  std::string want = prompt + "seq 1 30\r\n";
  for (int n = 1; n <= 30; ++n) want += std::to_string(n) + "\r\n";
  want += prompt + "clear\r\n" + prompt + "seq 31 60\r\n";
  for (int n = 31; n <= 60; ++n) want += std::to_string(n) + "\r\n";
  EXPECT_NE(log.find(want), std::string::npos) << log;
  EXPECT_EQ(countOf(log, "\r\n30\r\n"), 1u) << log;
  EXPECT_EQ(countOf(log, "\r\n60\r\n"), 1u) << log;
}

TEST_F(AshPane, SttySizeIsThePaneSizeBeforeAndAfterAResize) {
  // Lines of every printable character, as many as the program's own and
  // the shell's lines together: measuredViewCell's median is their width,
  // the width the program counts in (the view's font may be proportional).
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += printable + "\n";
  ASSERT_TRUE(test::writeHostFile(folder + "/printable.txt", lines));
  ASSERT_TRUE(run("cat printable.txt", "\r\n" + printable + "\r\n"));
  const ViewCell cell = measuredViewCell(view());
  ASSERT_GT(cell.width, 0);
  ASSERT_GT(cell.height, 0);

  const CellSize want = paneCharacters(1, 1280, 800, {96, cell.width, cell.height});
  const ToldSize told = sttySize();
  // The columns within 4 %: the program shares out a run of every printable
  // character, this test measures lines of the pane's text.
  EXPECT_NEAR(told.columns, want.cols, want.cols / 25 + 1) << text();
  EXPECT_EQ(told.rows, want.rows) << text();
  // A line as wide as the pane was told stays one line of the view: its
  // first and last characters on one display line, the last inside.
  std::string full;
  for (int i = 0; i < told.columns; ++i) full += printable[static_cast<std::size_t>(i) % printable.size()];
  ASSERT_TRUE(test::writeHostFile(folder + "/full.txt", full + "\n"));
  ASSERT_TRUE(run("cat full.txt", "\r\n" + full + "\r\n"));
  const std::string shown = text();
  const std::size_t first = viewChars(shown.substr(0, shown.rfind("\r\n" + full + "\r\n") + 2));
  // The line starts a display line of the view, and that display line holds
  // all of it.
  const LRESULT line = sendMessage(view(), EM_LINEFROMCHAR, static_cast<WPARAM>(first));
  ASSERT_EQ(sendMessage(view(), EM_LINEINDEX, static_cast<WPARAM>(line)), static_cast<LRESULT>(first));
  EXPECT_EQ(sendMessage(view(), EM_LINELENGTH, static_cast<WPARAM>(first)), static_cast<LRESULT>(full.size()));
  const POINT left = charPosition(view(), first);
  const POINT right = charPosition(view(), first + full.size() - 1);
  RECT area{};
  GetClientRect(view(), &area);
  EXPECT_EQ(left.y, right.y) << "a line of " << told.columns << " characters wraps in a view "
                             << area.right << " pixels wide";
  EXPECT_LE(right.x + cell.width, area.right + 0.5) << "the last column ends past the view";
  EXPECT_LE(told.rows * cell.height, area.bottom) << text();

  // Still wide enough for the form's one row, so the panes keep their grid's area.
  ASSERT_TRUE(program().resizeClient(1100, 700));
  const CellSize now = paneCharacters(1, 1100, 700, {96, cell.width, cell.height});
  ASSERT_NE(now.rows, want.rows);
  // The peer is told by the pane's resize worker: ask until it has been.
  ToldSize after;
  waitUntil(
      [&] {
        after = sttySize();
        return after.rows == now.rows;
      },
      20s);
  EXPECT_EQ(after.rows, now.rows) << text();
  EXPECT_NEAR(after.columns, now.cols, now.cols / 25 + 1) << text();
}

// Scripted peers: bytes sent in pieces with a pause between, and the pane's
// text they must leave.
struct PeerCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string shows;                  // the pane's text holds this
  std::vector<std::string> never;     // and none of these
};

// More lines than a pane has rows, so that what came before is in the history.
std::string fillerLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "filler " + std::to_string(i) + "\r\n";
  return lines;
}

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.name; }

class ScriptedPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(ScriptedPeer, ShowsTheIntendedText) {
  const PeerCase& c = GetParam();
  ScriptServer server([&](ScriptPeer& peer) {
    for (const std::string& piece : c.pieces) {
      if (!peer.send(piece)) return;
      std::this_thread::sleep_for(300ms);
    }
    peer.send("\r\nscript-end");
    peer.waitClosed(60s);
  });
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "script-end")) << rig.paneText(0);
  const std::string all = rig.paneText(0);
  EXPECT_NE(all.find(c.shows), std::string::npos) << all;
  for (const std::string& bad : c.never) EXPECT_EQ(all.find(bad), std::string::npos) << bad << "\n" << all;
  EXPECT_EQ(all.find('\x1b'), std::string::npos) << all;
  rig.program().close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedPeer,
    ::testing::Values(
        // CR and LF in two reads: still one line end.
        PeerCase{"SplitLineEnd", {"first half\r", "\nsecond half\r\nthird\r", "\nfourth"},
                 "first half\r\nsecond half\r\nthird\r\nfourth\r\nscript-end", {"\r\n\r\nsecond"}},
        // A shell's rub-out (BS, ESC [ J) keeps every earlier line, on the
        // screen and in the history (more lines than a pane's rows).
        PeerCase{"EraseBelowAfterBackspace",
                 {"line-one\r\n" + fillerLines(60) + "line-two\r\n$ abcX", "\b\x1b[J",
                  "d\r\nabcd\r\n$ "},
                 "line-one\r\n" + fillerLines(60) + "line-two\r\n$ abcd\r\nabcd\r\n$",
                 {"abcX"}},
        // A pseudo console's rendering: the screen cleared, rows written by
        // absolute addresses with the rest of each line erased, the cursor
        // hidden meanwhile; then a row rewritten shorter in place.
        PeerCase{"PseudoConsoleRendering",
                 {"\x1b[?25l\x1b[2J\x1b[m\x1b[H"
                  "Console title row\x1b[K\r\n"
                  "second row long text\x1b[K\r\n"
                  "\x1b[K\r\n"
                  "C:\\work> \x1b[K\x1b[4;10H\x1b[?25h",
                  "\x1b[?25l\x1b[2;1Hrow 2\x1b[K\x1b[3;1Hthird row\x1b[K\x1b[4;10H\x1b[?25h",
                  "\x1b[4;10Hdir\x1b[5;1Hlisting\x1b[K\x1b[6;1H"},
                 "Console title row\r\nrow 2\r\nthird row\r\nC:\\work> dir\r\nlisting\r\n",
                 {"long text", "[2;1H", "25l", "25h", "[K"}}),
    [](const ::testing::TestParamInfo<PeerCase>& param) { return std::string(param.param.name); });

// The flood's lines: a number and a fixed text, so that a piece of one shows
// where it came from.
std::string floodLine(unsigned n) {
  char line[40];
  std::snprintf(line, sizeof line, "%08u flood-line-text", n);
  return line;
}

// Whether a reading of the view is one run of the pane's text: any lines of
// the program's own before line 0, then whole consecutive flood lines, the
// first of which may have lost its start (the text was trimmed there) and
// the last its end (not all of it has come; the cursor's blank after it).
// Empty when so, else what is wrong.
std::string spliceIn(const std::string& reading, unsigned& newest) {
  const std::vector<std::string> lines = linesOf(reading);
  auto numberOf = [](const std::string& line) -> long {
    if (line.size() != floodLine(0).size()) return -1;
    const long n = std::strtol(line.c_str(), nullptr, 10);
    return line == floodLine(static_cast<unsigned>(n)) ? n : -1;
  };
  std::size_t i = 0;
  long expected = -1;
  // The program's own lines stand before the flood only while its start is kept.
  while (i < lines.size() && numberOf(lines[i]) < 0) ++i;
  if (i == lines.size()) return {};
  const long firstWhole = numberOf(lines[i]);
  if (i > 0 && firstWhole != 0) {
    // The line before the first whole one is the end of the one before it.
    const std::string& cut = lines[i - 1];
    const std::string whole = floodLine(static_cast<unsigned>(firstWhole - 1));
    if (i > 1 || cut.size() > whole.size() || whole.compare(whole.size() - cut.size(), cut.size(), cut) != 0)
      return "before line " + std::to_string(firstWhole) + ": \"" + cut + "\"";
  }
  expected = firstWhole;
  for (; i < lines.size(); ++i, ++expected) {
    if (numberOf(lines[i]) == expected) continue;
    // Only the last line may be cut, and only at its end; it ends with the
    // cursor's blank, a cell of its own past the text, unless the blank is
    // the line's own next character.
    const std::string whole = floodLine(static_cast<unsigned>(expected));
    std::string shown = lines[i];
    if (i + 1 == lines.size() && !shown.empty() && shown.back() == ' ' &&
        whole.compare(0, shown.size(), shown) != 0)
      shown.pop_back();
    if (i + 1 == lines.size() && whole.compare(0, shown.size(), shown) == 0) break;
    return "after line " + std::to_string(expected - 1) + ": \"" + lines[i] + "\"";
  }
  newest = static_cast<unsigned>(expected - 1);
  return {};
}

TEST(TerminalPane, AViewNeverSplicesOlderTextToNewerDuringAFlood) {
  constexpr unsigned floodLines = 640000;  // about 16 MB
  // Bursts of changing size with pauses of changing length between them:
  // the view meets small steps, large ones and ones far behind its pane.
  const std::size_t burstBytes[] = {4 << 10, 64 << 10, 512 << 10, 2 << 20};
  const std::chrono::milliseconds pauses[] = {0ms, 5ms, 20ms, 50ms};
  std::atomic<bool> sent{false};
  ScriptServer server([&](ScriptPeer& peer) {
    std::string chunk;
    int burst = 0;
    for (unsigned n = 0; n < floodLines; ++n) {
      chunk += floodLine(n);
      chunk += "\r\n";
      if (chunk.size() >= burstBytes[burst % 4] || n + 1 == floodLines) {
        if (!peer.send(chunk)) return;
        chunk.clear();
        std::this_thread::sleep_for(pauses[(burst / 4) % 4]);
        ++burst;
      }
    }
    sent = true;
    peer.waitClosed(180s);
  });
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.program().resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  HWND view = rig.view(0);

  const std::string last = floodLine(floodLines - 1);
  int readings = 0, duringFlood = 0, faults = 0;
  std::string firstFault;
  bool caughtUp = false;
  const auto start = std::chrono::steady_clock::now();
  const auto giveUp = start + 200s;
  while (std::chrono::steady_clock::now() < giveUp && !caughtUp) {
    const bool floodOver = sent.load();
    const std::string reading = windowText(view);
    ++readings;
    if (!floodOver) ++duringFlood;
    unsigned newest = 0;
    const std::string fault = spliceIn(reading, newest);
    if (!fault.empty() && faults++ == 0) firstFault = fault;
    // Past the last line, the cursor's row: its blank alone.
    caughtUp = floodOver && endsWith(reading, "\r\n" + last + "\r\n ");
    std::this_thread::sleep_for(5ms);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("flood of %u lines: %d readings (%d while it was sent), %.1f s\n", floodLines, readings,
              duringFlood, seconds);
  EXPECT_EQ(faults, 0) << "first: " << firstFault;
  EXPECT_TRUE(caughtUp) << windowText(view).substr(0, 400);
  EXPECT_GT(duringFlood, 10);
  rig.program().close(30s);
}

// The window resized again and again while a flood comes in, so the panes
// are laid out anew while output holds a view's drawing: at every look, a
// view that shows is read-only (output keeps a view writable only while it
// is not shown, and laying the panes out does not show a held view).
TEST(TerminalPane, AViewThatShowsIsReadOnlyWhileTheWindowIsResizedInAFlood) {
  constexpr unsigned floodLines = 400000;  // about 10 MB
  ScriptServer server([&](ScriptPeer& peer) {
    std::string chunk;
    for (unsigned n = 0; n < floodLines; ++n) {
      chunk += floodLine(n);
      chunk += "\r\n";
      if (chunk.size() >= (256u << 10) || n + 1 == floodLines) {
        if (!peer.send(chunk)) return;
        chunk.clear();
      }
    }
    peer.waitClosed(180s);
  });
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.program().resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  HWND view = rig.view(0);

  int looks = 0, held = 0, writableShown = 0;
  for (int resize = 0; resize < 40; ++resize) {
    ASSERT_TRUE(rig.program().resizeClient(resize % 2 ? 1200 : 1280, resize % 2 ? 760 : 800));
    // A few looks right after each layout, while the program runs on.
    for (int look = 0; look < 20; ++look, ++looks) {
      const LONG style = GetWindowLongW(view, GWL_STYLE);
      if ((style & WS_VISIBLE) == 0) ++held;
      else if ((style & ES_READONLY) == 0) ++writableShown;
      std::this_thread::sleep_for(1ms);
    }
  }
  std::printf("%d looks, %d with the view's drawing held\n", looks, held);
  EXPECT_GT(held, 0);  // the layouts met holds
  EXPECT_EQ(writableShown, 0);
  rig.program().close(30s);
}

}  // namespace
}  // namespace skarvell::gui
