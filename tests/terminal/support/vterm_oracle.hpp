#pragma once
// The reference terminal for the differential test, the fuzzer and the
// benchmark: libvterm with its screen layer, at the size of ours, and a
// comparison of what both show. Native builds only; never in the product.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"

struct VTerm;
struct VTermScreen;

namespace skarvell::oracle {

// What a screen shows, reduced to what both terminals can tell: each cell's
// text (base and marks; empty for a blank, rightHalf for the second column
// of a wide character) and rendition, the cursor and the modes a pane's
// owner reads.
struct Snapshot {
  static constexpr char32_t rightHalf = 0xffffffff;
  int cols = 0;
  int rows = 0;
  std::vector<std::u32string> cells;  // row by row
  // Row by row, as stored: without the screen-wide reverse mode (libvterm's
  // folded back out). Of the flags only those in comparedFlags are known
  // for the reference.
  std::vector<term::CellStyle> styles;
  // Never written or erased (no character at all), as against a space.
  std::vector<bool> unwritten;
  bool screenReversed = false;
  int cursorRow = 0;
  int cursorCol = 0;
  bool alternateScreen = false;
  bool cursorVisible = true;
  bool applicationCursorKeys = false;
  std::string answers;  // what the terminal said back, in order
};

// Modes libvterm reports only through its callbacks.
struct ReferenceModes {
  bool alternate = false;
  bool visible = true;
  bool reverse = false;  // DECSCNM
};

// The flags libvterm 0.1.4 can report as ours keeps them. It has no faint
// (SGR 2 is ignored), no conceal (the grammar gives it a font number in its
// place, see vtgrammar::kConcealOn) and a blink only for SGR 5; its double
// and curly underlines are ours' one underline flag.
inline constexpr std::uint16_t comparedFlags = term::bold | term::italic | term::underline | term::reverse |
                                               term::invisible | term::strikethrough;

// libvterm as a user of it would set it up: UTF-8, a screen with an
// alternate buffer, reset hard.
class Reference {
public:
  Reference(int cols, int rows);
  ~Reference();
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // Bytes as the grammar makes them for the reference, directives included
  // (vtgrammar::kDirective).
  void feed(std::string_view bytes);
  Snapshot snapshot();

  // For the reference's own use as a screen (the benchmark).
  VTerm* vterm() { return vt_; }

private:
  void direct(std::string_view directive);
  // The rendition in force, as an SGR that sets it after a reset.
  std::string penAsSgr();
  // The pen's colours alone, as SGR parameters (empty for the defaults).
  std::string penColours();

  VTerm* vt_;
  VTermScreen* screen_;
  int cols_;
  int rows_;
  ReferenceModes modes_;
  // The colours ours' alternate screen was blanked in, as SGR parameters.
  std::string altBlanks_;
  std::string answers_;
};

// A sink for our terminal that keeps the answers and counts the rest.
class RecordingEvents final : public TerminalEvents {
public:
  void historyLine(std::string_view) override { ++historyLines; }
  void cleared() override { ++clears; }
  void answer(std::string_view bytes) override { answers += bytes; }
  long historyLines = 0;
  long clears = 0;
  std::string answers;
};

Snapshot snapshotOf(const Terminal& terminal, const RecordingEvents& events);

struct CompareOptions {
  // DSR 6 under DECOM: libvterm 0.1.4 reports the row from the top of the
  // screen, a VT100 (and ours) from the top of the margins.
  bool answers = true;
};

// The options for a case, from the bytes our terminal was given.
CompareOptions optionsFor(std::string_view input);

// The columns libvterm gives a character, found by writing it: its width
// table is older than ours and differs on some (see the grammar's noise).
int referenceWidth(char32_t c);

// Empty when the snapshots agree; otherwise what differs and both screens.
std::string compare(const Snapshot& ours, const Snapshot& reference, const CompareOptions& options = {});

// A screen as text, one line per row between bars: '.' for a blank cell, a
// wide character once.
std::string render(const Snapshot& s);

}  // namespace skarvell::oracle
