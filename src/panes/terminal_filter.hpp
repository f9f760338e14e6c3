#pragma once
// The session log's filter: removes terminal control sequences, turns every
// line end into CR LF, drops control bytes and reports a screen clear. The
// parser state is carried between chunks, so split sequences are still removed.
#include <string>
#include <string_view>

namespace skarvell {

// Values of the carried state.
enum AnsiState : int {
  ansiPlain = 0,     // plain text
  ansiEscape = 1,    // after ESC
  ansiCsi = 2,       // inside ESC [ ...
  ansiOsc = 3,       // inside ESC ] ...
  ansiOscEscape = 4  // after ESC inside ESC ] ...
};

struct SanitizedText {
  std::string text;
  bool clear = false;  // the chunk asked for the screen to be cleared
};

// Cleans one chunk with the state in `ansi` (updated in place).
SanitizedText sanitizeTerminal(int& ansi, std::string_view text);

}  // namespace skarvell
