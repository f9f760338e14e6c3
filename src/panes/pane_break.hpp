#pragma once
// Sending a break from a pane (Ctrl+Break, the header menu's "Send Break"):
// only a pane whose session is live and whose protocol has a break offers
// one. The break waits in the pane's input queue behind the keys typed
// before it, so that it reaches the line where the user gave it.
// User-interface thread only.
#include <memory>

#include "panes/terminal_tab.hpp"
#include "panes/type_to_all.hpp"

namespace skarvell {

// Open, its session live, and its protocol has a break (Telnet, serial).
bool canSendBreak(const terminalTab& pane);

// A break for the pane's input worker, or the queue-full notice when the
// queue has no room; nothing for a pane that cannot send one.
void queueBreak(const std::shared_ptr<terminalTab>& pane);

// A break given in `source`: to every pane that gets the keys typed there
// (all that take part while typing to all is on), skipping those that
// cannot send one.
void breakFrom(const TypeToAll& typing, const std::shared_ptr<terminalTab>& source);

}  // namespace skarvell
