#pragma once
// The two tasks of every pane: one carries queued keys to the connection, one
// passes the newest pane size to the engine. Both end on the pane's done signal.
#include <memory>

#include "panes/terminal_tab.hpp"

namespace skarvell {

void terminalInputWorker(std::shared_ptr<terminalTab> tab);
void terminalResizeWorker(std::shared_ptr<terminalTab> tab);

// Starts both workers for a new pane, the input worker first.
void startPaneWorkers(const std::shared_ptr<terminalTab>& tab);

}  // namespace skarvell
