#include "panes/output_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/text.hpp"

namespace skarvell {
namespace {

// Views that keep their text as a rich edit does: UTF-16, every line end
// (CR LF, CR or LF) one CR. Records every call and checks positions.
std::u16string asView(std::string_view utf8) {
  std::u16string out;
  const std::u32string cps = decodeUtf8(utf8);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == U'\r' && i + 1 < cps.size() && cps[i + 1] == U'\n') continue;  // the LF writes it
    if (c == U'\n' || c == U'\r') out.push_back(u'\r');
    else if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

class FakeViews final : public PaneViewOps {
public:
  std::map<PaneWindow, std::u16string> text;
  std::vector<std::string> calls;
  std::vector<std::string> inserted;  // every text put into a view
  std::vector<PaneWindow> scrolled;
  std::map<PaneWindow, int> held;

  void insertText(PaneWindow view, std::size_t at, std::string_view t) override {
    std::u16string& v = text[view];
    ASSERT_LE(at, v.size());
    const bool beforeTheEnd = at < v.size();
    v.insert(at, asView(t));
    inserted.emplace_back(t);
    calls.push_back("insert:" + std::to_string(t.size()));
    if (changed) changed(view, beforeTheEnd);
  }
  void appendText(PaneWindow view, std::string_view t) override {
    text[view] += asView(t);
    inserted.emplace_back(t);
    calls.push_back("append:" + std::to_string(t.size()));
    if (changed) changed(view, false);
  }
  // Told of every text put in, and whether it went in before the view's end.
  std::function<void(PaneWindow, bool)> changed;
  void deleteFront(PaneWindow view, std::size_t chars) override {
    std::u16string& v = text[view];
    ASSERT_LE(chars, v.size());
    v.erase(0, chars);
    calls.push_back("delete:" + std::to_string(chars));
  }
  void scrollToEnd(PaneWindow view) override { scrolled.push_back(view); }
  void holdDrawing(PaneWindow view) override { EXPECT_EQ(++held[view], 1); }
  void releaseDrawing(PaneWindow view) override { EXPECT_EQ(--held[view], 0); }

