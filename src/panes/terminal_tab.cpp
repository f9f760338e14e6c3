#include "panes/terminal_tab.hpp"

#include <string_view>
#include <utility>

namespace skarvell {

std::vector<std::shared_ptr<terminalTab>> tabs;
int currentTab = -1;

std::shared_ptr<terminalTab> makeTerminalTab(std::shared_ptr<Engine> engine, std::string title,
                                             std::string proto, int cols, int rows) {
  auto tab = std::make_shared<terminalTab>();
  tab->engine = std::move(engine);
  tab->title = std::move(title);
  tab->proto = std::move(proto);
  tab->done = DoneSignal::create();
  tab->input = std::make_shared<InputQueue>(inputQueueRoom, tab->done);
  tab->resize = std::make_shared<ResizeQueue>(resizeQueueRoom, tab->done);
  // Small devices on a serial line end lines with LF alone, and nothing on
  // their side adds the CR; an FTP pane's text is the program's own.
  const bool lineDevice = tab->proto == "Console" || tab->proto == "FTP";
  PaneTerminal::Answer answer;
  if (tab->proto != "FTP") {
    // Answers to the peer's queries go in order with typed keys.
    answer = [queue = std::weak_ptr<InputQueue>(tab->input)](std::string_view bytes) {
      if (auto q = queue.lock()) q->tryPush(std::string(bytes));
    };
  }
  tab->term = std::make_shared<PaneTerminal>(cols, rows, lineDevice ? LineFeed::firstColumn : LineFeed::sameColumn,
                                             std::move(answer));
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
