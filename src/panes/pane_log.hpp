#pragma once
// Starting and stopping a pane's session log, with the pane's own lines about
// it. User-interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "panes/terminal_tab.hpp"

namespace skarvell {

// A log is running for the pane (not stopped, not ended by a failure).
bool paneLogging(const terminalTab& tab);

// Starts a log in `folder` ("[Logging to <path>]"), or says in the pane why
// none could start ("[Log not started: ...]"); the session goes on either way.
void startPaneLog(const std::shared_ptr<terminalTab>& tab, const std::string& folder);

// Stops the pane's log, waiting a bounded time for its last flush, and says
// so ("[Log stopped: <path>]").
void stopPaneLog(const std::shared_ptr<terminalTab>& tab);

// Closing panes or the program: stops every log of `panes`, waiting at most
// logStopWait for all of them together. Says nothing (the panes go).
void stopPaneLogs(const std::vector<std::shared_ptr<terminalTab>>& panes);

}  // namespace skarvell
