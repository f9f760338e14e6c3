#include "panes/pane_terminal.hpp"

#include <utility>

#include "panes/output_text.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell {

PaneTerminal::PaneTerminal(int cols, int rows, LineFeed lineFeed, Answer answer)
    : term(cols, rows, *this, lineFeed), answerTo(std::move(answer)) {}

TerminalModes PaneTerminal::feed(std::string_view bytes, bool program, std::string* logLines) {
  std::lock_guard lock(mu);
  logSink = logLines;
  if (program) {
    // The program's own lines show whatever the peer left: a full-screen
    // program's alternate screen, a scroll region, half a sequence. They
    // start on a fresh line, so their own leading line end would only add a
    // blank one.
    term.resetForLocalText();
    if (bytes.substr(0, 2) == "\r\n") bytes.remove_prefix(2);
  }
  term.feed(bytes);
  keepPendingLines();
  logSink = nullptr;
  changed = true;
  return TerminalModes{term.applicationCursorKeys(), term.bracketedPaste()};
}

void PaneTerminal::keepPendingLines() {
  const std::string& pending = term.pendingHistory();
  if (pending.size() < pendingKept) pendingKept = 0;  // not the line it was
  // Whole view lines only, and one left over, so that what joins later
  // breaks where the view would have broken the whole line.
  if (pending.size() - pendingKept < 2 * viewLineMost) return;
  const std::string rest = restOfPending(pending);
  const std::size_t taken = appendWholeViewLines(kept, rest, viewLineMost);
  // The rest may start with the mark of the style it was cut in.
  const std::size_t prefix = rest.size() - (pending.size() - pendingKept);
  if (taken > prefix) pendingKept += taken - prefix;
  trimKept();
}

std::string PaneTerminal::restOfPending(std::string_view line) const {
  std::string rest;
  appendStyledFrom(rest, line, pendingKept);
  return rest;
}

void PaneTerminal::resize(int cols, int rows, std::string* logLines) {
  std::lock_guard lock(mu);
  if (cols == term.cols() && rows == term.rows()) return;
  logSink = logLines;
  term.resize(cols, rows);
  logSink = nullptr;
  changed = true;
}

void PaneTerminal::historyLine(std::string_view line) {
  // A line whose start is already kept (keepPendingLines) adds the rest,
  // if its end was not kept with it (blanks it ended with are dropped).
  if (pendingKept == 0) {
    appendViewLine(kept, line, viewLineMost);
  } else if (line.size() > pendingKept) {
    appendViewLine(kept, restOfPending(line), viewLineMost);
  }
  pendingKept = 0;
  if (beforeLog > 0) {
    --beforeLog;
  } else if (logSink) {
    // A log is plain text: no marks, nor the blanks a colour kept at the end.
    const std::size_t start = logSink->size();
    term::appendPlainText(*logSink, line);
    const std::size_t end = logSink->find_last_not_of(' ');
    logSink->resize(end == std::string::npos || end < start ? start : end + 1);
    logSink->append("\r\n");
  }
  trimKept();
}

void PaneTerminal::trimKept() {
  // Lines are never changed once kept; only the oldest leave, whole, so the
  // history always starts at a line's start. Text of wide characters holds
  // more than historyLimit bytes even when trimmed, so it is trimmed again
  // only once it grew by trimAgainAfter.
  if (kept.size() > historyLimit && kept.size() > trimmedSize + trimAgainAfter) {
    const std::size_t cut = lineStartFrom(kept, lastCodePointsStart(kept, historyKeep));
    kept.erase(0, cut);
    keptStart += cut;
    trimmedSize = kept.size();
  }
}

bool PaneTerminal::wantsErasedScreen() const { return logSink != nullptr; }

void PaneTerminal::screenErased(std::string_view lines) {
  // The rows from before the log started are the first ones; past this
  // erase none of them is left on the screen.
  std::size_t from = 0;
  for (; beforeLog > 0 && from < lines.size(); --beforeLog) {
    const std::size_t end = lines.find("\r\n", from);
    from = end == std::string_view::npos ? lines.size() : end + 2;
  }
  beforeLog = 0;
  if (logSink) logSink->append(lines.substr(from));
}

void PaneTerminal::cleared() {
  // Nothing of the screen from before a log started is left either.
  beforeLog = 0;
  pendingKept = 0;
  kept.clear();
  keptStart = 0;
  trimmedSize = 0;
  ++epochCount;
}

void PaneTerminal::answer(std::string_view bytes) {
  if (answerTo) answerTo(bytes);
}

void PaneTerminal::titleChanged(std::string_view title) {
  // A peer that names its window over and over with the same name changes
  // nothing the window must redo.
  if (title == deviceTitle) return;
  deviceTitle.assign(title);
  deviceTitleChanged = true;
}

void PaneTerminal::bell() { bellRung = true; }

void PaneTerminal::forgetDeviceTitle() {
  std::lock_guard lock(mu);
  if (deviceTitle.empty()) return;
  deviceTitle.clear();
  deviceTitleChanged = true;
  changed = true;
}

