#include "terminal/terminal.hpp"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "terminal/char_width.hpp"
#include "terminal/dec_graphics.hpp"
#include "terminal/row_text.hpp"
#include "terminal/sgr.hpp"
#include "terminal/style_runs.hpp"
#include "terminal/terminal_state.hpp"

namespace skarvell {
namespace {

constexpr int kMaxSize = 1000;

int clampSize(int n) { return std::clamp(n, 1, kMaxSize); }

// The end of the run of printable ASCII (0x20..0x7E) starting at p, many
// bytes at a time: the bulk of a peer's output is such runs.
const std::uint8_t* printableRunEnd(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed bytes: below 0x20 takes in 0x80 and above too.
    const __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // A byte below 0x20 borrows into its top bit; one of 0x7F or above has
    // it set already or after adding 1. Either marks the word for a byte
    // by byte look.
    const std::uint64_t low = (x - 0x20 * ones) & ~x;
    const std::uint64_t high = x | (x + ones);
    if ((low | high) & highs) break;
    p += 8;
  }
  while (p < end && *p >= 0x20 && *p < 0x7F) ++p;
  return p;
}

}  // namespace

Terminal::State::State(int c, int r, TerminalEvents& ev, LineFeed lf)
    : events(ev), lineFeedMode(lf), cols(c), rows(r), mainGrid(c, r), altGrid(c, r), bottom(r - 1), history(ev) {
  resetTabStops(0);
}

void Terminal::State::feed(const std::uint8_t* p, const std::uint8_t* end) {
  using Action = term::VtParser::Action;
  while (p < end) {
    if (parser.inGround() && !utf8.pending()) {
      // Text, line controls and plain control sequences, without a trip
      // through the state machine for each byte.
      for (;;) {
        const std::uint8_t* run = printableRunEnd(p, end);
        if (run != p) {
          printAscii(p, static_cast<int>(run - p));
          p = run;
          if (p == end) return;
        }
        const std::uint8_t b = *p;
        if (b < 0x20 && b != 0x1B) {
          execute(b);
        } else if (b == 0x1B && end - p > 2 && p[1] == '[') {
          // Colour changes, a coloured listing's every other sequence,
          // straight to the pen; the reset it sends around every name at
          // once.
          const std::uint8_t* next = nullptr;
          if (p[2] == 'm' || (p[2] == '0' && end - p > 3 && p[3] == 'm')) {
            pen = term::CellStyle{};
            next = p + (p[2] == 'm' ? 3 : 4);
          } else {
            const std::uint8_t* f = p + 2;
            while (f < end && static_cast<unsigned>(*f - '0') < 16) ++f;
            if (f < end && *f == 'm') next = term::applyPlainSgr(p + 2, f + 1, pen);
          }
          if (next != nullptr) {
            p = next;
            if (p == end) return;
            continue;
          }
          next = parser.controlSequence(p + 2, end);
          if (next == nullptr) break;
          p = next;
          controlDispatch();
          if (p == end) return;
          continue;
        } else {
          break;
        }
        if (++p == end) return;
      }
    }
    const std::uint8_t b = *p++;
    if (parser.inGround()) {
      if (b >= 0x80) {
        char32_t out[2];
        const int n = utf8.push(b, out);
        for (int i = 0; i < n; ++i) print(out[i]);
        continue;
      }
      if (utf8.pending()) {
        // The character stops short: a replacement for what came of it.
        utf8.abandon();
        print(term::kReplacementChar);
      }
      if (b >= 0x20 && b < 0x7F) {
        printAscii(p - 1, 1);
      } else if (b < 0x20 && b != 0x1B) {
        execute(b);
      } else {
        parser.consume(b);
      }
      continue;
    }
    switch (parser.consume(b)) {
      case Action::execute: execute(b); break;
      case Action::escape: escapeDispatch(); break;
      case Action::control: controlDispatch(); break;
      case Action::osc: oscDispatch(); break;
      case Action::none:
      case Action::print: break;
    }
    if (parser.inString()) p = parser.skipString(p, end);
  }
}

void Terminal::State::wrapToNextRow() {
  grid().row(row).continues = true;
  index();
  col = 0;
  pendingWrap = false;
}

void Terminal::State::printGraphics(const std::uint8_t* text, int n) {
  // Bytes the set leaves alone still go as a run.
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && text[j] < 0x5F) ++j;
    if (j > i) printText(text + i, j - i);
    for (; j < n && text[j] >= 0x5F; ++j) print(term::decGraphic(text[j]));
    i = j;
  }
}

void Terminal::State::printText(const std::uint8_t* text, int n) {
  lastChar = text[n - 1];
  term::ScreenGrid& g = grid();
  if (n < cols - col && !pendingWrap && !insertMode) {
    // The common case: the text fits on the row.
    g.writeAscii(row, col, text, n, pen);
    col += n;
    lastRow = row;
    lastCol = col - 1;
    lastCursorCol = col;
    return;
  }
  while (n > 0) {
    if (pendingWrap) {
      if (autowrap) {
        wrapToNextRow();
      } else {
        pendingWrap = false;
      }
    }
    const int room = cols - col;
    const int take = std::min(n, room);
    if (insertMode) g.insertCells(row, col, take, eraseStyle());
    lastRow = row;
    if (n < room) {
      g.writeAscii(row, col, text, n, pen);
      col += n;
      lastCol = col - 1;
      lastCursorCol = col;
      return;
    }
    lastCol = lastCursorCol = cols - 1;
    if (!autowrap) {
      // Without autowrap the text piles up in the last column: only its
      // last byte stays there.
      g.writeAscii(row, col, text, room - 1, pen);
      g.writeAscii(row, cols - 1, text + n - 1, 1, pen);
      col = cols - 1;
      return;
    }
    g.writeAscii(row, col, text, room, pen);
    col = cols - 1;
    pendingWrap = true;
    text += room;
    n -= room;
  }
}

