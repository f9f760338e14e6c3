/*
 * Links the typing state in state.typing to two pane-menu items and a status label in the footer.
 * The checked and enabled functions get only a pane, so they reach the state through the window
 * its header sits in. The two switch functions get the state itself, change it, then call
 * showTypeToAll, which brings the header marks and the label in line with it. The label is made
 * when typing is first switched on and afterwards only shown or hidden.
 */
#include "desktop/type_to_all_win.hpp"

#include "desktop/dashboard_paint.hpp"
#include "desktop/main_window.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {
namespace {

constexpr COLORREF typingStatusColour = RGB(255, 196, 87);
constexpr int typingStatusWidth = 330;

// The menu's rows see only their pane; the pane's header is a child of the
// main window, whose state it shares.
const MainWindowState* stateOf(const terminalTab& pane) {
  // A pane without a header leads to no window; the null returned makes both checked functions
  // answer false.
  if (pane.header == nullptr) return nullptr;
  return mainWindowStateOf(GetParent(static_cast<HWND>(pane.header)));
}

bool anyCanTakePart() {
  for (const auto& pane : tabs)
    if (pane && canTypeToAll(*pane)) return true;
  return false;
}

// Made when first needed, so a window that never types to all has no such control.
void makeTypingStatus(MainWindowState& state) {
  if (state.typingStatus != nullptr) return;
  state.typingStatusBrush.reset(CreateSolidBrush(bandColour));
  state.typingStatus = createControl(state.window, state.uiFont.get(), L"STATIC", "", SS_LEFT | SS_NOPREFIX,
                                     0, 0, state.px(typingStatusWidth), state.px(22), typingStatusId);
  placeTypingStatus(state);
}

}  // namespace

std::string typeToAllText(const terminalTab&) { return "Type to all panes"; }

bool typeToAllChecked(const terminalTab& pane) {
  const MainWindowState* state = stateOf(pane);
  return state != nullptr && state->typing.on();
}

// While typing is on the item stays enabled even if no pane can take part any longer, so that it
// can still be switched off.
bool typeToAllEnabled(const terminalTab& pane) { return typeToAllChecked(pane) || anyCanTakePart(); }

void switchTypeToAll(MainWindowState& state, int) {
  if (state.typing.on()) state.typing.switchOff();
  else state.typing.switchOn(tabs);
  // The label must exist before showTypeToAll, which skips it when the handle is null.
  if (state.typing.on()) makeTypingStatus(state);
  showTypeToAll(state);
}

std::string takesPartText(const terminalTab&) { return "Receive typing to all"; }

bool takesPartChecked(const terminalTab& pane) {
  const MainWindowState* state = stateOf(pane);
  return state != nullptr && state->typing.takesPart(pane);
}

bool takesPartEnabled(const terminalTab& pane) { return typeToAllChecked(pane) && canTypeToAll(pane); }

void switchTakesPart(MainWindowState& state, int paneIndex) {
  if (paneIndex < 0 || static_cast<std::size_t>(paneIndex) >= tabs.size()) return;
  const auto& pane = tabs[static_cast<std::size_t>(paneIndex)];
  state.typing.setTakesPart(pane, !state.typing.takesPart(*pane));
  showTypeToAll(state);
}

void showTypeToAll(const MainWindowState& state) {
  markSelectedHeader(state.typing, currentTab);
  if (state.typingStatus == nullptr) return;
  const std::size_t receivers = state.typing.receivers().size();
  // With no receivers the old text is left in place, as the label is hidden next.
  if (receivers > 0) setText(state.typingStatus, typingToAllStatus(receivers));
  ShowWindow(state.typingStatus, receivers > 0 ? SW_SHOW : SW_HIDE);
}

// At 96 DPI and a client width of 1000 the label starts at 1000 - (218 + 330 + 12) = 440 and ends
// at 770.
void placeTypingStatus(const MainWindowState& state) {
  // Between the footer's left text and its session count (96-DPI figures, scaled).
  move(state.typingStatus, state.clientWidth - state.px(218 + typingStatusWidth + 12),
       state.clientHeight - state.px(37), state.px(typingStatusWidth), state.px(22));
}

std::optional<LRESULT> colourTypingStatus(MainWindowState& state, WPARAM dc, LPARAM control) {
  if (state.typingStatus == nullptr || reinterpret_cast<HWND>(control) != state.typingStatus) return std::nullopt;
  HDC context = reinterpret_cast<HDC>(dc);
  SetTextColor(context, typingStatusColour);
  SetBkColor(context, bandColour);
  // The control's background is painted with this brush after the return, so the state owns it;
  // its colour matches the text background set above.
  return reinterpret_cast<LRESULT>(state.typingStatusBrush.get());
}

}  // namespace skarvell
