#pragma once
// A pane's terminal: a parser of the byte stream a peer sends (the DEC
// state machine of the VT500-series parser) driving a screen of the pane's
// size in characters. Lines that leave the top of the main screen are handed
// out as finished history lines (rows joined where a line wrapped); the
// screen itself stays readable row by row. Portable, no window code; not
// thread-safe (its owner locks).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/cell_style.hpp"

namespace skarvell {

// What the terminal hands out while it consumes bytes. Called from inside
// feed(), resize() and resetForLocalText(), on the caller's thread.
class TerminalEvents {
public:
  virtual ~TerminalEvents() = default;
  // A line that left the top of the main screen, as styled text
  // (terminal/style_marks.hpp: plain UTF-8 where it is all in the default
  // style) without a line end and without trailing blanks that show no
  // colour; rows that wrapped because the line was longer than the screen is
  // wide arrive joined as one line.
  virtual void historyLine(std::string_view line) = 0;
  // The peer asked for the whole pane to be emptied (ED 2, ED 3, RIS): the
  // owner drops its history too. The screen is already blank when called.
  virtual void cleared() = 0;
  // Whether the owner wants the lines a clear of the whole main screen takes
  // away (a session log does); asked before each such clear.
  virtual bool wantsErasedScreen() const { return false; }
  // The lines of the main screen a clear of all of it takes away (ED 0 from
  // its first cell, ED 1 from its last, ED 2, ED 3, RIS), each ending with
  // CR LF, wrapped rows joined as history lines are, the start of a wrapped
  // line that already left the top first: text that was shown and joins no
  // history, as plain UTF-8. Called before the screen is blanked, only when
  // wanted.
  virtual void screenErased(std::string_view lines) { (void)lines; }
  // Bytes the terminal answers a query with (DSR 5, DSR 6, DA1), for the
  // peer, in order with what the user types.
  virtual void answer(std::string_view bytes) = 0;
  // The peer named its window (OSC 0 or OSC 2), as term::deviceTitle()
  // makes it fit to show; empty clears the name.
  virtual void titleChanged(std::string_view title) { (void)title; }
  // A BEL outside any string (the one that ends an OSC is not one).
  virtual void bell() {}
};

// What a line feed does. Full terminals move down in the same column; small
// devices on a serial line often end lines with LF alone and expect the
// column to return too.
enum class LineFeed { sameColumn, firstColumn };

struct TerminalCursor {
  int row = 0;  // 0-based
  int col = 0;  // 0-based, below cols() (a pending wrap reports the last column)
};

// One cell of the screen, as a reader sees it.
struct TerminalCell {
  char32_t ch = 0;      // 0 for a blank cell and for the right half of a wide character
  int width = 1;        // 2 for a wide character, 0 for the right half of one
  std::u32string marks;  // combining marks after ch, in order
  term::CellStyle style;  // as stored: the screen-wide reverse mode is not in it
};

class Terminal {
public:
  // cols and rows are clamped to 1..1000.
  Terminal(int cols, int rows, TerminalEvents& events, LineFeed lineFeed = LineFeed::sameColumn);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Consumes bytes from the peer. Any split is fine: a sequence or a UTF-8
  // character cut at the end waits for the next call.
  void feed(std::string_view bytes);

  // The pane's new size (clamped as above). A new width rewraps the main
  // screen's lines: rows that wrapped join again and wrap at the new width,
  // none is cut; the cursor (and the saved one) keeps its place in its line.
  // Rows that no longer fit at the top become history lines; the history is
  // otherwise unchanged and gives no rows back when the pane grows taller.
  // The alternate screen is cut or padded (its program redraws it).
  void resize(int cols, int rows);

  // Before the program's own lines: leaves the alternate screen, resets the
  // scroll region, the parser (a sequence left unfinished is dropped) and the
  // modes (autowrap on, origin off, normal cursor keys, cursor shown, the
  // screen not reversed, no bracketed paste), the rendition and the character sets, then
  // puts the cursor at the first column of a fresh line: the next row when
  // the cursor's row holds text or the cursor is past the first column
  // (scrolling when it is the last row).
  void resetForLocalText();

  int cols() const;
  int rows() const;
  TerminalCursor cursor() const;
  // The screen rows a view shows: down to the lower of the cursor's row and
  // the last row that holds text (so at least the cursor's row), as a count.
  int shownRows() const;
  // A row's text as UTF-8: wide characters once, combining marks after
  // their base, blank cells as blanks, trailing blanks removed.
  std::string rowText(int row) const;
  // The same row as styled text (terminal/style_marks.hpp), for a view: as
  // rowText, but trailing blanks stay where they show a colour (a background,
  // reverse video, underline or strikethrough); while the screen is reversed
  // (DECSCNM) the row is the screen's width and every cell has reverse
  // flipped; when cursorCol >= 0 the row reaches at least that cell, and it
  // alone carries CellFlag::cursorCell. Plain UTF-8 for a row all in the
  // default style without a cursor.
  std::string styledRowText(int row, int cursorCol = -1) const;
  // Whether the row wrapped into the next one (autowrap at the last column).
  bool rowContinues(int row) const;
  // The start of a wrapped line whose first rows left the top of the screen
  // while the rest is still on it: it joins the history only with the row
  // that ends the line, and until then shows nowhere else. Styled text.
  const std::string& pendingHistory() const;
  TerminalCell cell(int row, int col) const;

  bool applicationCursorKeys() const;  // DECCKM
  bool cursorVisible() const;          // DECTCEM
  bool alternateScreen() const;        // modes 47, 1047, 1049
  bool screenReversed() const;         // DECSCNM, mode ?5
  bool bracketedPaste() const;         // mode ?2004

private:
  struct State;
  std::unique_ptr<State> s;
};

}  // namespace skarvell
