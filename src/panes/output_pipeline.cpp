#include "panes/output_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include "common/text.hpp"
#include "panes/output_text.hpp"
#include "panes/terminal_filter.hpp"

namespace skarvell {

std::size_t utf8PieceLength(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  // A UTF-8 sequence has at most three continuation bytes after its lead.
  for (std::size_t back = 0; back <= 3 && back < most; ++back) {
    if ((static_cast<unsigned char>(text[most - back]) & 0xC0) != 0x80) return most - back;
  }
  return most;
}

std::size_t& outputQueue::countOf(const terminalTab* tab) {
  for (auto& [pane, count] : perPane)
    if (pane == tab) return count;
  return perPane.emplace_back(tab, 0).second;
}

void outputQueue::dropOldestOf(const std::shared_ptr<terminalTab>& tab,
                               std::deque<outputEvent>& into) {
  std::size_t dropped = 0;
  auto kept = events.begin();
  for (auto it = events.begin(); it != events.end(); ++it) {
    if (dropped < outputOverflowDrop && it->tab == tab) {
      discardedTotal += it->text.size();
      into.push_back(std::move(*it));
      ++dropped;
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  events.erase(kept, events.end());
  countOf(tab.get()) -= dropped;
}

bool outputQueue::append(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                         OutputOrigin origin) {
  if (!tab || text.empty() || tab->closed.load()) return false;
  std::deque<outputEvent> discarded;  // freed after the lock is released
  bool wasPending = false;
  {
    std::lock_guard lock(outputLock);
    while (!text.empty()) {
      const std::size_t piece = utf8PieceLength(text, outputPieceBytes);
      if (countOf(tab.get()) >= outputOverflowAt) {
        dropOldestOf(tab, discarded);
        events.push_back({tab, framed(throttleNotice), OutputOrigin::program});
        ++countOf(tab.get());
      }
      events.push_back({tab, std::string(text.substr(0, piece)), origin});
      ++countOf(tab.get());
      text.remove_prefix(piece);
    }
    wasPending = outputPending;
    outputPending = true;
  }
  return !wasPending;
}

outputQueue::Batch outputQueue::take(std::size_t mostBytes) {
  Batch out;
  std::lock_guard lock(outputLock);
  if (events.empty()) {
    outputPending = false;
    return out;
  }
  std::size_t taken = 0, bytes = 0;
  while (taken < events.size() && (taken == 0 || bytes + events[taken].text.size() <= mostBytes)) {
    bytes += events[taken].text.size();
    ++taken;
  }
  out.events.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) {
    std::size_t& count = countOf(events[i].tab.get());
    if (--count == 0) std::erase_if(perPane, [](const auto& p) { return p.second == 0; });
    out.events.push_back(std::move(events[i]));
  }
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken));
  out.remaining = !events.empty();
  return out;
}

std::size_t outputQueue::size() const {
  std::lock_guard lock(outputLock);
  return events.size();
}

bool outputQueue::pending() const {
  std::lock_guard lock(outputLock);
  return outputPending;
}

std::uint64_t outputQueue::discardedBytes() const {
  std::lock_guard lock(outputLock);
  return discardedTotal;
}

std::vector<std::string> outputQueue::texts() const {
  std::lock_guard lock(outputLock);
  std::vector<std::string> out;
  out.reserve(events.size());
  for (const auto& e : events) out.push_back(e.text);
  return out;
}

outputQueue& processOutput() {
  // Never destroyed: reader tasks may still queue while the program ends.
  static outputQueue* queue = new outputQueue;
  return *queue;
}

namespace {
std::atomic<OutputWaker> waker{nullptr};
}

void setOutputWaker(OutputWaker w) { waker.store(w); }

void wakeOutput() {
  if (auto w = waker.load()) w();
}

void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text,
                 OutputOrigin origin) {
  // The log takes the text before the overflow rule may drop it for the view.
  if (tab && !tab->closed.load())
    if (const auto log = tab->log.get()) log->feed(text, origin == OutputOrigin::program);
  if (processOutput().append(tab, text, origin)) wakeOutput();
}

