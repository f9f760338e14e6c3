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
#include "panes/pane_terminal.hpp"
#include "terminal/style_marks.hpp"
#include "cursor_blank.hpp"

namespace skarvell {
namespace {

// Views that keep their text as a rich edit does: UTF-16, every line end
// (CR LF, CR or LF) one CR. Records every call and checks positions.
std::u16string asView(std::string_view utf8) {
  std::u16string out;
  // A view draws a style mark as a format, never as text.
  const std::u32string cps = decodeUtf8(term::plainText(utf8));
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
  void replaceText(PaneWindow view, std::size_t from, std::size_t to, std::string_view t) override {
    std::u16string& v = text[view];
    ASSERT_LE(from, to);
    ASSERT_LE(to, v.size());
    v.replace(from, to - from, asView(t));
    inserted.emplace_back(t);
    calls.push_back("replace:" + std::to_string(to - from) + ":" + std::to_string(t.size()));
    if (changed) changed(view, false);
  }
  void deleteFront(PaneWindow view, std::size_t chars) override {
    std::u16string& v = text[view];
    ASSERT_LE(chars, v.size());
    v.erase(0, chars);
    calls.push_back("delete:" + std::to_string(chars));
    if (changed) changed(view, false);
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

std::shared_ptr<terminalTab> paneWithView(int n, int cols = 80, int rows = 24, std::string proto = "Telnet") {
  auto tab = makeTerminalTab(nullptr, "pane", std::move(proto), cols, rows);
  tab->view = fakeWindow(n);
  return tab;
}

// What queueOutput does, into a queue of the test's own.
void feed(outputQueue& queue, const std::shared_ptr<terminalTab>& tab, std::string_view text,
          OutputOrigin origin = OutputOrigin::peer) {
  tab->term->feed(text, origin == OutputOrigin::program);
  queue.append(tab);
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

// A burst wakes the user-interface thread once; while it comes back for what
// changed, writers do not wake it again.
TEST_F(Pipeline, OneWakeUpPerBurst) {
  auto tab = paneWithView(1);
  EXPECT_FALSE(queue.append(nullptr));
  EXPECT_TRUE(queue.append(tab));
  EXPECT_FALSE(queue.append(tab));
  feed(queue, tab, "a");
  EXPECT_TRUE(flushOutputTo(queue, views));  // took a pane: it comes back
  feed(queue, tab, "bc");
  flushAll(queue, views);
  EXPECT_FALSE(queue.pending());
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("abc")));
  EXPECT_TRUE(queue.append(tab));  // a new burst wakes again
}

TEST_F(Pipeline, EmptyFlushClearsPending) {
  EXPECT_FALSE(flushOutputTo(queue, views));
  EXPECT_FALSE(queue.pending());
  EXPECT_TRUE(views.calls.empty());
}

// What a line-editing shell sends when its line is edited: the view shows the
// line as the shell has it, and every earlier line stays.
TEST_F(Pipeline, LineEditsLeaveTheLineAsTheShellHasItAndEveryEarlierLine) {
  struct Case {
    const char* name;
    std::string sent;
    std::string shown;
  };
  const std::string start = "Welcome\r\nash$ ls\r\nfile\r\nash$ ";
  const Case cases[] = {
      {"backspace then erase below", start + "echo abcX\b \b\x1b[Jd\r\nabcd\r\nash$ ",
       start + "echo abcd\r\nabcd\r\nash$ "},
      {"tab completion redraws the line", start + "echo fi\r\x1b[Kash$ echo file \x1b[J",
       start + "echo file "},
      {"insertion after two lefts", start + "echo 12\b\b012\b\b\r\n012\r\nash$ ",
       start + "echo 012\r\n012\r\nash$ "},
      {"a progress meter updates in place", "file\r\na 10%\r a 20%\r a 30%\r\nash$ ", "file\r\n a 30%\r\nash$ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tab = paneWithView(1);
    FakeViews fresh;
    feed(queue, tab, c.sent);
    flushAll(queue, fresh);
    EXPECT_TRUE(fresh.shows(tab->view, withCursorBlank(c.shown))) << paneViewText(*tab);
  }
}

// A line end split between two reads is one line end, whatever the split;
// also after the lines scrolled into the history.
TEST_F(Pipeline, CrLfSplitAcrossReadsIsOneLineEnd) {
  auto tab = paneWithView(1, 80, 3);
  std::string all;
  for (int i = 0; i < 10; ++i) {
    feed(queue, tab, "line " + std::to_string(i) + "\r");
    flushOutputTo(queue, views);
    feed(queue, tab, "\n");
    all += "line " + std::to_string(i) + "\r\n";
  }
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank(all)));
}

// ESC [ 2 J empties the pane, history included, and nothing from before it
// ever shows beside the new text; ESC [ J erases part of the screen only.
TEST_F(Pipeline, OnlyAWholeScreenClearEmptiesThePane) {
  auto tab = paneWithView(1);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "old " + std::to_string(i) + "\r\n";
  feed(queue, tab, lines);
  flushAll(queue, views);
  feed(queue, tab, "\x1b[J\x1b[0J\x1b[1J");
  flushAll(queue, views);
  EXPECT_NE(views.text[tab->view].find(u"old 50\r"), std::u16string::npos);

  int besideOld = 0;
  views.changed = [&](PaneWindow view, bool) {
    const std::u16string& v = views.text[view];
    if (v.find(u"old ") != std::u16string::npos && v.find(u"new ") != std::u16string::npos) ++besideOld;
  };
  std::string fresh = "\x1b[H\x1b[2J";
  for (int i = 0; i < 100; ++i) fresh += "new " + std::to_string(i) + "\r\n";
  feed(queue, tab, fresh);
  flushAll(queue, views);
  views.changed = nullptr;
  EXPECT_EQ(besideOld, 0);
  EXPECT_EQ(views.text[tab->view].find(u"old "), std::u16string::npos);
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
  EXPECT_EQ(tab->buf.rfind("new 0\r\n", 0), 0u);
}

TEST_F(Pipeline, ClosedPaneOrPaneWithoutViewGetsNothing) {
  auto closed = paneWithView(1), open = paneWithView(2);
  auto noView = makeTerminalTab(nullptr, "pane", "Telnet");
  feed(queue, closed, "x");
  markClosed(*closed);
  feed(queue, open, "kept");
  feed(queue, noView, "dropped");
  flushAll(queue, views);
  EXPECT_EQ(views.text.count(closed->view), 0u);
  EXPECT_TRUE(views.shows(open->view, withCursorBlank("kept")));
  EXPECT_EQ(views.text.size(), 1u);
}

TEST_F(Pipeline, OnlyTheSelectedPaneScrolls) {
  auto a = paneWithView(1), b = paneWithView(2);
  tabs = {a, b};
  currentTab = 1;
  feed(queue, a, "a");
  feed(queue, b, "b");
  flushAll(queue, views);
  ASSERT_EQ(views.scrolled.size(), 1u);
  EXPECT_EQ(views.scrolled[0], b->view);

  currentTab = 2;  // out of range: no current pane
  feed(queue, b, "b");
  flushAll(queue, views);
  EXPECT_EQ(views.scrolled.size(), 1u);
}

// Numbered 78-column lines, as a flood brings them.
std::string numberedLines(int from, int count) {
  std::string out;
  for (int n = from; n < from + count; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(78, '.');
    out += line + "\r\n";
  }
  return out;
}

// The history is bounded as the pane's text always was, and the view ends
// with exactly the pane's text: the history's last 100,000 code points, then
// the screen's rows.
TEST_F(Pipeline, HistoryKeepsItsLast100000CodePointsAndTheViewFollows) {
  auto tab = paneWithView(1, 80, 24);
  std::string all;
  for (int m = 0; m < 30; ++m) {
    const std::string text = numberedLines(m * 100, 100) + "\xc3\xa9\xf0\x9f\x98\x80\r\n";
    all += text;
    feed(queue, tab, text);
    flushOutputTo(queue, views);
  }
  flushAll(queue, views);
  ASSERT_GT(all.size(), paneBufLimit);
  EXPECT_TRUE(tab->buf.size() <= paneBufLimit || decodeUtf8(tab->buf).size() == paneBufKeep);
  EXPECT_GE(decodeUtf8(tab->buf).size(), paneBufKeep);
  // What the pane shows is the end of what was sent, the screen's last row
  // being the one the cursor waits on, its cell alone.
  const std::string text = paneViewText(*tab);
  ASSERT_GE(text.size(), 1u);
  ASSERT_LE(text.size() - 1, all.size());
  EXPECT_EQ(withCursorBlank(all.substr(all.size() - (text.size() - 1))), text);
  EXPECT_EQ(tab->output.rows.size(), 24u);
  EXPECT_TRUE(views.shows(tab->view, text));
}

// A program that redraws its screen in place (as `top` does every second)
// changes the rows the view shows in place: the view does not grow and no
// history comes of it.
TEST_F(Pipeline, ARedrawnScreenChangesItsRowsInPlace) {
  auto tab = paneWithView(1, 80, 10);
  feed(queue, tab, "before\r\n");
  flushAll(queue, views);
  std::size_t size = 0;
  for (int frame = 0; frame < 50; ++frame) {
    std::string redraw = "\x1b[H";
    for (int row = 0; row < 10; ++row)
      redraw += "\x1b[" + std::to_string(row + 1) + ";1Hrow " + std::to_string(row) + " frame " +
                std::to_string(frame % 10) + "\x1b[K";
    feed(queue, tab, redraw);
    views.calls.clear();
    flushAll(queue, views);
    if (frame == 0) size = views.text[tab->view].size();
    EXPECT_EQ(views.text[tab->view].size(), size);
    for (const std::string& call : views.calls) EXPECT_EQ(call.rfind("replace:", 0), 0u) << call;
  }
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
  EXPECT_EQ(tab->buf, "");  // the rows were drawn over "before", nothing scrolled
}

// A pane running top changes a few rows in place every second, each change
// cheap; when a flood then starts, its first step into the view is still of
// the first step's size. Learning from those cheap changes let the step
// double on each until one step took the whole flood (under Wine a hundred
// milliseconds and more in one message).
TEST_F(Pipeline, CheapScreenChangesDoNotGrowTheNextFloodsSteps) {
  auto tab = paneWithView(1, 80, 24);
  feed(queue, tab, "top\r\n");
  flushAll(queue, views);
  for (int frame = 0; frame < 40; ++frame) {
    feed(queue, tab, "\x1b[2;1Hload " + std::to_string(frame) + "\x1b[K\x1b[24;1H");
    flushAll(queue, views);
  }
  views.calls.clear();
  feed(queue, tab, numberedLines(0, 2000));
  flushAll(queue, views);
  // The flood's history goes in newest first, older text inserted before it.
  const auto firstStep = std::find_if(views.calls.begin(), views.calls.end(), [](const std::string& c) {
    return c.rfind("append:", 0) == 0 || c.rfind("insert:", 0) == 0;
  });
  ASSERT_NE(firstStep, views.calls.end()) << ::testing::PrintToString(views.calls);
  EXPECT_LE(std::stoul(firstStep->substr(7)), 1000u) << *firstStep;
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
}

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
  void replaceText(PaneWindow view, std::size_t from, std::size_t to, std::string_view t) override {
    spend(t.size() + to - from);
    views.replaceText(view, from, to, t);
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

// Whether the view's text is one run of consecutive numbered lines (the
// first and last may be cut), that is a piece of what was sent.
bool oneRunOfLines(const std::u16string& view, std::string& why) {
  std::vector<long> numbers;
  std::size_t at = 0;
  while (at < view.size()) {
    std::size_t end = view.find(u'\r', at);
    if (end == std::u16string::npos) end = view.size();
    const std::u16string line = view.substr(at, end - at);
    const std::size_t n = line.find(u"line ");
    if (n == 0) {
      long value = 0;
      std::size_t i = 5;
      for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) value = value * 10 + (line[i] - u'0');
      if (i < line.size() || end < view.size()) numbers.push_back(value);
    }
    at = end + 1;
  }
  for (std::size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] != numbers[i - 1] + 1) {
      why = "line " + std::to_string(numbers[i - 1]) + " is followed by line " + std::to_string(numbers[i]);
      return false;
    }
  return true;
}

// A message tells whether bytes arrived since the last one (the window then
// paces its messages) apart from whether work remains.
TEST_F(Pipeline, AMessageTellsWhetherBytesArrivedApartFromWorkLeft) {
  auto tab = paneWithView(1);
  const OutputTurn oneStep{std::chrono::microseconds(0)};  // one view change per message
  feed(queue, tab, numberedLines(0, 600));
  OutputProgress p = flushOutputTo(queue, views, oneStep);
  EXPECT_TRUE(p.more);
  EXPECT_TRUE(p.arriving);
  p = flushOutputTo(queue, views, oneStep);
  EXPECT_TRUE(p.more);  // the view is still behind
  EXPECT_FALSE(p.arriving);
  for (int i = 0; i < 10000 && p.more; ++i) p = flushOutputTo(queue, views, oneStep);
  EXPECT_FALSE(p.more);
  EXPECT_FALSE(p.arriving);
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
  feed(queue, tab, "more\r\n");
  EXPECT_TRUE(flushOutputTo(queue, views, oneStep).arriving);
}

// At every moment of a flood that outruns the view, the view's text is one
// contiguous run of the pane's text, never older text spliced to newer; it
// stays bounded, and in the end it is exactly the pane's text.
TEST_F(Pipeline, AViewIsAlwaysOneRunOfThePanesText) {
  SlowViews slow(views);
  auto tab = paneWithView(1, 80, 24);
  int splices = 0;
  std::string firstSplice;
  views.changed = [&](PaneWindow view, bool) {
    std::string why;
    if (!oneRunOfLines(views.text[view], why) && splices++ == 0) firstSplice = why;
  };
  for (int m = 0; m < 300; ++m) {
    feed(queue, tab, numberedLines(m * 200, 200));
    flushOutputTo(queue, slow);
  }
  flushAll(queue, slow);
  views.changed = nullptr;
  EXPECT_EQ(splices, 0) << firstSplice;
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
  // What is kept, what is outdated (at most as much again) and a step.
  EXPECT_LE(slow.largest, 2 * paneBufKeep + 40000);
}

// Whether every line of the view is whole: a numbered line as sent, the end
// marker, the program's line, an empty row or, last, the cursor's row (its
// cell alone, after the last line end). Numbers go up one at a time.
bool wholeLinesInOrder(const std::u16string& view, std::string& why) {
  long last = -1;
  std::size_t at = 0;
  while (at <= view.size()) {
    std::size_t end = view.find(u'\r', at);
    if (end == std::u16string::npos) end = view.size();
    const std::u16string line = view.substr(at, end - at);
    const bool lastRow = end == view.size();
    at = end + 1;
    if (line.empty() || line == u"END OF FLOOD" || line == u"[Telnet] Disconnected.") continue;
    if (lastRow && line == asView(withCursorBlank(""))) continue;
    long value = 0;
    std::size_t i = 5;
    for (; line.rfind(u"line ", 0) == 0 && i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i)
      value = value * 10 + (line[i] - u'0');
    if (line != asView(numberedLines(static_cast<int>(value), 1)).substr(0, 78)) {
      why = "a cut line: " + encodeUtf8(decodeUtf8(std::string(line.begin(), line.end())));
      return false;
    }
    if (last >= 0 && value != last + 1) {
      why = "line " + std::to_string(last) + " is followed by line " + std::to_string(value);
      return false;
    }
    last = value;
  }
  return true;
}

// Whatever the flood's pieces and however far the view falls behind (its
// text trimmed, the view started again from the newest text), no change
// leaves the view with a cut line or lines out of order, and once the end
// of the stream shows at the view's end it stays there.
TEST_F(Pipeline, AViewNeverShowsACutLineAndKeepsItsEndOnceShown) {
  SlowViews slow(views);
  auto tab = paneWithView(1, 80, 24);
  tabs = {tab};
  currentTab = 0;
  std::string firstFault;
  int faults = 0;
  bool endShown = false;
  int endLost = 0;
  views.changed = [&](PaneWindow view, bool) {
    const std::u16string& v = views.text[view];
    std::string why;
    if (!wholeLinesInOrder(v, why) && faults++ == 0) firstFault = why;
    const bool endsWithMarker = v.find(u"END OF FLOOD") != std::u16string::npos;
    if (endShown && !endsWithMarker) ++endLost;
    endShown = endShown || endsWithMarker;
  };
  int next = 0;
  const int sizes[] = {37, 3000, 5, 200, 2600, 1, 90};
  for (int m = 0; m < 120; ++m) {
    const int count = sizes[m % 7];
    feed(queue, tab, numberedLines(next, count));
    next += count;
    flushOutputTo(queue, slow);
  }
  feed(queue, tab, "END OF FLOOD\r\n");
  for (int m = 0; m < 5; ++m) flushOutputTo(queue, slow);
  feed(queue, tab, framed("[Telnet] Disconnected."), OutputOrigin::program);
  flushAll(queue, slow);
  views.changed = nullptr;
  EXPECT_EQ(faults, 0) << firstFault;
  EXPECT_TRUE(endShown);
  EXPECT_EQ(endLost, 0);
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
}

// A burst far larger than the screen into a view that showed its end: the
// view's end moves on to newer lines only, never back to older ones while
// the rows give way to the history that scrolled up.
TEST_F(Pipeline, AViewsEndNeverGoesBackWhileABurstComesIn) {
  SlowViews slow(views);
  auto tab = paneWithView(1, 80, 24);
  feed(queue, tab, numberedLines(0, 1500));
  flushAll(queue, slow);
  auto lastNumber = [&] {
    const std::u16string& v = views.text[tab->view];
    const std::size_t at = v.rfind(u"line ");
    long value = 0;
    for (std::size_t i = at + 5; at != std::u16string::npos && i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
      value = value * 10 + (v[i] - u'0');
    return value;
  };
  long highest = lastNumber();
  ASSERT_EQ(highest, 1499);
  int backwards = 0;
  std::string first;
  views.changed = [&](PaneWindow, bool) {
    const long now = lastNumber();
    if (now < highest && backwards++ == 0) first = std::to_string(highest) + " then " + std::to_string(now);
    highest = std::max(highest, now);
  };
  feed(queue, tab, numberedLines(1500, 1000));
  flushAll(queue, slow);
  views.changed = nullptr;
  EXPECT_EQ(backwards, 0) << first;
  EXPECT_EQ(highest, 2499);
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
}

// A line of any length reaches the view in lines of at most viewLineMost
// code points (so the view never lays out more at once), the history keeps
// its end as it keeps lines, and a log gets lines whole.
TEST_F(Pipeline, NoViewLineIsLongerThanTheBound) {
  struct Case {
    const char* name;
    std::string stream;
  };
  std::string marks = "\x1b[?7l";  // every cell of a wide row with the most marks it keeps
  for (int c = 0; c < 1000; ++c) {
    marks += "a";
    for (int k = 0; k < 16; ++k) marks += "\xcc\x81";
  }
  const Case cases[] = {
      {"endless line", std::string(5u << 20, 'x') + "end"},
      {"dashes", std::string(100000, '-')},
      {"repeats", "y" + [] {
         std::string r;
         for (int i = 0; i < 1000; ++i) r += "\x1b[65535b";
         return r;
       }()},
      {"marks on a wide row", marks},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto tab = paneWithView(++n, c.name == std::string("marks on a wide row") ? 1000 : 80, 24);
    std::size_t mostRows = 0;
    for (std::size_t at = 0; at < c.stream.size(); at += 256u << 10) {
      feed(queue, tab, std::string_view(c.stream).substr(at, 256u << 10));
      flushOutputTo(queue, views);
      mostRows = std::max(mostRows, tab->output.rows.size());
    }
    // A line that goes on shows as history while it grows: above the
    // screen's rows at most the two view lines not yet kept.
    EXPECT_LE(mostRows, 24u + 2u) << c.name;
    flushAll(queue, views);
    const std::u16string& v = views.text[tab->view];
    std::size_t longest = 0;
    for (std::size_t at = 0; at <= v.size();) {
      std::size_t end = v.find(u'\r', at);
      if (end == std::u16string::npos) end = v.size();
      longest = std::max(longest, end - at);
      at = end + 1;
    }
    EXPECT_LE(longest, viewLineMost) << c.name;
    EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab))) << c.name;
    EXPECT_LE(v.size(), 2 * paneBufKeep + 24 * (viewLineMost + 1)) << c.name;
  }
  // The history ends with the endless line's end; a log gets a line whole.
  PaneTerminal term(80, 3, LineFeed::sameColumn, nullptr);
  term.startLog();
  std::string log;
  for (int i = 0; i < 30; ++i) term.feed(std::string(100, 'z'), false, &log);
  term.feed("\r\nnext\r\n\r\n\r\n", false, &log);
  EXPECT_EQ(log, std::string(3000, 'z') + "\r\nnext\r\n");
  EXPECT_EQ(term.history(), std::string(1024, 'z') + "\r\n" + std::string(1024, 'z') + "\r\n" +
                                std::string(952, 'z') + "\r\nnext\r\n");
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
  // The newest line, then the cursor's row below it.
  const std::u16string lastLine = asView(withCursorBlank(numberedLines(599, 1)));
  for (const auto& tab : panes) feed(queue, tab, numberedLines(0, 600));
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

