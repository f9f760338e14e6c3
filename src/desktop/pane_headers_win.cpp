#include "desktop/pane_headers_win.hpp"

#include <windows.h>
#include <commctrl.h>

#include "desktop/main_window_state.hpp"
#include "desktop/taskbar_flash_win.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {
namespace {

// The pane's header and tab, each written only when its text changed: a
// peer that keeps ringing or naming its window costs the window's thread a
// comparison.
void writeLabels(terminalTab& tab, HWND tabControl, int index, bool selected, bool receiving) {
  PaneLabels& labels = tab.labels;
  labels.stale = false;
  // Buttons and the tab strip read "&" as a mnemonic; titles show as typed.
  const std::string title = paneTitleLabel(tab.title, labels);
  std::string header = literalLabel(paneHeaderText(title, selected, receiving));
  if (header != labels.headerShown) {
    setText(static_cast<HWND>(tab.header), header);
    labels.headerShown = std::move(header);
  }
  std::string tabText = literalLabel(title);
  if (tabControl != nullptr && tabText != labels.tabShown) {
    const WideText wide = utf(tabText);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(wide.get());
    SendMessageW(tabControl, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    labels.tabShown = std::move(tabText);
  }
}

// The main window's state, reached from a pane header (its child).
MainWindowState* stateOf(const terminalTab& tab) {
  return tab.header != nullptr ? mainWindowStateOf(GetParent(static_cast<HWND>(tab.header))) : nullptr;
}

}  // namespace

void markSelectedHeader(const TypeToAll& typing, int selected) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    terminalTab& tab = *tabs[i];
    const bool chosen = static_cast<int>(i) == selected;
    if (chosen) tab.labels.bellMarked = false;  // seen now
    const MainWindowState* state = stateOf(tab);
    writeLabels(tab, state != nullptr ? state->tabControl : nullptr, static_cast<int>(i), chosen,
                typing.takesPart(tab));
  }
}

void showPaneLabelNews(terminalTab& tab) {
  const int index = paneIndex(&tab);
  const MainWindowState* state = stateOf(tab);
  if (index < 0 || state == nullptr) return;
  const auto now = OncePerInterval::Clock::now();
  const bool inFront = GetForegroundWindow() == state->window;
  if (answerBell(tab.labels, index == currentTab, inFront, now).flash) flashTaskbarForBell(state->window, now);
  if (tab.labels.stale) writeLabels(tab, state->tabControl, index, index == currentTab, state->typing.takesPart(tab));
}

std::string paneTabText(const terminalTab& tab) { return literalLabel(paneTitleLabel(tab.title, tab.labels)); }

}  // namespace skarvell
