#pragma once
// The two tasks of every pane: one carries queued keys to the connection, one
// passes the newest pane size to the engine. Both end on the pane's done signal.
#include <memory>

#include "panes/terminal_tab.hpp"

namespace skarvell {

void terminalInputWorker(std::shared_ptr<terminalTab> tab);
void terminalResizeWorker(std::shared_ptr<terminalTab> tab);

// Starts both workers for a new pane, the input worker first. Throws
// std::system_error when a thread cannot be started; the pane is then closed
// for its workers, so one already started ends.
void startPaneWorkers(const std::shared_ptr<terminalTab>& tab);

// Disconnects the engine in a task of its own, so the window never waits for
// it. A task that cannot be started is reported (common/unexpected.hpp)
// rather than thrown: the pane's closing goes on regardless.
void disconnectInTask(const std::shared_ptr<Engine>& engine);

}  // namespace skarvell
