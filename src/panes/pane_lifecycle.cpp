// Opening a pane starts with the checks that refuse it; creating, selecting,
// closing and tiling panes land with the pane views.
#include "panes/pane_lifecycle.hpp"

#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

namespace {
constexpr std::size_t mostPanes = 10;
}

void startSession() {
  if (tabs.size() >= mostPanes) {
    showMsg("Maximum 10 concurrent terminal panes reached. Close a pane first.");
    return;
  }
  const Result<ConnConfig> settings = configFromForm();
  if (settings.err) {
    showMsg(settings.err.text());
    return;
  }
}

void selectTab(int) {}
void closeCurrentTab() {}
void tileSessions() {}

}  // namespace skarvell
