#pragma once
// A procedure of ours in front of a window's own, with data of the caller's.
//
// The window's procedure is replaced in place and the subclass kept in a
// table of this thread's, not through the common controls' subclass entries:
// those keep their subclass in a window property, which under Wine is a
// request to its server on every call, three for each message, and a pane
// view takes thousands of messages a second in a flood.
#include <windows.h>

#include <cstddef>

namespace skarvell {

struct WindowSubclass;
// Gets every message of the window; passes on what it does not take with
// passOn. Frees its data on WM_NCDESTROY, after passing that on: it is the
// window's last message, and the subclass is gone when the call returns.
using SubclassProcedure = LRESULT (*)(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam);

struct WindowSubclass {
  SubclassProcedure procedure = nullptr;
  WNDPROC earlier = nullptr;  // the window's own procedure
  void* data = nullptr;
};

// Installs `procedure` in front of the window's procedure. The window must
// belong to the calling thread, which then runs every message of it. False
// for another thread's window, one subclassed already, or when the window's
// procedure could not be replaced.
bool installSubclass(HWND window, SubclassProcedure procedure, void* data);

// The calling thread's subclassed windows: each leaves with its window.
std::size_t subclassedWindowCount();

// Passes a message on to the window's own procedure.
LRESULT passOn(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace skarvell
