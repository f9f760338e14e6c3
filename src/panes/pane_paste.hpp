#pragma once
// A paste in a pane: queued by the user-interface side as one item of the
// pane's input queue, in the form the pane asked for, and sent by the input
// worker whole, or a line at a time on a serial line (panes/paste_pacing).
#include <memory>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

class Engine;

// True when `text` (a paste in its form) goes to `pane` a line at a time:
// more than one line, on a local serial line.
bool pacesPaste(const terminalTab& pane, std::string_view text);

// User-interface thread: queues cleaned text (panes/paste_text) for `tab`,
// bracketed when the pane asked for it. An FTP pane's line editor takes it
// as typed lines. A full queue takes none of it and the pane shows the
// input-queue notice; true when the paste was taken.
bool queuePaste(const std::shared_ptr<terminalTab>& tab, std::string_view cleaned);

// Input worker: sends a paste item's text through `engine`.
Error sendPasteItem(terminalTab& tab, Engine& engine, const std::string& text);

}  // namespace skarvell
