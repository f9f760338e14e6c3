// A peer's title, bells and bracketed paste mode on their way from the
// pane's terminal to what its header and tab show, and the limit on how
// often a flood of bells changes anything.
#include "panes/pane_labels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panes/output_pipeline.hpp"
#include "panes/pane_terminal.hpp"

namespace skarvell {
namespace {

using Clock = OncePerInterval::Clock;
using namespace std::chrono_literals;

TEST(PaneTerminalLabels, TitleAndBellComeOutOnceModesComeBackFromFeed) {
  PaneTerminal term(40, 5, LineFeed::sameColumn, nullptr);
  EXPECT_TRUE(term.feed("\x1b[?2004h", false).bracketedPaste);
  const TerminalModes both = term.feed("\x1b[?1h\x1b]2;host: ~\x07\x07\x07", false);
  EXPECT_TRUE(both.bracketedPaste);
  EXPECT_TRUE(both.applicationCursorKeys);
  PaneSnapshot snap;
  ASSERT_TRUE(term.takeChanges(0, 0, snap));
  EXPECT_EQ(snap.deviceTitle, std::optional<std::string>("host: ~"));
  EXPECT_TRUE(snap.bell);
  term.feed("\x1b]0;host: ~\x1b\\x", false);  // the same name again is no news
  ASSERT_TRUE(term.takeChanges(0, 0, snap));
  EXPECT_EQ(snap.deviceTitle, std::nullopt);
  EXPECT_FALSE(snap.bell);
  term.forgetDeviceTitle();  // a new session
  ASSERT_TRUE(term.takeChanges(0, 0, snap));
  EXPECT_EQ(snap.deviceTitle, std::optional<std::string>(""));
  EXPECT_FALSE(term.feed("[Reconnecting]", true).bracketedPaste);  // the program's lines reset the modes
}

class LabelViews final : public PaneViewOps {
public:
  void insertText(PaneWindow, std::size_t, std::string_view) override {}
  void appendText(PaneWindow, std::string_view) override {}
  void replaceText(PaneWindow, std::size_t, std::size_t, std::string_view) override {}
  void deleteFront(PaneWindow, std::size_t) override {}
  void scrollToEnd(PaneWindow) override {}
  void holdDrawing(PaneWindow) override {}
  void releaseDrawing(PaneWindow) override {}
  void paneLabelsChanged(terminalTab& tab) override {
    news.push_back(tab.labels.deviceTitle + (tab.labels.bellWaiting ? "+bell" : ""));
    tab.labels.stale = tab.labels.bellWaiting = false;  // as the window does once written
  }
  std::vector<std::string> news;
};

TEST(PaneTerminalLabels, ThePipelineCarriesModesTitlesAndBellsToTheWindow) {
  auto tab = makeTerminalTab(nullptr, "pane", "Telnet", 40, 5);
  tab->view = reinterpret_cast<PaneWindow>(static_cast<std::uintptr_t>(0x2000));
  LabelViews views;
  queueOutput(tab, "\x1b[?2004h\x1b]2;one\x07", OutputOrigin::peer);
  EXPECT_TRUE(tab->bracketedPaste.load());
  for (int i = 0; i < 100 && flushOutputTo(processOutput(), views); ++i) {}
  queueOutput(tab, std::string(10000, '\x07') + "\x1b]2;two\x07\x1b[?2004l", OutputOrigin::peer);
  EXPECT_FALSE(tab->bracketedPaste.load());
  for (int i = 0; i < 100 && flushOutputTo(processOutput(), views); ++i) {}
  queueOutput(tab, "plain text", OutputOrigin::peer);  // nothing for the labels
  for (int i = 0; i < 100 && flushOutputTo(processOutput(), views); ++i) {}
  EXPECT_EQ(views.news, (std::vector<std::string>{"one", "two+bell"}));
  markClosed(*tab);
}

TEST(PaneLabelText, MarkTitleAndDeviceTitle) {
  PaneLabels labels;
  EXPECT_EQ(paneTitleLabel("SSH  10.0.0.5", labels), "SSH  10.0.0.5");
  labels.deviceTitle = "user@host: ~";
  EXPECT_EQ(paneTitleLabel("SSH  10.0.0.5", labels), "SSH  10.0.0.5 \u2014 user@host: ~");
  labels.bellMarked = true;
  EXPECT_EQ(paneTitleLabel("SSH  10.0.0.5", labels), "\u25CF SSH  10.0.0.5 \u2014 user@host: ~");
  EXPECT_TRUE(takeLabelNews(labels, std::string(), false));  // cleared
  EXPECT_EQ(paneTitleLabel("SSH  10.0.0.5", labels), "\u25CF SSH  10.0.0.5");
}

TEST(PaneBells, AFloodMarksAndFlashesAtMostOnceASecond) {
  PaneLabels labels;
  const Clock::time_point t0{};
  int marks = 0, flashes = 0;
  // Ten thousand bells a second for three seconds, each copied out alone;
  // the pane is selected (and the window brought forward) part way.
  for (int i = 0; i < 30000; ++i) {
    const Clock::time_point now = t0 + i * 100us;
    const bool selected = i >= 15000 && i < 16000;
    if (selected) labels.bellMarked = false;
    takeLabelNews(labels, std::nullopt, true);
    const BellResponse r = answerBell(labels, selected, i >= 20000, now);
    marks += r.mark;
    flashes += r.flash;
  }
  EXPECT_EQ(marks, 2);    // at the start, and again once it is left
  EXPECT_EQ(flashes, 2);  // at 0 s and 1 s; in front from 2 s
  EXPECT_TRUE(labels.bellMarked);

  // Nothing to do costs nothing: a later bell is answered at once.
  PaneLabels quiet;
  quiet.bellWaiting = true;
  EXPECT_FALSE(answerBell(quiet, true, true, t0).mark);
  quiet.bellWaiting = true;
  const BellResponse r = answerBell(quiet, false, true, t0 + 1ms);
  EXPECT_TRUE(r.mark);
  EXPECT_FALSE(r.flash);
  EXPECT_TRUE(quiet.stale);
}

TEST(OncePerInterval, OnePerIntervalWhateverTheRate) {
  OncePerInterval gate(1s);
  const Clock::time_point t0{};
  EXPECT_TRUE(gate.admit(t0));
  EXPECT_FALSE(gate.admit(t0 + 999ms));
  EXPECT_TRUE(gate.admit(t0 + 1s));
  EXPECT_FALSE(gate.admit(t0 + 1500ms));
  EXPECT_TRUE(gate.admit(t0 + 5s));
}

}  // namespace
}  // namespace skarvell