  // The view's text in the pane text's terms, for comparing with buf.
  bool shows(PaneWindow view, std::string_view utf8) { return text[view] == asView(utf8); }
};

// Flushes until the pipeline has nothing left to do (bounded).
void flushAll(outputQueue& queue, PaneViewOps& views) {
  for (int i = 0; i < 10000 && flushOutputTo(queue, views); ++i) {}
}

PaneWindow fakeWindow(int n) { return reinterpret_cast<PaneWindow>(static_cast<std::uintptr_t>(0x1000 + n)); }

std::shared_ptr<terminalTab> paneWithView(int n) {
  auto tab = makeTerminalTab(nullptr, "pane", "Telnet");
  tab->view = fakeWindow(n);
  return tab;
}

// Restores the user-interface state the tests touch.
class Pipeline : public ::testing::Test {
protected:
  void TearDown() override {
    tabs.clear();
    currentTab = -1;
  }
  outputQueue queue;
  FakeViews views;
};

TEST_F(Pipeline, EmptyTextOrNoPaneQueuesNothing) {
  auto tab = paneWithView(1);
  EXPECT_FALSE(queue.append(tab, ""));
  EXPECT_FALSE(queue.append(nullptr, "x"));
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_FALSE(queue.pending());
}

// A burst wakes the user-interface thread once; while it comes back for the
// text it took, writers do not wake it again.
TEST_F(Pipeline, OneWakeUpPerBurst) {
  auto tab = paneWithView(1);
  EXPECT_TRUE(queue.append(tab, "a"));
  EXPECT_FALSE(queue.append(tab, "b"));
  EXPECT_TRUE(flushOutputTo(queue, views));  // took text: it comes back
  EXPECT_FALSE(queue.append(tab, "c"));
  EXPECT_TRUE(flushOutputTo(queue, views));
  EXPECT_FALSE(flushOutputTo(queue, views));  // found nothing: done
  EXPECT_FALSE(queue.pending());
  EXPECT_TRUE(views.shows(tab->view, "abc"));
  EXPECT_TRUE(queue.append(tab, "d"));  // a new burst wakes again
}

TEST_F(Pipeline, EmptyFlushClearsPending) {
  EXPECT_FALSE(flushOutputTo(queue, views));
  EXPECT_FALSE(queue.pending());
  EXPECT_TRUE(views.calls.empty());
}

// A flood in one pane cuts that pane's own oldest events only: the other
// pane's queued prompt and its last line survive, and the notice goes to the
// flooding pane.
TEST_F(Pipeline, OverflowCutsOnlyTheFloodingPane) {
  auto a = paneWithView(1), b = paneWithView(2);
  queue.append(b, "prompt ");
  for (int i = 0; i < 1200; ++i) queue.append(a, "old" + std::to_string(i) + " ");
  queue.append(b, "ended");  // b is not flooding: nothing is discarded
  EXPECT_EQ(queue.size(), 1202u);
  queue.append(a, "new");
  const auto texts = queue.texts();
  ASSERT_EQ(texts.size(), 804u);
  EXPECT_EQ(texts[0], "prompt ");
  EXPECT_EQ(texts[1], "old400 ");
  EXPECT_EQ(texts[800], "old1199 ");
  EXPECT_EQ(texts[801], "ended");
  EXPECT_EQ(texts[802], "\r\n[Output throttled to keep the app responsive]\r\n");
  EXPECT_EQ(texts[803], "new");
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(b->view, "prompt ended"));
  EXPECT_EQ(a->buf.rfind("old400 ", 0), 0u);
  EXPECT_NE(a->buf.find("old1199 \r\n[Output throttled to keep the app responsive]\r\nnew"),
            std::string::npos);
  EXPECT_TRUE(views.shows(a->view, a->buf));

  // The count starts again once the pane's events are worked off.
  for (int i = 0; i < 1199; ++i) queue.append(a, "x");
  EXPECT_EQ(queue.size(), 1199u);
}

// The discarded bytes are counted: exactly the texts the overflow rule
// dropped, summed over every overflow, and nothing of another pane's.
TEST_F(Pipeline, DiscardedBytesCountWhatTheOverflowDropped) {
  auto a = paneWithView(1), b = paneWithView(2);
  queue.append(b, "other pane");
  std::uint64_t expected = 0;
  for (int i = 0; i < 1200; ++i) {
    const std::string text = "old" + std::to_string(i) + " ";
    if (i < 400) expected += text.size();
    queue.append(a, text);
  }
  EXPECT_EQ(queue.discardedBytes(), 0u);
  queue.append(a, "new");
  EXPECT_EQ(queue.discardedBytes(), expected);

  // The pane holds 802 events now (800 old, the notice, "new"); the next
  // overflow drops the following 400 of its oldest texts.
  for (int i = 0; i < 398; ++i) queue.append(a, "y");
  EXPECT_EQ(queue.discardedBytes(), expected);
  for (int i = 400; i < 800; ++i) expected += ("old" + std::to_string(i) + " ").size();
  queue.append(a, "z");
  EXPECT_EQ(queue.discardedBytes(), expected);
}

// Texts larger than a batch are queued in pieces that end on UTF-8 boundaries.
TEST_F(Pipeline, LargeTextsAreSplitOnCharacterBoundaries) {
  const std::string euro = "\xe2\x82\xac";
  struct Case {
    std::string text;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {std::string(outputPieceBytes, 'a'), {outputPieceBytes}},
      {std::string(2 * outputPieceBytes + 5, 'a'), {outputPieceBytes, outputPieceBytes, 5}},
      {std::string(outputPieceBytes - 1, 'a') + euro, {outputPieceBytes - 1, 3}},
      {std::string(outputPieceBytes - 2, 'a') + euro + "b", {outputPieceBytes - 2, 4}},
      {std::string(outputPieceBytes - 3, 'a') + euro + "b", {outputPieceBytes, 1}},
      // Continuation bytes without a lead: cut where the batch ends.
      {std::string(outputPieceBytes + 2, '\x80'), {outputPieceBytes, 2}},
  };
  for (const Case& c : cases) {
    outputQueue q;
    auto tab = paneWithView(1);
    q.append(tab, c.text, OutputOrigin::peer);
    const auto texts = q.texts();
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& t : texts) {
      sizes.push_back(t.size());
      joined += t;
    }
    EXPECT_EQ(sizes, c.pieces) << c.text.size();
    EXPECT_EQ(joined, c.text);
  }
}

