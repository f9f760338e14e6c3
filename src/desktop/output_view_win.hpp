#pragma once
// The window side of the output pipeline: the wake-up posted to the main
// window and the rich edit calls that put text into pane views.
#include <windows.h>

#include <string_view>

namespace skarvell {

// Makes `window` the target of outputReadyMessage for every later burst.
void installOutputWindow(HWND window);

// One output message: takes what is queued and brings the pane views toward
// it for a bounded time; while work remains it comes back through a posted
// message or, while bytes keep arriving or input or painting waits, a frame
// timer on the output window. User-interface thread only.
void flushOutput();

// Held for the length of a view's own handling of a user's input message
// (a key it scrolls by, an edit command): the view is read-only throughout,
// even when output holds its drawing meanwhile, so the user cannot change
// its text. It stays read-only after; a later hold makes it writable again.
// User-interface thread only.
class ViewInputGuard {
public:
  explicit ViewInputGuard(HWND view);
  ~ViewInputGuard();
  ViewInputGuard(const ViewInputGuard&) = delete;
  ViewInputGuard& operator=(const ViewInputGuard&) = delete;
};

}  // namespace skarvell
