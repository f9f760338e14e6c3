// C0 controls, escape sequences and control sequences (CSI): cursor
// movement, erasing, inserting and deleting, scrolling, modes, the
// rendition, the character sets and the answers to queries.
#include <algorithm>
#include <string>

#include "terminal/device_title.hpp"
#include "terminal/row_text.hpp"
#include "terminal/sgr.hpp"
#include "terminal/style_marks.hpp"
#include "terminal/terminal_state.hpp"

namespace skarvell {

void Terminal::State::execute(std::uint8_t b) {
  switch (b) {
    case '\b':
      pendingWrap = false;
      if (col > 0) --col;
      break;
    case '\t':
      tabForward(1);
      break;
    case '\n':
    case '\v':
    case '\f':
      index();
      if (lineFeedMode == LineFeed::firstColumn) col = 0;
      break;
    case '\r':
      col = 0;
      pendingWrap = false;
      break;
    case 0x0E:  // SO
      charsets.shifted = 1;
      break;
    case 0x0F:  // SI
      charsets.shifted = 0;
      break;
    case 0x07:
      events.bell();
      break;
    default:
      break;  // the rest mean nothing on this screen
  }
}

void Terminal::State::index() {
  pendingWrap = false;
  if (row == bottom) {
    scrollRegionUp(1);
  } else if (row < rows - 1) {
    ++row;
  }
}

void Terminal::State::reverseIndex() {
  pendingWrap = false;
  if (row == top) {
    grid().scrollDown(top, bottom, 1, eraseStyle());
  } else if (row > 0) {
    --row;
  }
}

void Terminal::State::scrollRegionUp(int n) {
  n = std::min(n, bottom - top + 1);
  // Only lines leaving the top of the main screen are history; a region
  // lower down or the alternate screen scrolls its lines away.
  if (!onAlt && top == 0) {
    for (int r = 0; r < n; ++r) history.take(mainGrid.row(r));
  }
  grid().scrollUp(top, bottom, n, eraseStyle());
}

void Terminal::State::moveTo(int r, int c) {
  row = std::clamp(r, 0, rows - 1);
  col = std::clamp(c, 0, cols - 1);
  pendingWrap = false;
}

void Terminal::State::moveToOrigin(int r, int c) {
  // Under origin mode rows count from the region's top and stay inside it.
  if (origin) {
    moveTo(std::min(top + r, bottom), c);
  } else {
    moveTo(r, c);
  }
}

void Terminal::State::handOutMainScreen(bool withPending) {
  if (!events.wantsErasedScreen()) return;
  int last = rows - 1;
  while (last >= 0 && !mainGrid.rowHasText(last)) --last;
  std::string lines;
  // A log reads plain text: the pending line's marks stay out.
  std::string line = withPending ? term::plainText(history.pending()) : std::string();
  auto endLine = [&] {
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') --end;
    lines.append(line, 0, end);
    lines += "\r\n";
    line.clear();
  };
  for (int r = 0; r <= last; ++r) {
    const term::ScreenRow& one = mainGrid.row(r);
    const bool ends = !one.continues || r == last;
    term::appendRowText(one, term::rowTextEnd(one, ends), line);
    if (ends) endLine();
  }
  if (last < 0 && !line.empty()) endLine();
  if (!lines.empty()) events.screenErased(lines);
}

void Terminal::State::eraseDisplay(int how) {
  term::ScreenGrid& g = grid();
  pendingWrap = false;
  // Erasing all of the main screen takes away text that joins no history;
  // a log still wants it. A line whose start already left the top joins the
  // history as far as it went, unless the pane is emptied with it.
  const bool wholeMain = !onAlt && ((how == 0 && row == 0 && col == 0) ||
                                    (how == 1 && row == rows - 1 && col == cols - 1));
  if (wholeMain) {
    history.flush();
    handOutMainScreen(false);
  }
  const term::CellStyle fill = eraseStyle();
  switch (how) {
    case 0:
      g.erase(row, col, cols, fill);
      g.row(row).continues = false;
      g.clearRows(row + 1, rows, fill);
      break;
    case 1:
      g.clearRows(0, row, fill);
      g.erase(row, 0, col + 1, fill);
      break;
    case 2:
    case 3:
      // A full-screen program clearing the alternate screen must not
      // empty the pane's history.
      if (!onAlt) handOutMainScreen(true);
      g.clearAll(fill);
      if (!onAlt) {
        history.drop();
        events.cleared();
      }
      break;
    default:
      break;
  }
}

void Terminal::State::eraseLine(int how) {
  term::ScreenGrid& g = grid();
  pendingWrap = false;
  const term::CellStyle fill = eraseStyle();
  switch (how) {
    case 0:
      g.erase(row, col, cols, fill);
      g.row(row).continues = false;
      break;
    case 1:
      g.erase(row, 0, col + 1, fill);
      break;
    case 2:
      g.row(row).clear(fill);
      break;
    default:
      break;
  }
}

void Terminal::State::tabForward(int n) {
  for (int i = 0; i < n && col < cols - 1; ++i) {
    ++col;
    while (col < cols - 1 && !tabStops[static_cast<std::size_t>(col)]) ++col;
    pendingWrap = false;
  }
}

void Terminal::State::tabBackward(int n) {
  pendingWrap = false;
  for (int i = 0; i < n && col > 0; ++i) {
    --col;
    while (col > 0 && !tabStops[static_cast<std::size_t>(col)]) --col;
  }
}

void Terminal::State::saveCursor() {
  saved[onAlt ? 1 : 0] = SavedCursor{true, row, col, pendingWrap, origin, pen, charsets};
}

void Terminal::State::restoreCursor() {
  const SavedCursor& c = saved[onAlt ? 1 : 0];
  // Nothing saved: as xterm, home with the default rendition and sets.
  pen = c.pen;
  charsets = c.charsets;
  if (!c.valid) {
    origin = false;
    moveTo(0, 0);
    return;
  }
  origin = c.origin;
  moveTo(c.row, c.col);
  pendingWrap = c.pendingWrap && col == cols - 1 && autowrap;
}

void Terminal::State::answerCursorPosition() {
  const int r = origin ? row - top : row;
  events.answer("\x1b[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "R");
}

void Terminal::State::alignmentTest() {
  // As xterm: the margins go back to the whole screen and the cursor home;
  // the E's are in the default style whatever the pen.
  grid().fillWithE();
  top = 0;
  bottom = rows - 1;
  moveTo(0, 0);
  lastRow = -1;
}

void Terminal::State::escapeDispatch() {
  switch (parser.intermediate()) {
    case 0: break;
    case '(':
    case ')':
      // G0 or G1: the DEC line-drawing set, any other taken as ASCII.
      charsets.graphics[parser.intermediate() == ')' ? 1 : 0] = parser.final() == '0';
      return;
    case '#':
      if (parser.final() == '8') alignmentTest();
      return;
    default: return;  // other sets (G2, G3, 96-character ones) and the like: not kept
  }
  switch (parser.final()) {
    case 'D': index(); break;
    case 'E':
      index();
      col = 0;
      break;
    case 'H': tabStops[static_cast<std::size_t>(col)] = 1; break;
    case 'M': reverseIndex(); break;
    case '7': saveCursor(); break;
    case '8': restoreCursor(); break;
    case 'c': fullReset(); break;
    default: break;  // keypad modes, ST and the rest
  }
}

void Terminal::State::setModes(bool on) {
  const bool dec = parser.privateMarker() == '?';
  const int count = std::max(parser.paramCount(), 1);
  for (int i = 0; i < count; ++i) {
    const int mode = parser.rawParam(i);
    if (!dec) {
      if (mode == 4) insertMode = on;
      continue;
    }
    switch (mode) {
      case 1: appCursorKeys = on; break;
      case 5: reversed = on; break;
      case 6:
        origin = on;
        moveToOrigin(0, 0);
        break;
      case 7:
        autowrap = on;
        if (!on) pendingWrap = false;
        break;
      case 25: cursorShown = on; break;
      case 2004: bracketedPaste = on; break;
      case 47:
      case 1047:
      case 1049:
        if (on) {
          enterAltScreen(mode);
        } else {
          if (onAlt) {
            // 1047 and 1049 leave a blank alternate screen behind them.
            if (mode != 47) altGrid.clearAll(eraseStyle());
            leaveAltScreen();
          }
          // As xterm: 1049 restores the cursor even when the alternate
          // screen was left another way.
          if (mode == 1049) restoreCursor();
        }
        break;
      case 1048:
        if (on) {
          saveCursor();
        } else {
          restoreCursor();
        }
        break;
      default: break;
    }
  }
}

void Terminal::State::oscDispatch() {
  // "Ps ; Pt": 0 names the icon and the window, 2 the window alone (one
  // name here); 1, the icon alone, and the rest are not honoured.
  const std::string_view osc = parser.oscPayload();
  const std::size_t semicolon = osc.find(';');
  if (semicolon == std::string_view::npos) return;
  const std::string_view number = osc.substr(0, semicolon);
  if (number == "0" || number == "2") events.titleChanged(term::deviceTitle(osc.substr(semicolon + 1)));
}

void Terminal::State::controlDispatch() {
  const term::VtParser& p = parser;
  if (p.intermediate() != 0) return;
  const std::uint8_t marker = p.privateMarker();
  const std::uint8_t f = p.final();
  // SGR first: the most frequent sequence by far.
  if (f == 'm' && marker == 0) {
    term::applySgr(pen, p);
    return;
  }
  // Sub-parameters mean something to SGR only; elsewhere the sequence is
  // not one honoured.
  if (p.hasColons()) return;
  if (marker != 0) {
    if (marker == '?' && (f == 'h' || f == 'l')) setModes(f == 'h');
    return;  // other private sequences (DA2, XTVERSION, ...) go unanswered
  }
  const int n = p.param(0, 1);
  term::ScreenGrid& g = grid();
  const term::CellStyle fill = eraseStyle();
  switch (f) {
    case '@':
      pendingWrap = false;
      g.insertCells(row, col, n, fill);
      break;
    case 'A':
      moveTo(std::max(row - n, row >= top ? top : 0), col);
      break;
    case 'B':
    case 'e':
      moveTo(std::min(row + n, row <= bottom ? bottom : rows - 1), col);
      break;
    case 'C':
    case 'a':
      moveTo(row, col + n);
      break;
    case 'D':
      moveTo(row, col - n);
      break;
    case 'E':
      moveTo(std::min(row + n, row <= bottom ? bottom : rows - 1), 0);
      break;
    case 'F':
      moveTo(std::max(row - n, row >= top ? top : 0), 0);
      break;
    case 'G':
    case '`':
      moveTo(row, n - 1);
      break;
    case 'd':
      moveToOrigin(n - 1, col);
      break;
    case 'H':
    case 'f':
      moveToOrigin(n - 1, p.param(1, 1) - 1);
      break;
    case 'I':
      tabForward(n);
      break;
    case 'Z':
      tabBackward(n);
      break;
    case 'J':
      eraseDisplay(p.param(0, 0));
      break;
    case 'K':
      eraseLine(p.param(0, 0));
      break;
    case 'L':
    case 'M':
      // Lines inserted or deleted inside the region only, and never history.
      if (row >= top && row <= bottom) {
        if (f == 'L') {
          g.scrollDown(row, bottom, n, fill);
        } else {
          g.scrollUp(row, bottom, n, fill);
        }
        col = 0;
        pendingWrap = false;
      }
      break;
    case 'P':
      pendingWrap = false;
      g.deleteCells(row, col, n, fill);
      break;
    case 'X':
      pendingWrap = false;
      g.erase(row, col, col + n, fill);
      break;
    case 'S':
      scrollRegionUp(n);
      break;
    case 'T':
      if (p.paramCount() <= 1) g.scrollDown(top, bottom, n, fill);  // more parameters: mouse tracking, not honoured
      break;
    case 'b':
      // REP: the last character again, at most a screenful.
      if (lastChar != 0) {
        const int times = std::min(n, cols * rows);
        if (lastChar < 0x80) {
          // One run of text, so the repeat costs what the same text sent
          // as it is would.
          repeatRun.assign(static_cast<std::size_t>(times), static_cast<std::uint8_t>(lastChar));
          printAscii(repeatRun.data(), times);
        } else {
          for (int i = 0; i < times; ++i) print(lastChar);
        }
      }
      break;
    case 'c':
      if (p.param(0, 0) == 0) events.answer("\x1b[?6c");
      break;
    case 'g':
      if (p.param(0, 0) == 0) {
        tabStops[static_cast<std::size_t>(col)] = 0;
      } else if (p.param(0, 0) == 3) {
        std::fill(tabStops.begin(), tabStops.end(), std::uint8_t{0});
      }
      break;
    case 'h':
    case 'l':
      setModes(f == 'h');
      break;
    case 'n':
      if (p.param(0, 0) == 5) {
        events.answer("\x1b[0n");
      } else if (p.param(0, 0) == 6) {
        answerCursorPosition();
      }
      break;
    case 'r': {
      // As xterm: a bottom past the screen means the screen's bottom; a
      // region of less than two rows is ignored.
      const int t = p.param(0, 1);
      int b = p.param(1, rows);
      if (b > rows) b = rows;
      if (t < b) {
        top = t - 1;
        bottom = b - 1;
        moveToOrigin(0, 0);
      }
      break;
    }
    case 's':
      if (p.paramCount() == 0) saveCursor();
      break;
    case 'u':
      if (p.paramCount() == 0) restoreCursor();
      break;
    default:
      break;  // everything not honoured
  }
}

}  // namespace skarvell