// A peer that opens ESC ] and never ends it hides its own later bytes, never
// the program's lines; each origin is cleaned in its own flush or together.
TEST_F(Pipeline, ProgramLinesShowAfterAnUnterminatedSequence) {
  for (const bool oneFlush : {true, false}) {
    auto tab = paneWithView(oneFlush ? 1 : 2);
    queue.append(tab, "before\x1b]0;title never ends", OutputOrigin::peer);
    if (!oneFlush) flushAll(queue, views);
    queue.append(tab, framed("[Telnet] Disconnected."));
    queue.append(tab, "ftp> ");
    flushAll(queue, views);
    EXPECT_TRUE(views.shows(tab->view, "before\r\n[Telnet] Disconnected.\r\nftp> ")) << oneFlush;
  }
}

// A message takes events while their sum stays within its share, at least one.
TEST_F(Pipeline, TakesEventsUpToItsShare) {
  auto tab = paneWithView(1);
  for (int i = 0; i < 3; ++i) queue.append(tab, std::string(30000, 'x'));
  auto batch = queue.take(70000);
  EXPECT_EQ(batch.events.size(), 2u);
  EXPECT_TRUE(batch.remaining);
  EXPECT_EQ(queue.size(), 1u);
  batch = queue.take(100);  // larger than the share: taken alone
  EXPECT_EQ(batch.events.size(), 1u);
  EXPECT_FALSE(batch.remaining);
  EXPECT_TRUE(queue.pending());  // the taker comes back
  EXPECT_TRUE(queue.take(100).events.empty());
  EXPECT_FALSE(queue.pending());
}

TEST_F(Pipeline, GathersPerPaneInFirstEventOrder) {
  auto a = paneWithView(1), b = paneWithView(2);
  queue.append(b, "b1 ");
  queue.append(a, "a1 ");
  queue.append(b, "b2");
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(a->view, "a1 "));
  EXPECT_TRUE(views.shows(b->view, "b1 b2"));
  ASSERT_EQ(views.calls.size(), 2u);
  EXPECT_EQ(views.calls[0], "insert:5");  // b first: its event came first
  EXPECT_EQ(a->buf, "a1 ");
}

TEST_F(Pipeline, ClearEmptiesViewAndKeepsLastClearingChunk) {
  auto tab = paneWithView(1);
  queue.append(tab, "before");
  flushAll(queue, views);
  queue.append(tab, "abc\x1b[2Jdef");
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, "abcdef"));
  EXPECT_EQ(tab->buf, "abcdef");

  queue.append(tab, "x");
  queue.append(tab, "\x1b[2J");
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, ""));
  EXPECT_EQ(tab->buf, "");
  EXPECT_EQ(views.calls.back(), "delete:6");  // "x" never went in: the clear came first
}

TEST_F(Pipeline, ClosedPaneOrPaneWithoutViewGetsNothing) {
  auto open = paneWithView(1), closed = paneWithView(2);
  auto noView = makeTerminalTab(nullptr, "t", "SSH");
  queue.append(closed, "lost");
  queue.append(noView, "lost too");
  queue.append(open, "kept");
  markClosed(*closed);
  flushAll(queue, views);
  EXPECT_EQ(views.text.count(closed->view), 0u);
  EXPECT_TRUE(views.shows(open->view, "kept"));
  EXPECT_EQ(noView->buf, "");
  EXPECT_EQ(views.text.size(), 1u);
}

