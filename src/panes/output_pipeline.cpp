#include "panes/output_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include "common/reader_turn.hpp"
#include "common/text.hpp"
#include "panes/output_text.hpp"
#include "panes/session_log.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell {

bool outputQueue::append(const std::shared_ptr<terminalTab>& tab) {
  if (!tab || tab->closed.load()) return false;
  std::lock_guard lock(outputLock);
  if (std::find(changedPanes.begin(), changedPanes.end(), tab) == changedPanes.end()) changedPanes.push_back(tab);
  const bool wasPending = outputPending;
  outputPending = true;
  return !wasPending;
}

std::vector<std::shared_ptr<terminalTab>> outputQueue::take() {
  std::lock_guard lock(outputLock);
  if (changedPanes.empty()) outputPending = false;
  return std::exchange(changedPanes, {});
}

bool outputQueue::pending() const {
  std::lock_guard lock(outputLock);
  return outputPending;
}

outputQueue& processOutput() {
  // Never destroyed: reader tasks may still write while the program ends.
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

namespace {

// A peer's text is fed under one hold of the pane's terminal a slice at a
// time, sized so that a slice takes about feedSliceTarget: plain text runs
// through 64 KiB in a few hundred microseconds, but a byte can cost a
// screenful (a repeat fills it with nine), and the window's thread waits for
// a slice when it copies the pane's changes out.
constexpr std::size_t feedSliceMost = 64 * 1024;
constexpr std::size_t feedSliceLeast = 256;
constexpr std::chrono::microseconds feedSliceTarget{2000};

std::size_t nextFeedSlice(std::size_t slice, std::chrono::steady_clock::duration took) {
  const double ratio = std::chrono::duration<double>(feedSliceTarget) / std::chrono::duration<double>(took);
  // Growth at most twofold, as a quick slice may have been luck.
  const double next = static_cast<double>(slice) * (ratio < 2.0 ? ratio : 2.0);  // also when took is zero
  if (!(next > feedSliceLeast)) return feedSliceLeast;
  return next > feedSliceMost ? feedSliceMost : static_cast<std::size_t>(next);
}

}  // namespace

// Writes the pane's log lines that wait in its terminal to its log, in the
// order they were made, whoever made them. Nobody waits for another writer:
// one that finds the order taken leaves its lines to the holder, which looks
// again once it let go.
void writePaneLogLines(terminalTab& tab, SessionLog& log) {
  for (;;) {
    std::unique_lock order(tab.logOrder, std::try_to_lock);
    if (!order.owns_lock()) return;
    const std::string lines = tab.term->takeLogLines();
    if (lines.empty()) {
      order.unlock();
      if (!tab.term->hasLogLines()) return;
      continue;
    }
    log.feed(lines, true);
  }
}

void queueOutput(const std::shared_ptr<terminalTab>& tab, std::string_view text, OutputOrigin origin) {
  if (!tab || text.empty() || tab->closed.load() || !tab->term) return;
  if (origin == OutputOrigin::peer) tab->paste.peer.poke();  // a paste may wait for the answer
  const auto log = tab->log.get();
  const bool program = origin == OutputOrigin::program;
  {
    // One turn for the whole text (common/reader_turn.hpp), taken by the
    // reader that read it or by whoever writes a program's line.
    const ReaderTurn turn;
    std::size_t slice = tab->feedSlice.load(std::memory_order_relaxed);
    do {
      // A peer's large read goes in slices: the window's thread copies the
      // pane's changes out under the terminal's lock, so it waits for one
      // slice at most.
      const std::string_view piece = program ? text : text.substr(0, slice);
      text.remove_prefix(piece.size());
      const auto start = std::chrono::steady_clock::now();
      const TerminalModes modes = log ? tab->term->feedLogged(piece, program) : tab->term->feed(piece, program);
      tab->applicationCursorKeys.store(modes.applicationCursorKeys);
      tab->bracketedPaste.store(modes.bracketedPaste);
      if (!program && piece.size() == slice) slice = nextFeedSlice(slice, std::chrono::steady_clock::now() - start);
      if (processOutput().append(tab)) wakeOutput();
    } while (!text.empty() && !tab->closed.load());
    tab->feedSlice.store(slice, std::memory_order_relaxed);
  }
  // The log gets each line once, as it joins the history: a corrected typo
  // is logged corrected, a progress meter as it ended. It is written outside
  // the turn, so a slow disk holds up this pane's reader alone.
  if (log) writePaneLogLines(*tab, *log);
}

void resizePaneTerminal(const std::shared_ptr<terminalTab>& tab, int cols, int rows) {
  if (!tab || tab->closed.load() || !tab->term) return;
  const auto log = tab->log.get();
  if (log) {
    // Rows a narrower or shorter pane pushes into the history, after every
    // line a reader made before them.
    tab->term->resizeLogged(cols, rows);
    writePaneLogLines(*tab, *log);
  } else {
    tab->term->resize(cols, rows);
  }
  if (processOutput().append(tab)) wakeOutput();
}

namespace {

using Clock = std::chrono::steady_clock;

// The code points in valid UTF-8 `text`, counted up to `most`.
std::size_t codePointsIn(std::string_view text, std::size_t most) {
  std::size_t n = 0;
  for (std::size_t i = text.size(); i > 0 && n < most;)
    if ((static_cast<unsigned char>(text[--i]) & 0xC0) != 0x80) ++n;
  return n;
}

// Takes what changed in the pane's terminal into the pane's text and rows:
// the history added joins the text (trimmed to the last paneBufKeep code
// points once past paneBufLimit bytes), an emptied pane starts a new epoch.
void copyOut(terminalTab& tab) {
  PaneOutputState& st = tab.output;
  PaneSnapshot snap;
  if (!tab.term->takeChanges(st.epoch, st.bufStart + tab.buf.size(), snap)) return;
  takeLabelNews(tab.labels, snap.deviceTitle, snap.bell);
  if (snap.epoch != st.epoch || snap.tailStart != st.bufStart + tab.buf.size()) {
    // Emptied, or more was added than the terminal keeps: the text starts
    // again from what it has.
    tab.buf.clear();
    st.epoch = snap.epoch;
    st.bufStart = snap.tailStart;
  }
  // Trims cut at a line's start, as the terminal's own history does, so the
  // text (and so a view) never starts with a piece of a line.
  const std::string& add = snap.tail;
  if (tab.buf.size() + add.size() <= paneBufLimit) {
    tab.buf += add;
  } else {
    const std::size_t inAdd = codePointsIn(add, paneBufKeep);
    if (inAdd == paneBufKeep) {
      const std::size_t cut = lineStartFrom(add, lastCodePointsStart(add, paneBufKeep));
      st.bufStart += tab.buf.size() + cut;
      tab.buf.assign(add, cut);
    } else {
      const std::size_t cut = lineStartFrom(tab.buf, lastCodePointsStart(tab.buf, paneBufKeep - inAdd));
      tab.buf.erase(0, cut);
      st.bufStart += cut;
      tab.buf += add;
    }
  }
  st.rows = std::move(snap.rows);
}

std::string joinRows(const std::vector<std::string>& rows) {
  std::size_t size = 0;
  for (const auto& r : rows) size += r.size() + 2;
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += "\r\n";
    out += rows[i];
  }
  return out;
}

std::size_t rowsChars(const std::vector<std::string>& rows, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += viewCharsOf(rows[i]) + (i ? 1 : 0);
  return n;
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

// Learns only from steps whose size stepChars set: a step that moved less
// (a screen row replaced, the last short piece of new text) says nothing of
// what stepChars characters cost, and learning from it let the size double
// on every cheap screen update until one step of a flood took a hundred
// milliseconds. A step that took too long shrinks the next ones at once;
// growth is at most twofold, as a fast step may have been luck.
void learnStep(PaneOutputState& st, Clock::duration took) {
  double ratio = std::chrono::duration<double>(stepTarget) / std::chrono::duration<double>(took);
  if (!(ratio < 2.0)) ratio = 2.0;  // also when took is zero
  if (ratio < 1.0 / 16) ratio = 1.0 / 16;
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

std::uint64_t bufEnd(const terminalTab& tab) { return tab.output.bufStart + tab.buf.size(); }

// The view's history part reaches the end of the pane's text.
bool historyNewest(const terminalTab& tab) {
  const PaneOutputState& st = tab.output;
  return st.liveEpoch == st.epoch && st.liveEnd == bufEnd(tab) && !st.staleFirst;
}

bool screenCurrent(const terminalTab& tab) {
  const PaneOutputState& st = tab.output;
  return st.screenShown && st.viewRows == st.rows;
}

// The view's end shows the pane's newest text: its history's end and its
// present screen rows.
bool showsNewest(const terminalTab& tab) { return historyNewest(tab) && screenCurrent(tab); }

bool caughtUp(const terminalTab& tab) {
  const PaneOutputState& st = tab.output;
  return showsNewest(tab) && st.staleBytes == 0 && st.liveStart == st.bufStart;
}

// A view still needs this message's loop: it differs from its text, or it
// changed with drawing off and has not been drawn since.
bool needsWork(const terminalTab& tab) { return !caughtUp(tab) || tab.output.drawingHeld; }

std::size_t historyChars(const PaneOutputState& st) { return st.staleChars + st.liveChars; }

// Removes about `chars` characters of outdated text, whole lines from the
// view's start: what stays is still one run, and the view's end stays where
// it was until the newest text follows (it never goes back to older text).
bool deleteStale(terminalTab& tab, PaneViewOps& ops, std::size_t chars) {
  PaneOutputState& st = tab.output;
  const std::string_view stale = std::string_view(st.shown).substr(0, st.staleBytes);
  const ViewPiece piece = viewLinesOf(stale, chars);
  const bool bounded = piece.bytes < stale.size();
  if (!bounded && st.staleFirst && st.liveChars == 0 && !st.screenShown && st.liveEpoch == st.epoch &&
      st.liveEnd >= st.bufStart && st.liveEnd <= bufEnd(tab)) {
    // The last of it gives way to the newest text in the same change, so
    // the view is never left empty in between.
    const std::string_view next = std::string_view(tab.buf).substr(static_cast<std::size_t>(st.liveEnd - st.bufStart));
    if (!next.empty()) {
      const ViewPiece add = viewLinesOf(next, chars);
      ops.replaceText(tab.view, 0, st.staleChars, next.substr(0, add.bytes));
      st.shown.assign(next, 0, add.bytes);
      st.liveChars = add.chars;
      st.liveEnd += add.bytes;
    } else {
      ops.replaceText(tab.view, 0, st.staleChars, joinRows(st.rows));
      st.shown.clear();
      st.screenShown = true;
      st.viewRows = st.rows;
      st.screenChars = rowsChars(st.rows, 0, st.rows.size());
    }
    st.staleBytes = 0;
    st.staleChars = 0;
    st.staleFirst = false;
    return false;
  }
  ops.deleteFront(tab.view, piece.chars);
  st.shown.erase(0, piece.bytes);
  st.staleBytes -= piece.bytes;
  st.staleChars -= piece.chars;
  if (st.staleBytes == 0) {
    st.staleFirst = false;
    st.staleChars = 0;
  }
  return bounded;
}

// What a row costs a view to take, in characters: a run of its own style
// costs a view about as much as thirty characters (under Wine a streamed run
// takes 15-30 microseconds, a character under one), so a screen of colours
// that change on every cell goes in over several steps.
constexpr std::size_t runCostChars = 30;
std::size_t runsCostOf(const std::string& row) {
  return runCostChars * static_cast<std::size_t>(std::count(row.begin(), row.end(), term::markLead));
}
std::size_t rowCost(const std::string& row) { return row.size() + runsCostOf(row); }

// What the style runs of rows cost beyond their characters. A screen of
// colours on every cell is put in after the history in steps of its own
// (the view's end may then go back to the history's end for those steps,
// drawn or not); text of few runs keeps the one change.
std::size_t runsCost(const std::vector<std::string>& rows) {
  std::size_t cost = 0;
  for (const std::string& row : rows) cost += runsCostOf(row);
  return cost;
}

// How many of `rows[from, to)` fit in one step of `budget` (at least one).
std::size_t rowsWithin(const std::vector<std::string>& rows, std::size_t from, std::size_t to, std::size_t budget) {
  std::size_t cost = 0, n = 0;
  while (from + n < to) {
    cost += rowCost(rows[from + n]);
    if (n > 0 && cost > budget) break;
    ++n;
  }
  return n;
}

// Takes the screen rows out of the view, or, when the history's new text is
// short and the rows hold few runs, puts it in their place together with the
// present rows in one change (rows of many runs follow in steps of their own).
void leaveScreen(terminalTab& tab, PaneViewOps& ops, std::size_t chars) {
  PaneOutputState& st = tab.output;
  const std::size_t from = historyChars(st);
  const std::uint64_t end = bufEnd(tab);
  if (!st.staleFirst && st.liveEpoch == st.epoch && st.liveEnd >= st.bufStart && st.liveEnd < end &&
      end - st.liveEnd <= chars && runsCost(st.rows) <= chars) {
    const std::string_view add = std::string_view(tab.buf).substr(static_cast<std::size_t>(st.liveEnd - st.bufStart));
    std::string text(add);
    text += joinRows(st.rows);
    ops.replaceText(tab.view, from, from + st.screenChars, text);
    st.shown += add;
    st.liveChars += viewCharsOf(add);
    st.liveEnd = end;
    st.viewRows = st.rows;
    st.screenChars = rowsChars(st.rows, 0, st.rows.size());
    return;
  }
  if (!st.staleFirst && st.liveEpoch == st.epoch && st.liveEnd >= st.bufStart && st.liveEnd < end) {
    // Much more history came: the rows give way to at least as much of it
    // (they are mostly its first lines, scrolled up), so the view's end
    // never goes back to older text while the rest follows.
    const std::string_view next = std::string_view(tab.buf).substr(static_cast<std::size_t>(st.liveEnd - st.bufStart));
    const ViewPiece piece = viewLinesOf(next, std::max(chars, st.screenChars));
    const std::string_view add = next.substr(0, piece.bytes);
    ops.replaceText(tab.view, from, from + st.screenChars, add);
    st.shown += add;
    st.liveChars += piece.chars;
    st.liveEnd += piece.bytes;
  } else {
    ops.replaceText(tab.view, from, from + st.screenChars, "");
  }
  st.screenShown = false;
  st.viewRows.clear();
  st.screenChars = 0;
}

// Brings the view's screen rows toward the present ones: the rows from the
// first that differs to the last that does, in one change in place. Rows
// that come after all the view holds (a screen of many runs, say) go in as
// many a step as the step takes, so the view is a run of the pane's text
// throughout.
void syncScreen(terminalTab& tab, PaneViewOps& ops) {
  PaneOutputState& st = tab.output;
  const std::size_t base = historyChars(st);
  const std::size_t budget = stepChars(st);
  if (!st.screenShown) {
    // The rows a step takes now, the rest as a change that reaches the end.
    const std::size_t n = rowsWithin(st.rows, 0, st.rows.size(), budget);
    const std::vector<std::string> first(st.rows.begin(), st.rows.begin() + static_cast<std::ptrdiff_t>(n));
    ops.appendText(tab.view, joinRows(first));
    st.screenShown = true;
    st.viewRows = first;
    st.screenChars = rowsChars(first, 0, first.size());
    return;
  }
  const std::vector<std::string>& was = st.viewRows;
  const std::vector<std::string>& now = st.rows;
  std::size_t first = 0;
  while (first < was.size() && first < now.size() && was[first] == now[first]) ++first;
  std::size_t lastWas = was.size(), lastNow = now.size();
  while (lastWas > first && lastNow > first && was[lastWas - 1] == now[lastNow - 1]) {
    --lastWas;
    --lastNow;
  }
  // Where each row starts in the view's screen text (its line end before it
  // counted with the row before).
  auto startOf = [&](std::size_t row) { return base + rowsChars(was, 0, row) + (row ? 1 : 0); };
  std::string text;
  std::size_t from = 0, to = 0;
  if (first == was.size() && first > 0) {
    // Rows follow the ones the view holds, as they do while a screen comes
    // in over several steps: as many as a step takes, after a line end each.
    const std::size_t n = rowsWithin(now, first, now.size(), budget);
    for (std::size_t i = first; i < first + n; ++i) (text += "\r\n") += now[i];
    ops.appendText(tab.view, text);
    st.viewRows.insert(st.viewRows.end(), now.begin() + static_cast<std::ptrdiff_t>(first),
                       now.begin() + static_cast<std::ptrdiff_t>(first + n));
    st.screenChars = rowsChars(st.viewRows, 0, st.viewRows.size());
    return;
  }
  if (lastWas < was.size()) {
    // Rows stay after the change: each changed row goes in with its line end.
    from = startOf(first);
    to = startOf(lastWas);
    for (std::size_t i = first; i < lastNow; ++i) (text += now[i]) += "\r\n";
  } else if (first == 0) {
    from = base;
    to = base + st.screenChars;
    text = joinRows(now);
  } else {
    // The change reaches the end: each changed row goes in after a line end.
    from = startOf(first) - 1;
    to = base + st.screenChars;
    for (std::size_t i = first; i < lastNow; ++i) (text += "\r\n") += now[i];
  }
  ops.replaceText(tab.view, from, to, text);
  st.viewRows = now;
  st.screenChars = rowsChars(now, 0, now.size());
}

// One step toward the pane's text, whole lines of about `chars` characters. The order
// puts the newest text at the end of the view first, then fills in the older
// text before it, and removes text trimmed off the pane's text last. True
// when `chars` bounded the step (more of its kind was waiting).
bool stepView(terminalTab& tab, PaneViewOps& ops, std::size_t chars) {
  PaneOutputState& st = tab.output;
  const std::uint64_t end = bufEnd(tab);
  // The live part left the pane's text: all of it is outdated now. So it is
  // when far more new text waits after it than it holds: the view then
  // starts again from the newest text instead of working through the middle.
  const bool farBehind = end - st.liveEnd > 4 * static_cast<std::uint64_t>(chars) &&
                         st.liveEnd - st.liveStart < end - st.liveEnd;
  // An empty live part at the text's start (a view of screen rows alone)
  // joins on: the rows give way to the history they scrolled into.
  const bool liveLeft = st.liveEnd < st.bufStart || (st.liveEnd == st.bufStart && st.liveEnd > st.liveStart);
  if (st.liveEpoch != st.epoch || liveLeft || st.liveStart > end || farBehind) {
    // What the view holds does not join what comes next: it leaves before
    // anything new comes in, screen rows and all (they stay at the view's
    // end meanwhile). A view of screen rows alone has nothing to leave.
    if (st.screenShown && (!st.shown.empty() || st.liveEpoch != st.epoch)) {
      st.shown += joinRows(st.viewRows);
      st.staleChars += st.screenChars;
      st.screenShown = false;
      st.viewRows.clear();
      st.screenChars = 0;
    }
    st.staleFirst = st.staleFirst || !st.shown.empty();
    st.staleBytes = st.shown.size();
    st.staleChars += st.liveChars;
    st.liveChars = 0;
    st.liveEpoch = st.epoch;
    st.liveStart = st.liveEnd = end;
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
  if (st.screenShown && (st.liveEnd != end || st.staleFirst)) {
    leaveScreen(tab, ops, chars);
    return false;
  }
  if (st.staleFirst || st.staleChars > paneBufKeep) {
    // Outdated text that piled up past what a pane keeps goes first too: a
    // view that only grew would make every later step dearer.
    return deleteStale(tab, ops, chars);
  }
  if (st.liveEnd < end) {
    const std::string_view next = text.substr(static_cast<std::size_t>(st.liveEnd - st.bufStart));
    const ViewPiece piece = viewLinesOf(next, chars);
    const std::string_view add = next.substr(0, piece.bytes);
    ops.appendText(tab.view, add);
    st.shown += add;
    st.liveChars += piece.chars;
    st.liveEnd += piece.bytes;
    return piece.bytes < next.size();
  }
  if (!screenCurrent(tab)) {
    // Screen steps teach nothing of stepChars: rows differ too much in cost.
    syncScreen(tab, ops);
    return false;
  }
  if (st.liveStart > st.bufStart) {
    const std::string_view before = text.substr(0, static_cast<std::size_t>(st.liveStart - st.bufStart));
    ViewPiece piece = viewLinesFromEnd(before, chars);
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
    return piece.bytes < before.size();
  }
  return st.staleBytes > 0 && deleteStale(tab, ops, chars);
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
  if (stepView(tab, ops, stepChars(st))) learnStep(st, Clock::now() - start);
  st.endUndrawn = st.endUndrawn || endChanges;
}

// A held view is drawn (and the selected one scrolled to its end, once) when
// it caught up, when its end newly shows the newest text, or when it was last
// drawn outputDrawEvery ago; drawing it costs about as much as a step, so not
// after every step.
bool drawDue(const terminalTab& tab, Clock::time_point now) {
  const PaneOutputState& st = tab.output;
  return st.drawingHeld && (caughtUp(tab) || (st.endUndrawn && showsNewest(tab)) ||
                            now - st.lastDrawn >= outputDrawEvery);
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The view character of the cell the terminal's cursor shows on, in the
// screen rows the view holds (npos when none carries it).
std::size_t cursorCharIn(const PaneOutputState& st) {
  std::size_t at = historyChars(st);
  for (std::size_t i = 0; i < st.viewRows.size(); ++i) {
    const std::string& row = st.viewRows[i];
    if (i) ++at;  // the line end before it
    std::size_t found = npos;
    if (term::hasStyleMarks(row)) {
      std::size_t offset = 0;
      term::forEachStyledRun(row, [&](std::string_view run, const term::CellStyle& style) {
        if (found == npos && style.has(term::cursorCell)) found = offset;
        offset += viewCharsOf(run);
      });
    }
    if (found != npos) return at + found;
    at += viewCharsOf(row);
  }
  return npos;
}

void draw(terminalTab& tab, PaneViewOps& ops, bool selected) {
  PaneOutputState& st = tab.output;
  const Clock::time_point start = Clock::now();
  ops.placeCursor(tab.view, st.screenShown ? cursorCharIn(st) : npos);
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

OutputProgress flushOutputTo(outputQueue& queue, PaneViewOps& ops, const OutputTurn& turn) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + turn.total;
  auto& behind = queue.behind;
  const std::vector<std::shared_ptr<terminalTab>> changed = queue.take();
  for (const auto& t : changed) {
    if (t->closed.load() || t->view == nullptr || !t->term) continue;
    copyOut(*t);
    if (t->labels.stale || t->labels.bellWaiting) ops.paneLabelsChanged(*t);
    if (std::find(behind.begin(), behind.end(), t) == behind.end()) behind.push_back(t);
  }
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
  // A view just drawn is left alone in this message, so its paint comes first.
  std::vector<bool> waits(behind.size(), false), stepped(behind.size(), false);
  for (std::size_t i = 0; i < behind.size(); ++i) waits[i] = behind[i]->output.lastDrawn >= start;
  bool fitting = true;  // once a step does not fit, no later one is tried
  for (const bool newestOnly : {true, false}) {
    for (bool again = true; again && fitting;) {
      again = false;
      for (const std::size_t i : order) {
        terminalTab& tab = *behind[i];
        if (waits[i] || caughtUp(tab) || (newestOnly && showsNewest(tab))) continue;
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
  return {.more = !changed.empty() || !behind.empty() || queue.pending(), .arriving = !changed.empty()};
}

bool outputQueue::viewsBehind() const {
  if (!behind.empty()) return true;
  std::lock_guard lock(outputLock);
  return !changedPanes.empty();
}

std::string paneViewText(const terminalTab& tab) { return term::plainText(tab.buf + joinRows(tab.output.rows)); }

std::string keepLastCodePoints(std::string_view text, std::size_t count) {
  std::u32string cps = decodeUtf8(text);
  if (cps.size() <= count) return encodeUtf8(cps);
  return encodeUtf8(std::u32string_view(cps).substr(cps.size() - count));
}

}  // namespace skarvell
