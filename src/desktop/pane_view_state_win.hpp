#pragma once
// What output keeps for each pane view from one message to the next: where
// the terminal's cursor shows and how its cell was drawn, whether the view
// holds formatted text, and the user's selection while output changes the
// view. User-interface thread only.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "desktop/held_selection.hpp"
#include "terminal/cell_style.hpp"

namespace skarvell {

inline constexpr std::size_t noCursor = static_cast<std::size_t>(-1);

struct PaneViewState {
  std::size_t cursorAt = noCursor;  // the view character of the cursor cell
  term::CellStyle cursorStyle;      // that cell's style as last put in
  bool cursorSelected = false;      // drawn as the selected pane's (a solid block)
  bool styled = false;              // some text went in in a format of its own
  // The user's selection while output holds the view's drawing (the view's
  // own selection then is where the last change left it).
  std::optional<HeldSelection> held;
  // The first character in sight while that selection is held, when the
  // user had scrolled the view away from its end: the view stays there.
  std::optional<std::size_t> heldTop;
  bool drawingHeld = false;  // between output's holdDrawing and releaseDrawing
};

// The state of `view`; a window not seen before starts afresh.
PaneViewState& paneViewState(HWND view);

// Calls f(view, state) for every view with a state that still exists,
// after dropping the states of windows gone (or whose handle a new window
// took). f must not look up or forget states.
void forEachPaneViewState(const std::function<void(HWND, PaneViewState&)>& f);

// Drops the state of a view that goes.
void forgetPaneView(HWND view);

}  // namespace skarvell