// The program's own line after a full-screen program that never left its
// alternate screen and a sequence the peer never finished: the main screen
// comes back with the history, and the line shows on a fresh line at the end.
TEST_F(Pipeline, TheProgramsOwnLineShowsAfterAFullScreenProgram) {
  auto tab = paneWithView(1, 80, 5);
  tabs = {tab};
  currentTab = 0;
  feed(queue, tab, "one\r\ntwo\r\nash$ vi");
  feed(queue, tab, "\x1b[?1049h\x1b[H\x1b[2J~\r\n~\r\n~\x1b]0;" + std::string(300000, 't'));
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("~\r\n~\r\n~")));
  feed(queue, tab, framed("[Telnet] Disconnected."), OutputOrigin::program);
  flushAll(queue, views);
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("one\r\ntwo\r\nash$ vi\r\n[Telnet] Disconnected.\r\n")));
  EXPECT_EQ(views.scrolled.back(), tab->view);
}

// The terminal's answers take the pane's input road, in order; the cursor
// keys mode reaches the pane record.
TEST_F(Pipeline, AnswersGoToThePanesInputInOrder) {
  auto tab = paneWithView(1);
  queueOutput(tab, "ab\x1b[5n\x1b[6n\x1b[?1h", OutputOrigin::peer);
  EXPECT_TRUE(tab->applicationCursorKeys.load());
  ASSERT_EQ(tab->input->size(), 2u);
  EXPECT_EQ(tab->input->tryPop()->text, "\x1b[0n");
  EXPECT_EQ(tab->input->tryPop()->text, "\x1b[1;3R");
  queueOutput(tab, "\x1b[?1l", OutputOrigin::peer);
  EXPECT_FALSE(tab->applicationCursorKeys.load());
  // An FTP pane's text is the program's own: nothing answers.
  auto ftp = paneWithView(2, 80, 24, "FTP");
  queueOutput(ftp, "\x1b[6n", OutputOrigin::peer);
  EXPECT_EQ(ftp->input->size(), 0u);
  while (flushOutputTo(processOutput(), views)) {}
}