bool PaneTerminal::takeChanges(std::uint64_t haveEpoch, std::uint64_t haveEnd, PaneSnapshot& out) {
  std::lock_guard lock(mu);
  if (!changed) return false;
  changed = false;
  out.epoch = epochCount;
  const std::uint64_t end = keptStart + kept.size();
  std::uint64_t from = keptStart;
  if (haveEpoch == epochCount && haveEnd >= keptStart && haveEnd <= end) from = haveEnd;
  out.tailStart = from;
  out.tail.assign(kept, static_cast<std::size_t>(from - keptStart), std::string::npos);
  out.rows = shownRowsLocked();
  out.deviceTitle.reset();
  if (std::exchange(deviceTitleChanged, false)) out.deviceTitle = deviceTitle;
  out.bell = std::exchange(bellRung, false);
  return true;
}

std::vector<std::string> PaneTerminal::shownRowsLocked() const {
  const int shown = term.shownRows();
  const TerminalCursor at = term.cursor();
  const bool cursorShown = term.cursorVisible();
  std::vector<std::string> texts(static_cast<std::size_t>(shown));
  for (int r = 0; r < shown; ++r)
    texts[static_cast<std::size_t>(r)] = term.styledRowText(r, cursorShown && r == at.row ? at.col : -1);
  // The cursor's row keeps its blanks up to the cursor: a prompt's trailing
  // blank shows, as on any terminal (a shown cursor's row reaches its cell).
  if (!cursorShown && at.row < shown) {
    auto blank = [&](int col) {
      const TerminalCell c = term.cell(at.row, col);
      return c.width == 1 && (c.ch == 0 || c.ch == U' ') && c.marks.empty();
    };
    int used = term.cols();
    while (used > 0 && blank(used - 1)) --used;
    // (A row with colours may keep coloured blanks of its own: it is left as it is.)
    std::string& row = texts[static_cast<std::size_t>(at.row)];
    if (at.col > used && !term::hasStyleMarks(row)) row.append(static_cast<std::size_t>(at.col - used), ' ');
  }
  // The first rows of a wrapped line that left the screen, while its end is
  // still on it: shown above the screen until the whole line joins the
  // history, as much of it as the history would keep.
  std::vector<std::string> rows;
  rows.reserve(texts.size());
  // Its start may be kept already; the rest is less than two view lines.
  const std::string& pending = term.pendingHistory();
  if (pending.size() > pendingKept) appendViewRows(rows, restOfPending(pending));
  for (const std::string& text : texts) appendViewRows(rows, text);
  return rows;
}

void PaneTerminal::appendViewRows(std::vector<std::string>& rows, std::string_view text) {
  // A row holds at most a thousand cells, but each may carry marks.
  if (text.size() <= viewLineMost) {
    rows.emplace_back(text);
    return;
  }
  std::string lines;
  appendViewLine(lines, text, viewLineMost);
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find("\r\n", at);
    rows.emplace_back(lines, at, end - at);
    at = end + 2;
  }
}

std::string PaneTerminal::text() const {
  std::lock_guard lock(mu);
  std::string out = term::plainText(kept);
  const std::vector<std::string> rows = shownRowsLocked();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += "\r\n";
    term::appendPlainText(out, rows[i]);
  }
  return out;
}

std::string PaneTerminal::takeLogLines() {
  std::lock_guard lock(mu);
  return std::exchange(logOutbox, {});
}

bool PaneTerminal::hasLogLines() const {
  std::lock_guard lock(mu);
  return !logOutbox.empty();
}

void PaneTerminal::startLog() {
  std::lock_guard lock(mu);
  logOutbox.clear();  // a log that ended left them
  // Lines, not rows: they leave one history line at a time, a wrapped line
  // with all its rows (and a rewrap keeps the lines as they were).
  beforeLog = 0;
  const int cursorRow = term.cursor().row;
  for (int r = 0; r < cursorRow; ++r)
    if (!term.rowContinues(r)) ++beforeLog;
}

std::string PaneTerminal::screenText() const {
  std::lock_guard lock(mu);
  std::string out;
  // Lines as they will join the history: wrapped rows joined, the start of
  // a line that left the screen before its first row on it.
  std::string line = term::plainText(term.pendingHistory());
  int skip = beforeLog;
  const int shown = term.shownRows();
  for (int r = 0; r < shown; ++r) {
    line += term.rowText(r);
    if (term.rowContinues(r) && r + 1 < shown) continue;
    if (skip > 0) {
      --skip;
    } else {
      out += line;
      out += "\r\n";
    }
    line.clear();
  }
  // A fresh prompt's empty last row is not a line of the session.
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) out.resize(out.size() - 2);
  if (out == "\r\n") out.clear();
  return out;
}

bool PaneTerminal::applicationCursorKeys() const {
  std::lock_guard lock(mu);
  return term.applicationCursorKeys();
}

std::string PaneTerminal::history() const {
  std::lock_guard lock(mu);
  return kept;
}

}  // namespace skarvell
