#include "panes/output_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/text.hpp"

namespace skarvell {
namespace {

// Views as plain strings; records every call.
class FakeViews final : public paneViewOps {
public:
  std::map<paneWindow, std::string> text;
  std::vector<std::string> calls;
  std::vector<paneWindow> scrolled;

  void setWholeText(paneWindow view, std::string_view t) override {
    text[view] = std::string(t);
    calls.push_back("set:" + std::to_string(t.size()));
  }
  void appendText(paneWindow view, std::string_view t) override {
    text[view] += t;
    calls.push_back("append:" + std::to_string(t.size()));
  }
  void scrollToCaret(paneWindow view) override { scrolled.push_back(view); }
};

paneWindow fakeWindow(int n) { return reinterpret_cast<paneWindow>(static_cast<std::uintptr_t>(0x1000 + n)); }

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

TEST_F(Pipeline, OneWakeUpPerBurst) {
  auto tab = paneWithView(1);
  EXPECT_TRUE(queue.append(tab, "a"));
  EXPECT_FALSE(queue.append(tab, "b"));
  EXPECT_FALSE(queue.append(tab, "c"));
  EXPECT_FALSE(flushOutputTo(queue, views));
  EXPECT_FALSE(queue.pending());
  EXPECT_EQ(views.text[tab->view], "abc");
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
  for (int i = 0; i < 100 && flushOutputTo(queue, views); ++i) {}
  EXPECT_EQ(views.text[b->view], "prompt ended");
  const std::string& shown = views.text[a->view];
  EXPECT_EQ(shown.rfind("old400 ", 0), 0u);
  EXPECT_NE(shown.find("old1199 \r\n[Output throttled to keep the app responsive]\r\nnew"),
            std::string::npos);

  // The count starts again once the pane's events are worked off.
  for (int i = 0; i < 1199; ++i) queue.append(a, "x");
  EXPECT_EQ(queue.size(), 1199u);
}

// Texts larger than a batch are queued in pieces that end on UTF-8 boundaries.
TEST_F(Pipeline, LargeTextsAreSplitOnCharacterBoundaries) {
  const std::string euro = "\xe2\x82\xac";
  struct Case {
    std::string text;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {std::string(outputBatchBytes, 'a'), {outputBatchBytes}},
      {std::string(2 * outputBatchBytes + 5, 'a'), {outputBatchBytes, outputBatchBytes, 5}},
      {std::string(outputBatchBytes - 1, 'a') + euro, {outputBatchBytes - 1, 3}},
      {std::string(outputBatchBytes - 2, 'a') + euro + "b", {outputBatchBytes - 2, 4}},
      {std::string(outputBatchBytes - 3, 'a') + euro + "b", {outputBatchBytes, 1}},
      // Continuation bytes without a lead: cut where the batch ends.
      {std::string(outputBatchBytes + 2, '\x80'), {outputBatchBytes, 2}},
  };
  for (const Case& c : cases) {
    outputQueue q;
    auto tab = paneWithView(1);
    q.append(tab, c.text, outputOrigin::peer);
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
    queue.append(tab, "before\x1b]0;title never ends", outputOrigin::peer);
    if (!oneFlush) flushOutputTo(queue, views);
    queue.append(tab, framed("[Telnet] Disconnected."));
    queue.append(tab, "ftp> ");
    flushOutputTo(queue, views);
    EXPECT_EQ(views.text[tab->view], "before\r\n[Telnet] Disconnected.\r\nftp> ") << oneFlush;
  }
}

TEST_F(Pipeline, BatchesOfFiftyEvents) {
  auto tab = paneWithView(1);
  for (int i = 0; i < 60; ++i) queue.append(tab, "0123456789");
  EXPECT_TRUE(flushOutputTo(queue, views));
  EXPECT_EQ(views.text[tab->view].size(), 500u);
  EXPECT_TRUE(queue.pending());
  EXPECT_FALSE(flushOutputTo(queue, views));
  EXPECT_EQ(views.text[tab->view].size(), 600u);
  EXPECT_FALSE(queue.pending());
}

TEST_F(Pipeline, ByteRuleTakesTheEventThatCrossesTheLimit) {
  auto tab = paneWithView(1);
  queue.append(tab, std::string(100000, 'a'));
  queue.append(tab, "b");
  auto first = queue.take();
  ASSERT_EQ(first.events.size(), 1u);  // taken whole, and alone
  EXPECT_TRUE(first.remaining);

  outputQueue q2;
  for (int i = 0; i < 3; ++i) q2.append(tab, std::string(30000, 'x'));
  auto batch = q2.take();
  EXPECT_EQ(batch.events.size(), 2u);  // the sum before the second is 30000
  EXPECT_TRUE(batch.remaining);
  EXPECT_EQ(q2.size(), 1u);
}

TEST_F(Pipeline, GathersPerPaneInFirstEventOrder) {
  auto a = paneWithView(1), b = paneWithView(2);
  queue.append(b, "b1 ");
  queue.append(a, "a1 ");
  queue.append(b, "b2");
  flushOutputTo(queue, views);
  EXPECT_EQ(views.text[a->view], "a1 ");
  EXPECT_EQ(views.text[b->view], "b1 b2");
  ASSERT_EQ(views.calls.size(), 2u);
  EXPECT_EQ(views.calls[0], "append:5");  // b first: its event came first
  EXPECT_EQ(a->buf, "a1 ");
}

TEST_F(Pipeline, ClearEmptiesViewAndKeepsLastClearingChunk) {
  auto tab = paneWithView(1);
  queue.append(tab, "before");
  flushOutputTo(queue, views);
  queue.append(tab, "abc\x1b[2Jdef");
  flushOutputTo(queue, views);
  EXPECT_EQ(views.text[tab->view], "abcdef");
  EXPECT_EQ(tab->buf, "abcdef");

  queue.append(tab, "x");
  queue.append(tab, "\x1b[2J");
  flushOutputTo(queue, views);
  EXPECT_EQ(views.text[tab->view], "");
  EXPECT_EQ(tab->buf, "");
  EXPECT_EQ(views.calls.back(), "set:0");  // no append after an empty update
}

TEST_F(Pipeline, ClosedPaneOrPaneWithoutViewGetsNothing) {
  auto open = paneWithView(1), closed = paneWithView(2);
  auto noView = makeTerminalTab(nullptr, "t", "SSH");
  queue.append(closed, "lost");
  queue.append(noView, "lost too");
  queue.append(open, "kept");
  markClosed(*closed);
  flushOutputTo(queue, views);
  EXPECT_EQ(views.text.count(closed->view), 0u);
  EXPECT_EQ(views.text[open->view], "kept");
  EXPECT_EQ(noView->buf, "");
  EXPECT_EQ(views.text.size(), 1u);
}

TEST_F(Pipeline, OnlyTheSelectedPaneScrolls) {
  auto a = paneWithView(1), b = paneWithView(2);
  tabs = {a, b};
  currentTab = 1;
  queue.append(a, "a");
  queue.append(b, "b");
  flushOutputTo(queue, views);
  ASSERT_EQ(views.scrolled.size(), 1u);
  EXPECT_EQ(views.scrolled[0], b->view);

  currentTab = 2;  // out of range: no current pane
  queue.append(b, "b");
  flushOutputTo(queue, views);
  EXPECT_EQ(views.scrolled.size(), 1u);
}

TEST_F(Pipeline, TrimKeepsLast100000CodePoints) {
  auto tab = paneWithView(1);
  tab->buf = std::string(160000 - 3, 'a');
  queue.append(tab, "\xc3\xa9" "b");  // 3 bytes: reaches exactly 160000
  flushOutputTo(queue, views);
  EXPECT_EQ(views.calls.back(), "append:3");
  EXPECT_EQ(tab->buf.size(), 160000u);

  queue.append(tab, "\xe2\x94\x80");  // one code point more than the limit allows
  flushOutputTo(queue, views);
  EXPECT_EQ(views.calls.back(), "set:" + std::to_string(tab->buf.size()));
  const std::u32string cps = decodeUtf8(tab->buf);
  ASSERT_EQ(cps.size(), 100000u);
  EXPECT_EQ(cps.back(), U'\u2500');
  EXPECT_EQ(cps[cps.size() - 3], U'\u00e9');
  EXPECT_EQ(views.text[tab->view], tab->buf);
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