// A smaller pane: rows that no longer fit at the top join the history.
TEST_F(Pipeline, AResizePutsTheRowsThatNoLongerFitIntoTheHistory) {
  auto tab = paneWithView(1, 80, 6);
  feed(queue, tab, "a\r\nb\r\nc\r\nd\r\ne");
  resizePaneTerminal(tab, 40, 3);
  while (flushOutputTo(processOutput(), views)) {}
  flushAll(queue, views);
  EXPECT_EQ(tab->buf, "a\r\nb\r\n");
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("a\r\nb\r\nc\r\nd\r\ne")));
}

// A line longer than the pane is wide, whose first rows scrolled off the top
// while its end is still on the screen, shows whole: its start above the
// screen's rows until the whole line joins the history.
TEST_F(Pipeline, AWrappedLineHalfwayOffTheScreenStillShowsWhole) {
  auto tab = paneWithView(1, 10, 3);
  const std::string sent = "first\r\n" + std::string(25, 'x') + "y";
  feed(queue, tab, sent);
  flushAll(queue, views);
  EXPECT_EQ(tab->buf, "first\r\n");
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("first\r\nxxxxxxxxxx\r\nxxxxxxxxxx\r\nxxxxxy")));
  EXPECT_EQ(tab->term->screenText(), std::string(25, 'x') + "y\r\n");
  feed(queue, tab, "\r\nnext");  // one row of the line leaves
  flushAll(queue, views);
  EXPECT_EQ(tab->buf, "first\r\n");
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("first\r\nxxxxxxxxxx\r\nxxxxxxxxxx\r\nxxxxxy\r\nnext")));
  feed(queue, tab, "\r\nmore\r\n");  // all of it
  flushAll(queue, views);
  EXPECT_EQ(tab->buf, "first\r\n" + std::string(25, 'x') + "y\r\n");
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
}

