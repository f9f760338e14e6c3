// The pane operations are wired into the main window already; they open,
// select, close and tile nothing until panes can be created.
#include "panes/pane_lifecycle.hpp"

namespace skarvell {

void startSession() {}
void selectTab(int) {}
void closeCurrentTab() {}
void tileSessions() {}

}  // namespace skarvell