namespace {

using Clock = std::chrono::steady_clock;

// What one message gathered for one pane: its cleaned text, valid UTF-8.
struct PaneUpdate {
  std::shared_ptr<terminalTab> tab;
  std::string text;
  bool clear = false;
};

// Cleans one event into its pane's update. An update that grew far past what
// a pane keeps is cut to its end: the trim would drop the rest anyway.
void gather(PaneUpdate& update, const outputEvent& e) {
  terminalTab& tab = *update.tab;
  // The program's own lines start from plain text, whatever sequence a peer
  // left unfinished.
  if (e.origin == OutputOrigin::program) tab.ansi = ansiPlain;
  SanitizedText clean = sanitizeTerminal(tab, e.text);
  if (clean.clear) {
    update.clear = true;
    update.text.clear();
    tab.output.carry.clear();
  }
  appendValidUtf8(update.text, tab.output.carry, clean.text);
  if (update.text.size() > 4 * paneBufLimit)
    update.text.erase(0, lastCodePointsStart(update.text, paneBufKeep));
}

// Applies an update to the pane's text: the screen clear, the new text, the
// trim to the last paneBufKeep code points once it passes paneBufLimit bytes.
void applyToText(const PaneUpdate& update) {
  terminalTab& tab = *update.tab;
  PaneOutputState& st = tab.output;
  if (update.clear) {
    tab.buf.clear();
    ++st.epoch;
    st.bufStart = 0;
  }
  tab.buf += update.text;
  if (tab.buf.size() > paneBufLimit) {
    const std::size_t cut = lastCodePointsStart(tab.buf, paneBufKeep);
    tab.buf.erase(0, cut);
    st.bufStart += cut;
  }
}

// How many characters one view step changes. A rich edit pays a large fixed
// part per change (under Wine it re-lays out and updates its scroll range on
// every change) besides a part per character, so steps are as large as fit:
// the size follows the measured time of the last step toward stepTarget.
class ViewPace {
public:
  std::size_t chars() const { return size; }
  Clock::duration expected() const { return std::chrono::duration_cast<Clock::duration>(lastTook); }
  void learn(Clock::duration took) {
    lastTook = took;
    double ratio = std::chrono::duration<double>(stepTarget) / std::chrono::duration<double>(took);
    if (!(ratio < 2.0)) ratio = 2.0;  // also when took is zero
    if (ratio < 0.5) ratio = 0.5;
    const double next = static_cast<double>(size) * ratio;
    size = next < 256 ? 256 : next > 1e6 ? 1000000 : static_cast<std::size_t>(next);
  }

private:
  static constexpr std::chrono::microseconds stepTarget{3000};
  std::size_t size = 2000;
  Clock::duration lastTook{};
};

ViewPace& pace() {
  static ViewPace p;  // user-interface thread only
  return p;
}

// What turning a view's drawing off and on again took last time. Both are
// single messages, but under Wine each costs a few milliseconds (turning it
// on lays out and paints what changed), so they are spent from the same
// budget as the steps.
struct DrawCosts {
  Clock::duration hold{};
  Clock::duration release{};
};

DrawCosts& drawCost() {
  static DrawCosts c;  // user-interface thread only
  return c;
}

bool inStep(const terminalTab& tab) {
  const PaneOutputState& st = tab.output;
  return st.staleBytes == 0 && st.liveEpoch == st.epoch && st.liveStart == st.bufStart &&
         st.liveEnd == st.bufStart + tab.buf.size();
}

// A view still needs this message's loop: it differs from its text, or it
// changed with drawing off and has not been drawn since.
bool needsWork(const terminalTab& tab) { return !inStep(tab) || tab.output.drawingHeld; }

// Removes about `chars` characters of outdated text from the view's start.
void deleteStale(terminalTab& tab, PaneViewOps& ops, std::size_t chars) {
  PaneOutputState& st = tab.output;
  const ViewPiece piece = viewPieceOf(std::string_view(st.shown).substr(0, st.staleBytes), chars);
  ops.deleteFront(tab.view, piece.chars);
  st.shown.erase(0, piece.bytes);
  st.staleBytes -= piece.bytes;
  st.staleChars -= piece.chars;
}

// One step toward the pane's text, of about `chars` characters. The order
// puts the newest text at the end of the view first, then fills in the older
// text before it, and removes outdated text from the start last.
void stepView(terminalTab& tab, PaneViewOps& ops, std::size_t chars) {
  PaneOutputState& st = tab.output;
  const std::uint64_t bufEnd = st.bufStart + tab.buf.size();
  // The live part left the pane's text: all of it is outdated now. So it is
  // when far more new text waits after it than it holds: the view then
  // starts again from the newest text instead of working through the middle.
  const bool farBehind = bufEnd - st.liveEnd > 4 * static_cast<std::uint64_t>(chars) &&
                         st.liveEnd - st.liveStart < bufEnd - st.liveEnd;
  if (st.liveEpoch != st.epoch || st.liveEnd <= st.bufStart || st.liveStart > bufEnd || farBehind) {
    st.staleBytes = st.shown.size();
    st.staleChars += st.liveChars;
    st.liveChars = 0;
    st.liveEpoch = st.epoch;
    st.liveStart = st.liveEnd = bufEnd;
    st.liveStartsWithLoneLf = false;
  } else if (st.liveStart < st.bufStart) {
    // Its start was trimmed away: that part joins the outdated text. A trim
    // that cut between CR and LF takes the LF along (the view holds the pair
    // as one character); it comes back as a line end of its own.
    const std::size_t extra = st.liveStartsWithLoneLf ? 1 : 0;
    const std::string_view live = std::string_view(st.shown).substr(st.staleBytes + extra);
    std::size_t gone = static_cast<std::size_t>(st.bufStart - st.liveStart);
    if (gone < live.size() && live[gone] == '\n' && live[gone - 1] == '\r') ++gone;
    const std::size_t goneChars = viewCharsOf(std::string_view(st.shown).substr(st.staleBytes, gone + extra));
    st.staleBytes += gone + extra;
    st.staleChars += goneChars;
    st.liveChars -= goneChars;
    st.liveStart += gone;
    st.liveStartsWithLoneLf = false;
  }
  const std::string_view text = tab.buf;
  // Outdated text is removed last, except when a long flood piled up more of
  // it than a pane keeps: each restart above adds the live part to it, and a
  // view that only grew would make every later step dearer.
  const bool tooStale = st.staleChars > paneBufKeep;
  if (tooStale) {
    deleteStale(tab, ops, chars);
  } else if (st.liveEnd < bufEnd) {
    const std::string_view next = text.substr(static_cast<std::size_t>(st.liveEnd - st.bufStart));
    const ViewPiece piece = viewPieceOf(next, chars);
    const std::string_view add = next.substr(0, piece.bytes);
    ops.appendText(tab.view, add);
    st.shown += add;
    st.liveChars += piece.chars;
    st.liveEnd += piece.bytes;
  } else if (st.liveStart > st.bufStart) {
    const std::string_view before = text.substr(0, static_cast<std::size_t>(st.liveStart - st.bufStart));
    ViewPiece piece = viewPieceFromEnd(before, chars);
    std::string add(before.substr(before.size() - piece.bytes));
    // A line feed left at the text's start by a trim goes in as CR LF: the
    // view makes one line end of either, and the CR keeps it from pairing
    // with a CR before it in the view's own count.
    const bool loneLf = piece.bytes == before.size() && add.front() == '\n';
    if (loneLf) add.insert(0, 1, '\r');
    ops.insertText(tab.view, st.staleChars, add);
    st.shown.insert(st.staleBytes, add);
    st.liveChars += piece.chars;
    st.liveStart -= piece.bytes;
    st.liveStartsWithLoneLf = loneLf;
  } else if (st.staleBytes > 0) {
    deleteStale(tab, ops, chars);
  }
}

// One step of a pane's view toward its text, with drawing held.
void stepOnce(terminalTab& tab, PaneViewOps& ops) {
  PaneOutputState& st = tab.output;
  if (!st.drawingHeld) {
    const Clock::time_point start = Clock::now();
    ops.holdDrawing(tab.view);
    drawCost().hold = Clock::now() - start;
    st.drawingHeld = true;
  }
  const Clock::time_point start = Clock::now();
  stepView(tab, ops, pace().chars());
  pace().learn(Clock::now() - start);
}

// A held view is drawn (and the selected one scrolled to its end, once) when
// it caught up or was last drawn outputDrawEvery ago; drawing it costs about
// as much as a step, so not after every step.
bool drawDue(const terminalTab& tab, Clock::time_point now) {
  const PaneOutputState& st = tab.output;
  return st.drawingHeld && (inStep(tab) || now - st.lastDrawn >= outputDrawEvery);
}

void draw(terminalTab& tab, PaneViewOps& ops, bool selected) {
  PaneOutputState& st = tab.output;
  const Clock::time_point start = Clock::now();
  if (selected) ops.scrollToEnd(tab.view);
  ops.releaseDrawing(tab.view);
  st.lastDrawn = Clock::now();
  drawCost().release = st.lastDrawn - start;
  st.drawingHeld = false;
}

// Whether one more view operation expected to take `expected` fits before
// the deadline. The first operation of a message always runs, so every
// message moves the views on however slow the control is.
bool fits(std::size_t done, Clock::duration expected, Clock::time_point deadline) {
  if (done == 0) return true;
  const Clock::time_point now = Clock::now();
  return now < deadline && now + expected <= deadline;
}

// Draws the held views that are due, the longest undrawn first, while time
// is left.
void drawDueViews(const std::vector<std::shared_ptr<terminalTab>>& views, PaneViewOps& ops,
                  Clock::time_point deadline, std::size_t& done) {
  std::vector<terminalTab*> due;
  const Clock::time_point now = Clock::now();
  for (const auto& t : views)
    if (drawDue(*t, now)) due.push_back(t.get());
  std::stable_sort(due.begin(), due.end(), [](const terminalTab* x, const terminalTab* y) {
    return x->output.lastDrawn < y->output.lastDrawn;
  });
  for (terminalTab* t : due) {
    if (!fits(done, drawCost().release, deadline)) break;
    draw(*t, ops, isCurrentPane(t));
    ++done;
  }
}

}  // namespace