TEST_F(Pipeline, OnlyTheSelectedPaneScrolls) {
  auto a = paneWithView(1), b = paneWithView(2);
  tabs = {a, b};
  currentTab = 1;
  queue.append(a, "a");
  queue.append(b, "b");
  flushAll(queue, views);
  ASSERT_EQ(views.scrolled.size(), 1u);
  EXPECT_EQ(views.scrolled[0], b->view);

  currentTab = 2;  // out of range: no current pane
  queue.append(b, "b");
  flushAll(queue, views);
  EXPECT_EQ(views.scrolled.size(), 1u);
}

TEST_F(Pipeline, TrimKeepsLast100000CodePoints) {
  auto tab = paneWithView(1);
  queue.append(tab, std::string(160000 - 3, 'a'));
  flushAll(queue, views);
  queue.append(tab, "\xc3\xa9" "b");  // 3 bytes: reaches exactly 160000
  flushAll(queue, views);
  EXPECT_EQ(tab->buf.size(), 160000u);
  EXPECT_TRUE(views.shows(tab->view, tab->buf));

  queue.append(tab, "\xe2\x94\x80");  // one code point more than the limit allows
  flushAll(queue, views);
  const std::u32string cps = decodeUtf8(tab->buf);
  ASSERT_EQ(cps.size(), 100000u);
  EXPECT_EQ(cps.back(), U'\u2500');
  EXPECT_EQ(cps[cps.size() - 3], U'\u00e9');
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
}

// Numbered 80-column lines, as a flood brings them.
std::string numberedLines(int from, int count) {
  std::string out;
  for (int n = from; n < from + count; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(78, '.');
    out += line + "\r\n";
  }
  return out;
}

// After a screen clear no text from before it shows beside the new text, even
// while the view needs several steps to remove it.
TEST_F(Pipeline, AfterAClearTheOldTextIsGoneBeforeNewTextComesIn) {
  auto tab = paneWithView(1);
  queue.append(tab, numberedLines(0, 100), OutputOrigin::peer);
  flushAll(queue, views);
  int besideOld = 0;
  views.changed = [&](PaneWindow view, bool) {
    if (views.text[view].find(u"line 99 ") != std::u16string::npos) ++besideOld;
  };
  queue.append(tab, "\x1b[2J" + numberedLines(1000, 100), OutputOrigin::peer);
  flushAll(queue, views);
  views.changed = nullptr;
  EXPECT_EQ(besideOld, 0);
  EXPECT_TRUE(views.shows(tab->view, numberedLines(1000, 100)));
}

// A flood larger than what a pane keeps: the view ends with exactly the last
// 100,000 code points of all the cleaned text, and text that the trim drops
// before the view got to it is never put into the view. Also when the flood
// comes over several messages, in one pane or in several.
TEST_F(Pipeline, FloodOnlyPutsWhatIsKeptIntoTheView) {
  for (const int messages : {1, 3, 8}) {
    FakeViews fresh;
    auto a = paneWithView(1), b = paneWithView(2);
    std::string all;
    int line = 0;
    for (int m = 0; m < messages; ++m) {
      for (int i = 0; i < 120 / messages; ++i, line += 100) {
        const std::string text = numberedLines(line, 100);
        queue.append(a, text, OutputOrigin::peer);
        queue.append(b, text, OutputOrigin::peer);
        all += text;
      }
      flushAll(queue, fresh);
    }
    const std::string expected = keepLastCodePoints(all, paneBufKeep);
    for (const auto& tab : {a, b}) {
      EXPECT_EQ(tab->buf, expected) << messages;
      EXPECT_TRUE(fresh.shows(tab->view, expected)) << messages;
    }
    // Each message takes everything queued (under 2 MB) and the view catches
    // up within it, so at most what a pane kept after each message went in;
    // with 1 or 3 messages each one's text passes the limit, so its first
    // line never went in.
    std::size_t insertedChars = 0;
    for (const std::string& t : fresh.inserted) {
      insertedChars += asView(t).size();
      if (messages <= 3) {
        EXPECT_EQ(t.find("line 0 "), std::string::npos) << messages;
      }
    }
    EXPECT_LE(insertedChars, 2 * static_cast<std::size_t>(messages) * paneBufLimit) << messages;
    if (messages == 1) {
      EXPECT_EQ(insertedChars, 2 * asView(expected).size());
    }
  }
}

