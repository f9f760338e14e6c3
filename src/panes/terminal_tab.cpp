#include "panes/terminal_tab.hpp"

namespace skarvell {

std::vector<std::shared_ptr<terminalTab>> tabs;
int currentTab = -1;

std::shared_ptr<terminalTab> makeTerminalTab(std::shared_ptr<Engine> engine, std::string title,
                                             std::string proto) {
  auto tab = std::make_shared<terminalTab>();
  tab->engine = std::move(engine);
  tab->title = std::move(title);
  tab->proto = std::move(proto);
  tab->done = DoneSignal::create();
  tab->input = std::make_shared<InputQueue>(inputQueueRoom, tab->done);
  tab->resize = std::make_shared<ResizeQueue>(resizeQueueRoom, tab->done);
  return tab;
}

void markClosed(terminalTab& tab) {
  tab.closed.store(true);
  if (tab.done) tab.done->signal();
}

terminalTab* currentPane() {
  if (currentTab < 0 || static_cast<std::size_t>(currentTab) >= tabs.size()) return nullptr;
  return tabs[static_cast<std::size_t>(currentTab)].get();
}

bool isCurrentPane(const terminalTab* tab) { return tab != nullptr && currentPane() == tab; }

int paneIndex(const terminalTab* tab) {
  if (tab == nullptr) return -1;
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].get() == tab) return static_cast<int>(i);
  return -1;
}

int findPaneByHeader(PaneWindow window) {
  if (window == nullptr) return -1;
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i] && tabs[i]->header == window) return static_cast<int>(i);
  return -1;
}

}  // namespace skarvell
