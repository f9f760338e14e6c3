#pragma once
// The taskbar button's flash for a bell: FlashWindowEx with FLASHW_TRAY |
// FLASHW_TIMERNOFG, so it flashes until the window comes to the front, and
// only while the window is not in front already, at most once per bellEvery
// whichever pane rang. The call goes through a
// function a test can put in its place, to see the flags passed and how
// often it is made.
#include <windows.h>

#include "panes/once_per_interval.hpp"

namespace skarvell {

using FlashCall = BOOL(WINAPI*)(PFLASHWINFO);

// Flashes `window`'s taskbar button unless it is the foreground window or
// was flashed less than bellEvery before `now`. True when it was flashed.
bool flashTaskbarForBell(HWND window, OncePerInterval::Clock::time_point now);

// The function flashTaskbarForBell() calls; null puts FlashWindowEx back.
void setFlashCall(FlashCall call);

}  // namespace skarvell