// A burst larger than one message cleans (here one slice a message) is
// gathered over several messages: the pane's text and view wait until its
// last slice is taken, so the view only ever gets what is kept at the end.
TEST_F(Pipeline, ABurstTakenOverManyMessagesReachesTheViewWhole) {
  const OutputTurn oneSlice{outputTurnBudget, std::chrono::microseconds{0}};
  auto a = paneWithView(1), b = paneWithView(2);
  std::string all;
  for (int i = 0; i < 100; ++i) {  // 800,000 bytes each, 13 slices in all
    const std::string text = numberedLines(i * 100, 100);
    queue.append(a, text, OutputOrigin::peer);
    queue.append(b, text, OutputOrigin::peer);
    all += text;
  }
  int messages = 0;
  for (; queue.size() > 0 && messages < 1000; ++messages) {
    flushOutputTo(queue, views, oneSlice);
    if (queue.size() > 0) {
      EXPECT_TRUE(views.calls.empty()) << "message " << messages;
      EXPECT_TRUE(a->buf.empty() && b->buf.empty()) << "message " << messages;
    }
  }
  EXPECT_GE(messages, 10);
  flushAll(queue, views);
  const std::string expected = keepLastCodePoints(all, paneBufKeep);
  std::size_t insertedChars = 0;
  for (const std::string& t : views.inserted) insertedChars += asView(t).size();
  for (const auto& tab : {a, b}) {
    EXPECT_EQ(tab->buf, expected);
    EXPECT_TRUE(views.shows(tab->view, expected));
  }
  EXPECT_EQ(insertedChars, 2 * asView(expected).size());
}

// A pane whose flood outruns the cleaning (its queue never empties) still
// shows text: once outputHoldBytes were gathered for it, what it has goes to
// its text and view while the rest is still queued.
TEST_F(Pipeline, AFloodThatOutrunsTheCleaningStillReachesTheView) {
  const OutputTurn oneSlice{outputTurnBudget, std::chrono::microseconds{0}};
  auto tab = paneWithView(1);
  for (int i = 0; i < 400; ++i) queue.append(tab, numberedLines(i * 100, 100), OutputOrigin::peer);  // 3.2 MB
  std::size_t queuedAtFirstChange = 0;
  for (int m = 0; m < 1000 && queue.size() > 0 && views.calls.empty(); ++m) {
    flushOutputTo(queue, views, oneSlice);
    queuedAtFirstChange = queue.size();
  }
  ASSERT_FALSE(views.calls.empty());
  EXPECT_GT(queuedAtFirstChange, 0u);
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
  EXPECT_EQ(tab->buf.substr(tab->buf.size() - 80), numberedLines(39999, 1));
}