// A screen whose every cell has a colour of its own costs a view a run per
// cell: it comes in over several steps, each a run of the pane's text (the
// rows in order after the history), and ends as the pane shows it.
TEST_F(Pipeline, AScreenOfManyRunsComesInOverSeveralSteps) {
  auto tab = paneWithView(1, 80, 24);
  std::string screen;
  for (int row = 0; row < 23; ++row) {
    for (int col = 0; col < 80; ++col) screen += "\x1b[3" + std::to_string(1 + (row + col) % 7) + "mx";
    screen += "\r\n";
  }
  feed(queue, tab, screen);
  flushAll(queue, views);
  std::size_t appends = 0;
  for (const std::string& call : views.calls) appends += call.rfind("append:", 0) == 0 ? 1 : 0;
  EXPECT_GT(appends, 2u) << ::testing::PrintToString(views.calls);
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
}

TEST(KeepLastCodePoints, InvalidBytesCountOnce) {
  EXPECT_EQ(keepLastCodePoints("ab\xff" "c", 2), "\xef\xbf\xbd" "c");
  EXPECT_EQ(keepLastCodePoints("abc", 10), "abc");
}

// The process-wide road: queueOutput posts through the installed waker, once
// per burst, from many writer threads feeding the pane's terminal where they
// run; the pane's text stays bounded and holds only printable text.
std::atomic<int> wakeUps{0};
void countWakeUp() { ++wakeUps; }

