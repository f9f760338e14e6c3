#include "desktop/taskbar_flash_win.hpp"

#include "panes/pane_labels.hpp"

namespace skarvell {
namespace {

FlashCall flashCall = FlashWindowEx;
OncePerInterval flashes{bellEvery};

}  // namespace

void setFlashCall(FlashCall call) { flashCall = call != nullptr ? call : FlashWindowEx; }

bool flashTaskbarForBell(HWND window, OncePerInterval::Clock::time_point now) {
  if (window == nullptr || GetForegroundWindow() == window || !flashes.admit(now)) return false;
  FLASHWINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  info.uCount = 0;     // until the window comes to the front
  info.dwTimeout = 0;  // the system's blink rate
  flashCall(&info);
  return true;
}

}  // namespace skarvell