// A trim that cuts between CR and LF, text beyond U+FFFF, a multibyte
// character split between two reads and invalid bytes: the view still holds
// the pane's text exactly.
// Views that cost time as a rich edit does: a fixed part per change and a
// part per character, so that a flood outruns them.
class SlowViews final : public PaneViewOps {
public:
  explicit SlowViews(FakeViews& into, std::chrono::microseconds fixed = std::chrono::microseconds(200))
      : views(into), fixedCost(fixed) {}
  void insertText(PaneWindow view, std::size_t at, std::string_view t) override {
    spend(t.size());
    views.insertText(view, at, t);
    track(view);
  }
  void appendText(PaneWindow view, std::string_view t) override {
    spend(t.size());
    views.appendText(view, t);
    track(view);
  }
  void deleteFront(PaneWindow view, std::size_t chars) override {
    spend(chars);
    views.deleteFront(view, chars);
  }
  void scrollToEnd(PaneWindow view) override { views.scrollToEnd(view); }
  void holdDrawing(PaneWindow view) override { views.holdDrawing(view); }
  void releaseDrawing(PaneWindow view) override { views.releaseDrawing(view); }
  std::size_t largest = 0;  // the most characters a view held

private:
  void spend(std::size_t chars) const {
    const auto until = std::chrono::steady_clock::now() + fixedCost + std::chrono::microseconds(chars / 2);
    while (std::chrono::steady_clock::now() < until) {}
  }
  void track(PaneWindow view) { largest = std::max(largest, views.text[view].size()); }
  FakeViews& views;
  std::chrono::microseconds fixedCost;
};

TEST_F(Pipeline, ViewStaysBoundedWhileAFloodOutrunsIt) {
  SlowViews slow(views);
  auto tab = paneWithView(1);
  std::string all;
  // More text per message than the slow view can take in one, for a while:
  // the view keeps starting again from the newest text.
  for (int m = 0; m < 400; ++m) {
    const std::string text = numberedLines(m * 200, 200);
    queue.append(tab, text, OutputOrigin::peer);
    all += text;
    flushOutputTo(queue, slow);
  }
  flushAll(queue, slow);
  ASSERT_GE(tab->buf.size(), paneBufKeep);
  EXPECT_EQ(all.substr(all.size() - tab->buf.size()), tab->buf);
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
  // What is kept, what is outdated (at most as much again) and a step.
  EXPECT_LE(slow.largest, 2 * paneBufKeep + 40000);
}

// Ten panes flooded at once into views so slow that about one change fits in
// a message, the first pane selected: every pane's newest text reaches its
// view before any view gets older text filled in before it.
TEST_F(Pipeline, EveryPanesNewestTextComesBeforeAnyOlderText) {
  SlowViews slow(views, std::chrono::microseconds(3000));
  std::vector<std::shared_ptr<terminalTab>> panes;
  for (int i = 0; i < 10; ++i) panes.push_back(paneWithView(i + 1));
  tabs = panes;
  currentTab = 0;
  const std::u16string lastLine = asView(numberedLines(599, 1));
  for (const auto& tab : panes) queue.append(tab, numberedLines(0, 600), OutputOrigin::peer);
  std::map<PaneWindow, bool> showsNewest;
  int olderFirst = 0;
  views.changed = [&](PaneWindow view, bool beforeTheEnd) {
    if (beforeTheEnd && showsNewest.size() < panes.size()) ++olderFirst;
    const std::u16string& v = views.text[view];
    if (v.size() >= lastLine.size() && v.substr(v.size() - lastLine.size()) == lastLine) showsNewest[view] = true;
  };
  for (int m = 0; m < 400 && showsNewest.size() < panes.size(); ++m) flushOutputTo(queue, slow);
  views.changed = nullptr;
  EXPECT_EQ(showsNewest.size(), panes.size());
  EXPECT_EQ(olderFirst, 0);
}

TEST_F(Pipeline, ViewFollowsTrimsThroughAwkwardText) {
  auto tab = paneWithView(1);
  queue.append(tab, std::string(70000, 'x') + "\r\n" + "\xf0\x9f\x98\x80" + std::string(49999, 'y'),
               OutputOrigin::peer);
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
  queue.append(tab, std::string(49999, 'z') + "\xc3", OutputOrigin::peer);
  flushAll(queue, views);
  ASSERT_EQ(tab->buf.front(), '\n');  // the trim kept the LF, not its CR
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
  EXPECT_EQ(decodeUtf8(tab->buf).size(), paneBufKeep);  // the held half character is not in it yet
  queue.append(tab, "\xa9\xff!", OutputOrigin::peer);
  flushAll(queue, views);
  EXPECT_EQ(tab->buf.substr(tab->buf.size() - 6), "\xc3\xa9\xef\xbf\xbd!");
  EXPECT_TRUE(views.shows(tab->view, tab->buf));
}

