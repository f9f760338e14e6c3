/*
 * One table of items drives both halves of the menu: each item brings functions for its text,
 * check mark, enabled state and action. openPaneMenu asks them about one pane, fills a popup and
 * gives every item an ID that holds the command and the pane's index. paneCommandOf splits such an
 * ID again, and runPaneCommand looks the item up and runs it. Since time can pass between showing
 * and running, runPaneCommand checks the index and the enabled state anew.
 */
#include "desktop/pane_menu_win.hpp"

#include <string>
#include <vector>

#include "desktop/find_box_win.hpp"
#include "desktop/pane_reconnect_win.hpp"
#include "desktop/popup_menu_win.hpp"
#include "desktop/type_to_all_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/pane_break.hpp"
#include "panes/pane_log.hpp"
#include "panes/terminal_tab.hpp"
#include "profiles/profile_store.hpp"

namespace skarvell {
namespace {

// One menu item: its text and state for a pane, and what it does.
struct PaneMenuItem {
  PaneCommand command;
  std::string (*text)(const terminalTab& pane);
  bool (*checked)(const terminalTab& pane);
  bool (*enabled)(const terminalTab& pane);
  void (*run)(MainWindowState& state, int paneIndex);
};

// Fill the slots of items without a check mark or a condition, so that no caller has to test for a
// null function.
bool never(const terminalTab&) { return false; }
bool always(const terminalTab&) { return true; }

// Indexes tabs unchecked, like the two functions below: runPaneCommand checks the index before it
// calls run.
void toggleLog(MainWindowState&, int paneIndex) {
  const auto& pane = tabs[static_cast<std::size_t>(paneIndex)];
  if (paneLogging(*pane)) stopPaneLog(pane);
  else startPaneLog(pane, logFolder());
}

void findInPane(MainWindowState& state, int paneIndex) {
  openFindBox(state.window, tabs[static_cast<std::size_t>(paneIndex)]);
}

void breakFromPane(MainWindowState& state, int paneIndex) {
  breakFrom(state.typing, tabs[static_cast<std::size_t>(paneIndex)]);
}

const std::vector<PaneMenuItem>& paneMenuItems() {
  // Built on the first call and not changed afterwards, so the pointers itemFor returns stay
  // valid.
  static const std::vector<PaneMenuItem> items{
      {PaneCommand::typeToAll, typeToAllText, typeToAllChecked, typeToAllEnabled, switchTypeToAll},
      {PaneCommand::takesPart, takesPartText, takesPartChecked, takesPartEnabled, switchTakesPart},
      {PaneCommand::log,
       [](const terminalTab& pane) { return std::string(paneLogging(pane) ? "Stop log" : "Start log"); },
       never, always, toggleLog},
      {PaneCommand::reconnect, [](const terminalTab&) { return std::string("Reconnect"); }, never,
       canReconnect, reconnectPane},
      {PaneCommand::find, [](const terminalTab&) { return std::string("Find\u2026"); }, never, always,
       findInPane},
      {PaneCommand::sendBreak, [](const terminalTab&) { return std::string("Send Break"); }, never,
       canSendBreak, breakFromPane},
  };
  return items;
}

const PaneMenuItem* itemFor(PaneCommand command) {
  for (const PaneMenuItem& item : paneMenuItems())
    if (item.command == command) return &item;
  return nullptr;
}

}  // namespace

std::optional<PaneCommandTarget> paneCommandOf(int commandId) {
  const int offset = commandId - paneCommandIdBase;
  // With 6 commands of 16 slots, offsets 0..95 are taken. ID 0x7132 gives offset 50: command 50 /
  // 16 = 3 (reconnect), pane 50 % 16 = 2. A slot with no open pane passes here and is dropped by
  // runPaneCommand.
  if (offset < 0 || offset >= paneCommandCount * paneCommandSlots) return std::nullopt;
  return PaneCommandTarget{static_cast<PaneCommand>(offset / paneCommandSlots), offset % paneCommandSlots};
}

bool openPaneMenu(MainWindowState& state, HWND header, POINT screen) {
  const int index = findPaneByHeader(header);
  if (index < 0) return false;
  const terminalTab& pane = *tabs[static_cast<std::size_t>(index)];
  PopupMenu menu;
  // The header is a pane's, so the answer stays true even when no menu could be made.
  if (menu.get() == nullptr) return true;
  for (const PaneMenuItem& item : paneMenuItems()) {
    const WideText text = utf(item.text(pane));
    UINT flags = MF_STRING;
    if (item.checked(pane)) flags |= MF_CHECKED;
    if (!item.enabled(pane)) flags |= MF_GRAYED;
    AppendMenuW(menu.get(), flags, static_cast<UINT_PTR>(paneCommandId(item.command, index)), text.get());
  }
  // Both must be -1: a single -1 can be a real point on a monitor left of or above the primary
  // one.
  if (screen.x == -1 && screen.y == -1) {
    // Opened from the keyboard: below the header's left edge.
    RECT r{};
    GetWindowRect(header, &r);
    screen = {r.left, r.bottom};
  }
  // The chosen item is posted, so it runs as a test's WM_COMMAND would.
  TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                 state.window, nullptr);
  return true;
}

void runPaneCommand(MainWindowState& state, PaneCommand command, int paneIndex) {
  if (paneIndex < 0 || static_cast<std::size_t>(paneIndex) >= tabs.size()) return;
  const PaneMenuItem* item = itemFor(command);
  if (item == nullptr) return;
  // A command can arrive without the menu, or after the pane's state changed, so greying the item
  // is not enough.
  if (!item->enabled(*tabs[static_cast<std::size_t>(paneIndex)])) return;
  item->run(state, paneIndex);
}

}  // namespace skarvell
