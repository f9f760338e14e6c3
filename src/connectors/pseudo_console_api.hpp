#pragma once
// The pseudo-console entry points of kernel32 as a table, looked up when an
// SSH pane first needs them, so that a system without a pseudo console fails
// only in SSH panes. Tests pass tables of their own.
#include <windows.h>

namespace skarvell {

struct PseudoConsoleApi {
  HRESULT(WINAPI* create)(COORD size, HANDLE input, HANDLE output, DWORD flags, HPCON* pc) = nullptr;
  HRESULT(WINAPI* resize)(HPCON pc, COORD size) = nullptr;
  void(WINAPI* close)(HPCON pc) = nullptr;

  // True when every entry point is there.
  bool complete() const { return create && resize && close; }
};

// The system's table, looked up in kernel32 on the first call; entries the
// system lacks stay empty.
const PseudoConsoleApi& systemPseudoConsole();

// A size in character cells packed the way the pseudo console takes it
// (columns in the low 16 bits, rows in the high 16 bits).
inline COORD consoleCoord(int cols, int rows) {
  return COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)};
}

}  // namespace skarvell
