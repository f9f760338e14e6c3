#pragma once
// The insides of a Terminal, shared by the files that carry out its parts:
// terminal.cpp (the public calls and the text path), terminal_controls.cpp
// (controls and escape sequences), terminal_screens.cpp (the alternate
// screen, resets and resizing).
#include <cstdint>
#include <vector>

#include "terminal/history_lines.hpp"
#include "terminal/screen_grid.hpp"
#include "terminal/screen_rewrap.hpp"
#include "terminal/terminal.hpp"
#include "terminal/utf8_decoder.hpp"
#include "terminal/vt_parser.hpp"

namespace skarvell {

struct Terminal::State {
  State(int cols, int rows, TerminalEvents& ev, LineFeed lf);

  // The character sets: G0 and G1 designated (ESC ( X, ESC ) X), and the
  // one shifted in (SI, SO) writing the text.
  struct Charsets {
    bool graphics[2] = {false, false};  // DEC special graphics, else ASCII
    int shifted = 0;                    // 0 for G0, 1 for G1
    bool graphicsIn() const { return graphics[shifted]; }
  };

  // What DECSC keeps, one per screen as a terminal does.
  struct SavedCursor {
    bool valid = false;
    int row = 0;
    int col = 0;
    bool pendingWrap = false;
    bool origin = false;
    term::CellStyle pen;
    Charsets charsets;
  };

  TerminalEvents& events;
  const LineFeed lineFeedMode;
  int cols;
  int rows;
  term::ScreenGrid mainGrid;
  term::ScreenGrid altGrid;
  bool onAlt = false;
  bool altSavedCursor = false;  // entered with mode 1049: leaving restores the cursor

  int row = 0;
  int col = 0;
  // The last column was written with autowrap on: the next character goes
  // to the start of the next row first.
  bool pendingWrap = false;
  int top = 0;  // scroll region, inclusive
  int bottom = 0;

  bool autowrap = true;
  bool origin = false;
  bool insertMode = false;
  bool appCursorKeys = false;
  bool bracketedPaste = false;
  bool cursorShown = true;
  bool reversed = false;  // DECSCNM: only a flag, applied where rows are read
  term::CellStyle pen;    // what SGR set, for the cells written next
  Charsets charsets;
  SavedCursor saved[2];
  std::vector<std::uint8_t> tabStops;
  char32_t lastChar = 0;  // for REP
  std::vector<std::uint8_t> repeatRun;  // REP's text, kept for the next one
  // Where the last character went, and where it left the cursor: a
  // combining mark that follows joins that cell (even when it sits in the
  // last column without autowrap, where the cursor did not move past it).
  int lastRow = -1;
  int lastCol = 0;
  int lastCursorCol = 0;

  term::VtParser parser;
  term::Utf8Decoder utf8;
  term::HistoryLines history;

  // Erased and uncovered cells: the pen's colours, no flags.
  term::CellStyle eraseStyle() const { return term::CellStyle{pen.fg, pen.bg, 0}; }

  term::ScreenGrid& grid() { return onAlt ? altGrid : mainGrid; }
  const term::ScreenGrid& grid() const { return onAlt ? altGrid : mainGrid; }

  // terminal.cpp: the text path.
  void feed(const std::uint8_t* p, const std::uint8_t* end);
  // Inline: the text path's first step, once for every run of text.
  void printAscii(const std::uint8_t* text, int n) {
    // The line-drawing set shifted in changes what the bytes stand for.
    if (charsets.graphicsIn()) {
      printGraphics(text, n);
    } else {
      printText(text, n);
    }
  }
  void printText(const std::uint8_t* text, int n);  // as ASCII, whatever the character set
  void printGraphics(const std::uint8_t* text, int n);
  void print(char32_t c);
  void wrapToNextRow();

  // terminal_controls.cpp
  void execute(std::uint8_t b);
  void escapeDispatch();
  void alignmentTest();
  void controlDispatch();
  void oscDispatch();
  void setModes(bool on);
  void index();
  void reverseIndex();
  void scrollRegionUp(int n);
  void moveTo(int r, int c);
  void moveToOrigin(int r, int c);
  void eraseDisplay(int how);
  void handOutMainScreen(bool withPending);
  void eraseLine(int how);
  void tabForward(int n);
  void tabBackward(int n);
  void saveCursor();
  void restoreCursor();
  void answerCursorPosition();

  // terminal_screens.cpp
  void enterAltScreen(int mode);
  void leaveAltScreen();
  void fullReset();
  void resetModes();
  void resetRendition();
  void resetTabStops(int from);
  void resize(int newCols, int newRows);
  void resizeMain(int newCols, int newRows, term::RewrapCursor& cursor);
  void resizeGrid(term::ScreenGrid& g, bool toHistory, int cursorRow, int newCols, int newRows, int& dropped);
  void resetForLocalText();
};

}  // namespace skarvell