// After a flood that ended inside an unterminated OSC sequence, the
// program's own line is the last thing in the view.
TEST_F(Pipeline, LocalLineAfterAFloodIsVisible) {
  auto tab = paneWithView(1);
  tabs = {tab};
  currentTab = 0;
  for (int i = 0; i < 40; ++i) queue.append(tab, numberedLines(i * 100, 100), OutputOrigin::peer);
  queue.append(tab, "\x1b]0;" + std::string(300000, 't'), OutputOrigin::peer);
  flushOutputTo(queue, views);
  queue.append(tab, framed("[Telnet] Disconnected."));
  flushAll(queue, views);
  const std::u16string& shown = views.text[tab->view];
  const std::u16string line = asView(framed("[Telnet] Disconnected."));
  ASSERT_GE(shown.size(), line.size());
  EXPECT_EQ(shown.substr(shown.size() - line.size()), line);
  EXPECT_EQ(views.scrolled.back(), tab->view);
}

TEST(KeepLastCodePoints, InvalidBytesCountOnce) {
  EXPECT_EQ(keepLastCodePoints("ab\xff" "c", 2), "\xef\xbf\xbd" "c");
  EXPECT_EQ(keepLastCodePoints("abc", 10), "abc");
}

// The process-wide road: queueOutput posts through the installed waker, once
// per burst, from many writer threads; the queue never grows past its bound.
std::atomic<int> wakeUps{0};
void countWakeUp() { ++wakeUps; }

TEST(ProcessOutput, WritersFloodWithoutBlockingAndWithinBounds) {
  setOutputWaker(countWakeUp);
  auto tab = paneWithView(7);
  FakeViews views;
  while (flushOutputTo(processOutput(), views)) {}
  wakeUps = 0;

  queueOutput(tab, "a");
  queueOutput(tab, "b");
  queueOutput(tab, "c");
  EXPECT_EQ(wakeUps.load(), 1);
  while (flushOutputTo(processOutput(), views)) {}
  EXPECT_TRUE(views.shows(tab->view, "abc"));

  // Bad input from four writers: control bytes, invalid UTF-8, NUL and an
  // endless escape sequence, 100 MB in all, while the "UI" drains.
  std::atomic<bool> writing{true};
  std::atomic<std::size_t> largest{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([tab, w] {
      std::string chunk(8192, '\0');
      for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(w) * 7) & 0xFF);
      if (w == 3) chunk = "\x1b]" + std::string(8190, 'z');
      for (int i = 0; i < 3200; ++i) queueOutput(tab, chunk);  // 25 MB per writer
    });
  }
  std::thread ui([&] {
    while (writing.load() || processOutput().size() > 0) {
      const std::size_t n = processOutput().size();
      if (n > largest.load()) largest = n;
      flushOutputTo(processOutput(), views);
      // Past 160000 bytes a pane keeps 100000 code points (invalid bytes
      // become three-byte U+FFFD, so its size in bytes may be larger).
      if (tab->buf.size() > paneBufLimit && decodeUtf8(tab->buf).size() > paneBufKeep) std::abort();
    }
  });
  for (auto& t : writers) t.join();
  writing = false;
  ui.join();
  while (flushOutputTo(processOutput(), views)) {}
  EXPECT_LE(largest.load(), outputOverflowAt + 1);
  EXPECT_LE(decodeUtf8(tab->buf).size(), paneBufLimit);
  for (char c : tab->buf) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\t' || b == '\r' || b == '\n') << int(b);
  }
  EXPECT_FALSE(processOutput().pending());
  setOutputWaker(nullptr);
}

}  // namespace
}  // namespace skarvell
