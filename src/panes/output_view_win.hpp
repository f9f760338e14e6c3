#pragma once
// The window side of the output pipeline: the wake-up posted to the main
// window and the rich edit calls that put text into pane views.
#include <windows.h>

#include <string_view>

namespace skarvell {

// Makes `window` the target of outputReadyMessage for every later burst.
void installOutputWindow(HWND window);

// Drains one batch of the process-wide output queue into the pane views and
// posts the wake-up again while events remain. User-interface thread only.
void flushOutput();

}  // namespace skarvell