void Terminal::State::print(char32_t c) {
  if (c >= 0x80 && c < 0xA0) return;  // C1 controls decoded from UTF-8: not honoured
  const int width = term::charWidth(c);
  term::ScreenGrid& g = grid();
  if (width == 0) {
    // A combining mark joins the character just written when the cursor
    // is still where that left it, else the one before the cursor.
    if (row == lastRow && col == lastCursorCol) {
      g.addMark(row, lastCol, c);
    } else if (pendingWrap) {
      g.addMark(row, cols - 1, c);
    } else if (col > 0) {
      g.addMark(row, col - 1, c);
    }
    return;
  }
  if (width > cols) return;  // a wide character on a one-column screen has nowhere to go
  if (pendingWrap) {
    if (autowrap) {
      wrapToNextRow();
    } else {
      pendingWrap = false;
    }
  }
  if (col + width > cols) {
    // A wide character in the last column does not fit: it wraps first,
    // leaving that column blank, or without autowrap takes the last two.
    if (autowrap) {
      wrapToNextRow();
    } else {
      col = cols - width;
    }
  }
  if (insertMode) g.insertCells(row, col, width, eraseStyle());
  g.writeChar(row, col, c, width, pen);
  lastChar = c;
  lastRow = row;
  lastCol = col;
  col += width;
  if (col >= cols) {
    col = cols - 1;
    pendingWrap = autowrap;
  }
  lastCursorCol = col;
}

Terminal::Terminal(int cols, int rows, TerminalEvents& events, LineFeed lineFeed)
    : s(std::make_unique<State>(clampSize(cols), clampSize(rows), events, lineFeed)) {}

Terminal::~Terminal() = default;

void Terminal::feed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  s->feed(p, p + bytes.size());
}

void Terminal::resize(int cols, int rows) { s->resize(clampSize(cols), clampSize(rows)); }

void Terminal::resetForLocalText() { s->resetForLocalText(); }

int Terminal::cols() const { return s->cols; }
int Terminal::rows() const { return s->rows; }

TerminalCursor Terminal::cursor() const { return TerminalCursor{s->row, s->col}; }

int Terminal::shownRows() const {
  // A row of blanks in a colour shows too (a program painted the screen).
  const term::ScreenGrid& g = s->grid();
  int last = s->rows - 1;
  while (last > s->row && !g.rowHasText(last) && term::shownEnd(g.row(last)) == 0) --last;
  return last + 1;
}

std::string Terminal::rowText(int row) const {
  std::string out;
  if (row < 0 || row >= s->rows) return out;
  const term::ScreenRow& line = s->grid().row(row);
  term::appendRowText(line, term::rowTextEnd(line, true), out);
  return out;
}

bool Terminal::rowContinues(int row) const {
  return row >= 0 && row < s->rows && s->grid().row(row).continues;
}

TerminalCell Terminal::cell(int row, int col) const {
  TerminalCell out;
  if (row < 0 || row >= s->rows || col < 0 || col >= s->cols) return out;
  const term::ScreenRow& line = s->grid().row(row);
  const std::uint32_t v = line.cells[static_cast<std::size_t>(col)];
  if (v == term::kWideRight) {
    out.width = 0;
    out.style = term::runStyleAt(line.styles, col);
    return out;
  }
  out.style = term::runStyleAt(line.styles, col);
  out.ch = v & term::kCodeMask;
  out.width = (v & term::kWideLeft) ? 2 : 1;
  if (v & term::kHasMarks) {
    for (const term::CellMarks& m : line.marks) {
      if (m.col == col) out.marks = m.marks;
    }
  }
  return out;
}

bool Terminal::applicationCursorKeys() const { return s->appCursorKeys; }
bool Terminal::cursorVisible() const { return s->cursorShown; }
bool Terminal::alternateScreen() const { return s->onAlt; }
bool Terminal::screenReversed() const { return s->reversed; }
bool Terminal::bracketedPaste() const { return s->bracketedPaste; }

std::string Terminal::styledRowText(int row, int cursorCol) const {
  if (row < 0 || row >= s->rows) return {};
  const term::ScreenRow& line = s->grid().row(row);
  if (line.styles.empty() && !s->reversed && cursorCol < 0) return rowText(row);
  term::RowLook look;
  look.reversed = s->reversed;
  if (cursorCol >= 0) {
    look.cursorCol = std::min(cursorCol, s->cols - 1);
    // On the right half of a wide character: the character carries it.
    if (look.cursorCol > 0 && line.cells[static_cast<std::size_t>(look.cursorCol)] == term::kWideRight) --look.cursorCol;
  }
  int end = s->reversed ? s->cols : term::rowShownEnd(line, true);
  end = std::max(end, look.cursorCol + 1);
  std::string out;
  term::CellStyle current;
  term::MarkCache marks;
  term::appendStyledRowText(line, end, out, current, marks, look);
  return out;
}

const std::string& Terminal::pendingHistory() const { return s->history.pending(); }

}  // namespace skarvell
