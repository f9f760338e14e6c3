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
  // The pieces are copied before the lock is taken and the discarded ones
  // freed after it is released, so the user-interface thread, which takes
  // from the same queue, never waits on a copy of a piece.
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t piece = utf8PieceLength(text, outputPieceBytes);
    pieces.emplace_back(text.substr(0, piece));
    text.remove_prefix(piece);
  }
  std::deque<outputEvent> discarded;
  bool wasPending = false;
  {
    std::lock_guard lock(outputLock);
    for (std::string& piece : pieces) {
      if (countOf(tab.get()) >= outputOverflowAt) {
        dropOldestOf(tab, discarded);
        events.push_back({tab, framed(throttleNotice), OutputOrigin::program});  // rare: only on an overflow
        ++countOf(tab.get());
      }
      events.push_back({tab, std::move(piece), origin});
      ++countOf(tab.get());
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

std::vector<const terminalTab*> outputQueue::queuedPanes() const {
  std::lock_guard lock(outputLock);
  std::vector<const terminalTab*> out;
  out.reserve(perPane.size());
  for (const auto& [pane, count] : perPane) out.push_back(pane);
  return out;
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

// The most a pane's gathered text holds: it is cut back once past 4 *
// paneBufLimit, and one event adds at most a piece (cleaning never lengthens
// text by more than its replacement characters, three bytes each).
constexpr std::size_t gatheredRoom = 4 * paneBufLimit + 3 * outputPieceBytes;
constexpr std::size_t gatheredSmall = 64 * 1024;

// Cleans one event into its pane's gathered text. Gathered text that grew far
// past what a pane keeps is cut to its end: the trim would drop the rest
// anyway.
void gather(terminalTab& tab, const outputEvent& e) {
  PaneOutputState& st = tab.output;
  // The program's own lines start from plain text, whatever sequence a peer
  // left unfinished.
  if (e.origin == OutputOrigin::program) tab.ansi = ansiPlain;
  SanitizedText clean = sanitizeTerminal(tab, e.text);
  if (clean.clear) {
    st.gatheredClear = true;
    st.gathered.clear();
    st.carry.clear();
  }
  // A large burst gets all its room at once: under Wine, growing a string of
  // half a megabyte by doubling costs over a millisecond per pane.
  if (st.gathered.size() + clean.text.size() > gatheredSmall && st.gathered.capacity() < gatheredRoom)
    st.gathered.reserve(gatheredRoom);
  appendValidUtf8(st.gathered, st.carry, clean.text);
  st.gatheredBytes += clean.text.size();
  if (st.gathered.size() > 4 * paneBufLimit) st.gathered.erase(0, lastCodePointsStart(st.gathered, paneBufKeep));
}

// Takes queued events slice by slice while the cleaning's share of the
// message lasts (at least one slice) and cleans them into their panes'
// gathered texts; `gathering` lists those panes in the order of their first
// event. Returns whether anything was taken; `rest` says whether events were
// left in the queue.
bool gatherQueued(outputQueue& queue, std::vector<std::shared_ptr<terminalTab>>& gathering,
                  Clock::time_point start, Clock::duration cleaning, bool& rest) {
  bool took = false;
  rest = false;
  // Bounded in count too: each slice is at least one event.
  for (int slice = 0; slice < 4096; ++slice) {
    outputQueue::Batch b = queue.take(outputSliceBytes);
    took = took || !b.events.empty();
    rest = b.remaining;
    for (const outputEvent& e : b.events) {
      if (e.tab->closed.load() || e.tab->view == nullptr) continue;
      if (std::find(gathering.begin(), gathering.end(), e.tab) == gathering.end()) gathering.push_back(e.tab);
      gather(*e.tab, e);
    }
    if (!rest || Clock::now() - start >= cleaning) break;
  }
  return took;
}

// The code points in valid UTF-8 `text`, counted up to `most`.
std::size_t codePointsIn(std::string_view text, std::size_t most) {
  std::size_t n = 0;
  for (std::size_t i = text.size(); i > 0 && n < most;)
    if ((static_cast<unsigned char>(text[--i]) & 0xC0) != 0x80) ++n;
  return n;
}

// Applies the gathered text to the pane's text: the screen clear, the new
// text, the trim to the last paneBufKeep code points once it passes
// paneBufLimit bytes. A burst gathered over several messages is applied at
// once, so where the trim cuts does not depend on how the messages fell.
void applyToText(terminalTab& tab) {
  PaneOutputState& st = tab.output;
  if (st.gatheredClear) {
    tab.buf.clear();
    ++st.epoch;
    st.bufStart = 0;
  }
  if (tab.buf.size() + st.gathered.size() <= paneBufLimit) {
    tab.buf += st.gathered;
  } else {
    // Where the last paneBufKeep code points of the text and the gathered
    // text together start, found without joining them first: a gathered
    // burst is often far larger than what is kept.
    const std::size_t inGathered = codePointsIn(st.gathered, paneBufKeep);
    if (inGathered == paneBufKeep) {
      const std::size_t cut = lastCodePointsStart(st.gathered, paneBufKeep);
      st.bufStart += tab.buf.size() + cut;
      tab.buf.assign(st.gathered, cut);
    } else {
      const std::size_t cut = lastCodePointsStart(tab.buf, paneBufKeep - inGathered);
      tab.buf.erase(0, cut);
      st.bufStart += cut;
      tab.buf += st.gathered;
    }
  }
  // Its room is kept for the next burst (bounded by gatheredRoom).
  st.gathered.clear();
  st.gatheredClear = false;
  st.gatheredBytes = 0;
}

// How many characters one view step changes. A rich edit pays a large fixed
// part per change (under Wine it re-lays out and updates its scroll range on
// every change) besides a part per character, and a narrow view that wraps
// every line pays more per character than a wide one, so each view's steps
// are as large as fit: the size follows the measured time of its last step
// toward stepTarget.
constexpr std::chrono::microseconds stepTarget{3000};
constexpr std::size_t firstStepChars = 300;

std::size_t stepChars(const PaneOutputState& st) { return st.stepChars ? st.stepChars : firstStepChars; }

Clock::duration expectedStep(const PaneOutputState& st) {
  return st.stepChars ? st.stepTook : std::chrono::duration_cast<Clock::duration>(stepTarget);
}

void learnStep(PaneOutputState& st, Clock::duration took) {
  double ratio = std::chrono::duration<double>(stepTarget) / std::chrono::duration<double>(took);
  if (!(ratio < 2.0)) ratio = 2.0;  // also when took is zero
  if (ratio < 0.5) ratio = 0.5;
  const double next = static_cast<double>(stepChars(st)) * ratio;
  st.stepChars = next < 256 ? 256 : next > 1e6 ? 1000000 : static_cast<std::size_t>(next);
  st.stepTook = took;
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

// The view's end already shows the pane's newest text (for a pane whose text
// was cleared, the text from before the clear is gone too).
bool showsNewest(const terminalTab& tab) {
  const PaneOutputState& st = tab.output;
  return st.liveEpoch == st.epoch && st.liveEnd == st.bufStart + tab.buf.size() && !st.staleBeforeClear &&
         (st.liveChars > 0 || st.staleBytes == 0);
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
  if (st.staleBytes == 0) st.staleBeforeClear = false;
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
    // After a screen clear the outdated text must not show beside the new.
    st.staleBeforeClear = st.staleBeforeClear || (st.liveEpoch != st.epoch && !st.shown.empty());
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
  const bool tooStale = st.staleChars > paneBufKeep || st.staleBeforeClear;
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
  const bool endChanges = !showsNewest(tab);
  const Clock::time_point start = Clock::now();
  stepView(tab, ops, stepChars(st));
  learnStep(st, Clock::now() - start);
  st.endUndrawn = st.endUndrawn || endChanges;
}

// A held view is drawn (and the selected one scrolled to its end, once) when
// it caught up, when its end newly shows the newest text, or when it was last
// drawn outputDrawEvery ago; drawing it costs about as much as a step, so not
// after every step.
bool drawDue(const terminalTab& tab, Clock::time_point now) {
  const PaneOutputState& st = tab.output;
  return st.drawingHeld && (inStep(tab) || (st.endUndrawn && showsNewest(tab)) ||
                            now - st.lastDrawn >= outputDrawEvery);
}

void draw(terminalTab& tab, PaneViewOps& ops, bool selected) {
  PaneOutputState& st = tab.output;
  const Clock::time_point start = Clock::now();
  if (selected) ops.scrollToEnd(tab.view);
  ops.releaseDrawing(tab.view);
  st.lastDrawn = Clock::now();
  drawCost().release = st.lastDrawn - start;
  st.drawingHeld = false;
  st.endUndrawn = false;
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

bool flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + turn.total;
  bool rest = false;
  auto& gathering = queue.gathering;
  const bool took = gatherQueued(queue, gathering, start, turn.cleaning, rest);

  // A pane whose burst is still partly queued keeps gathering (within
  // outputHoldBytes) and leaves its text and view alone until the rest is
  // cleaned, so the view never gets text that the rest would trim away
  // before it could be seen.
  auto& behind = queue.behind;
  const std::vector<const terminalTab*> queued = rest ? queue.queuedPanes() : std::vector<const terminalTab*>{};
  std::erase_if(gathering, [&](const std::shared_ptr<terminalTab>& t) {
    if (t->closed.load() || t->view == nullptr) return true;
    if (t->output.gatheredBytes < outputHoldBytes && std::find(queued.begin(), queued.end(), t.get()) != queued.end())
      return false;
    applyToText(*t);
    if (std::find(behind.begin(), behind.end(), t) == behind.end()) behind.push_back(t);
    return true;
  });
  std::erase_if(behind, [](const auto& t) { return t->closed.load() || t->view == nullptr; });

  // Views: first those due to be drawn; then one step each in turn while
  // time is left, the selected pane first, then the others, those that
  // waited longest first. Steps that bring a view's newest text in come
  // before any that fill in older text or remove outdated text, so that in a
  // flood into all of them each soon shows its end. Everything is spent from
  // one budget, so no message keeps the loop much past it.
  std::vector<std::size_t> order(behind.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return isCurrentPane(behind[i].get()); });
  std::size_t done = 0;
  drawDueViews(behind, ops, deadline, done);
  // A view still gathering, or just drawn, is left alone in this message.
  std::vector<bool> waits(behind.size(), false), stepped(behind.size(), false);
  for (std::size_t i = 0; i < behind.size(); ++i)
    waits[i] = behind[i]->output.lastDrawn >= start ||
               std::find(gathering.begin(), gathering.end(), behind[i]) != gathering.end();
  bool fitting = true;  // once a step does not fit, no later one is tried
  for (const bool newestOnly : {true, false}) {
    for (bool again = true; again && fitting;) {
      again = false;
      for (const std::size_t i : order) {
        terminalTab& tab = *behind[i];
        if (waits[i] || inStep(tab) || (newestOnly && showsNewest(tab))) continue;
        const Clock::duration expected =
            expectedStep(tab.output) + (tab.output.drawingHeld ? Clock::duration{} : drawCost().hold);
        if (!fits(done, expected, deadline)) {
          fitting = false;
          break;
        }
        stepOnce(tab, ops);
        stepped[i] = true;
        ++done;
        again = true;
      }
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
  return took || rest || !gathering.empty() || !behind.empty();
}

bool outputQueue::viewsBehind() const { return !behind.empty() || !gathering.empty(); }

std::string keepLastCodePoints(std::string_view text, std::size_t count) {
  std::u32string cps = decodeUtf8(text);
  if (cps.size() <= count) return encodeUtf8(cps);
  return encodeUtf8(std::u32string_view(cps).substr(cps.size() - count));
}

}  // namespace skarvell
