#pragma once
// The window side of the output pipeline: the wake-up posted to the main
// window and the rich edit calls that put text into pane views.
#include <windows.h>
#include <richedit.h>

#include <memory>
#include <string_view>

namespace skarvell {

class PaneViewOps;

// Makes `window` the target of outputReadyMessage for every later burst.
void installOutputWindow(HWND window);

// One output message: takes what is queued and brings the pane views toward
// it for a bounded time; while work remains it comes back through a posted
// message or, while bytes keep arriving or input or painting waits, a frame
// timer on the output window. User-interface thread only.
void flushOutput();

// The selected pane's cursor cell is drawn as a solid block of swapped
// colours, every other pane's on a muted background: after the selected pane
// changed, the cells of the views whose look no longer fits are drawn again.
// User-interface thread only.
void showCursorsForSelectedPane();

// The user's selection in a pane view: the one output keeps aside while it
// holds the view's drawing, else the view's own.
CHARRANGE userSelectionOf(HWND view);

// Makes `range` the user's selection in a pane view, shown without the
// focus and scrolled into sight; output keeps it across its changes as one
// the user made (also when it holds the view's drawing now).
void selectForUser(HWND view, CHARRANGE range);

// The rich edit side of the pipeline's view calls, as flushOutput uses it
// (for tests that drive views directly).
std::unique_ptr<PaneViewOps> makeRichEditViews();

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
