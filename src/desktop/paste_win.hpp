#pragma once
// A paste in a pane view (Ctrl+V, Shift+Insert, the view's menu): the
// clipboard's text cleaned, asked about when it has many lines and goes out
// unbracketed, and queued for each pane it goes to in that pane's form.
// User-interface thread only.
#include <memory>

#include "desktop/main_window_state.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// Pastes into `tab`, or into every pane typing to all with it; `state` may
// be null (a view with no main window: this pane alone, the box unowned).
void pasteClipboard(MainWindowState* state, const std::shared_ptr<terminalTab>& tab);

// Escape in `tab`: stops what is left of the pastes going out a line at a
// time to the panes its keys go to; true when it stopped one (the key is
// then the paste's, and not sent).
bool stopPastesByEscape(MainWindowState* state, const std::shared_ptr<terminalTab>& tab);

}  // namespace skarvell