TEST(ProcessOutput, WritersFloodWithoutBlockingAndWithinBounds) {
  setOutputWaker(countWakeUp);
  auto tab = paneWithView(7);
  FakeViews views;
  while (flushOutputTo(processOutput(), views)) {}
  wakeUps = 0;

  queueOutput(tab, "a", OutputOrigin::peer);
  queueOutput(tab, "b", OutputOrigin::peer);
  queueOutput(tab, "c", OutputOrigin::peer);
  EXPECT_EQ(wakeUps.load(), 1);
  while (flushOutputTo(processOutput(), views)) {}
  EXPECT_TRUE(views.shows(tab->view, withCursorBlank("abc")));

  // Bad input from four writers: control bytes, invalid UTF-8, NUL and an
  // endless escape sequence, 20 MB in all, while the "UI" drains.
  std::atomic<bool> writing{true};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([tab, w] {
      std::string chunk(8192, '\0');
      for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(w) * 7) & 0xFF);
      if (w == 3) chunk = "\x1b]" + std::string(8190, 'z');
      for (int i = 0; i < 600; ++i) queueOutput(tab, chunk, OutputOrigin::peer);  // 5 MB per writer
    });
  }
  std::thread ui([&] {
    for (int i = 0; i < 1000000 && (writing.load() || processOutput().pending()); ++i) {
      flushOutputTo(processOutput(), views);
      // Past 160000 bytes a pane keeps 100000 code points.
      if (tab->buf.size() > paneBufLimit && decodeUtf8(tab->buf).size() > paneBufKeep) std::abort();
    }
  });
  for (auto& t : writers) t.join();
  writing = false;
  ui.join();
  while (flushOutputTo(processOutput(), views)) {}
  EXPECT_LE(decodeUtf8(tab->buf).size(), paneBufLimit);
  for (char c : paneViewText(*tab)) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n') << int(b);
  }
  EXPECT_TRUE(views.shows(tab->view, paneViewText(*tab)));
  EXPECT_FALSE(processOutput().pending());
  setOutputWaker(nullptr);
}

}  // namespace
}  // namespace skarvell
