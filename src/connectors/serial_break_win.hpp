#pragma once
// A break on a serial line: the line held in its break state for a moment,
// the way a console's attention signal is given. The two system calls go
// through a table that a test may replace to see them: under Wine the port
// may be a pseudo terminal, whose far end never learns of a break.
#include <windows.h>

namespace skarvell {

// Long enough for any rate from 110 baud up to take it as a break, not a byte.
inline constexpr DWORD serialBreakMilliseconds = 300;

struct SerialBreakCalls {
  BOOL(WINAPI* setBreak)(HANDLE port) = SetCommBreak;
  BOOL(WINAPI* clearBreak)(HANDLE port) = ClearCommBreak;
};

// The calls every serial stream makes; a test replaces them before it opens a port.
extern SerialBreakCalls serialBreakCalls;

}  // namespace skarvell