bool flushOutputTo(outputQueue& queue, PaneViewOps& ops) {
  const Clock::time_point deadline = Clock::now() + outputTurnBudget;
  outputQueue::Batch b = queue.take(outputTurnBytes);
  const bool took = !b.events.empty();

  // Gather per pane, in the order of each pane's first event.
  std::vector<PaneUpdate> updates;
  for (const outputEvent& e : b.events) {
    if (e.tab->closed.load() || e.tab->view == nullptr) continue;
    PaneUpdate* update = nullptr;
    for (auto& u : updates)
      if (u.tab == e.tab) { update = &u; break; }
    if (update == nullptr) update = &updates.emplace_back(PaneUpdate{e.tab, {}, false});
    gather(*update, e);
  }
  for (const PaneUpdate& u : updates) {
    applyToText(u);
    if (std::find(queue.behind.begin(), queue.behind.end(), u.tab) == queue.behind.end())
      queue.behind.push_back(u.tab);
  }

  // Views: first those due to be drawn; then one step each in turn while
  // time is left, the selected pane first, then the
  // others, those that waited longest first, so that in a flood into all of
  // them each soon shows its newest text. Everything is spent from one
  // budget, so no message keeps the loop much past it.
  auto& behind = queue.behind;
  std::erase_if(behind, [](const auto& t) { return t->closed.load() || t->view == nullptr; });
  std::stable_partition(behind.begin(), behind.end(), [](const auto& t) { return isCurrentPane(t.get()); });
  std::size_t done = 0;
  drawDueViews(behind, ops, deadline, done);
  std::vector<bool> stepped(behind.size(), false);
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < behind.size(); ++i) {
      terminalTab& tab = *behind[i];
      if (inStep(tab)) continue;
      const Clock::duration expected =
          pace().expected() + (tab.output.drawingHeld ? Clock::duration{} : drawCost().hold);
      if (!fits(done, expected, deadline)) break;
      stepOnce(tab, ops);
      stepped[i] = true;
      ++done;
      again = true;
    }
  }
  // Views that caught up in this message are drawn in it too, time allowing.
  drawDueViews(behind, ops, deadline, done);
  std::vector<std::shared_ptr<terminalTab>> waited, served;
  for (std::size_t i = 0; i < behind.size(); ++i) {
    const auto& t = behind[i];
    if (needsWork(*t)) (stepped[i] ? served : waited).push_back(t);
  }
  behind = std::move(waited);
  behind.insert(behind.end(), served.begin(), served.end());
  return took || !behind.empty();
}

bool outputQueue::viewsBehind() const { return !behind.empty(); }

std::string keepLastCodePoints(std::string_view text, std::size_t count) {
  std::u32string cps = decodeUtf8(text);
  if (cps.size() <= count) return encodeUtf8(cps);
  return encodeUtf8(std::u32string_view(cps).substr(cps.size() - count));
}

}  // namespace skarvell
