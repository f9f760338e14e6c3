#include "desktop/main_window.hpp"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "common/text.hpp"
#include "desktop/dashboard_paint.hpp"
#include "desktop/display_scale_win.hpp"
#include "desktop/find_box_win.hpp"
#include "desktop/output_view_win.hpp"
#include "desktop/pane_lifecycle.hpp"
#include "desktop/pane_menu_win.hpp"
#include "desktop/saved_host_list.hpp"
#include "desktop/system_libraries_win.hpp"
#include "desktop/type_to_all_win.hpp"
#include "desktop/unexpected_win.hpp"
#include "desktop/window_helpers.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_log.hpp"
#include "panes/pane_workers.hpp"
#include "panes/terminal_tab.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {

namespace {

constexpr DWORD fieldStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

void createForm(MainWindowState& s) {
  // Places at 96 DPI, drawn at the window's.
  const auto control = [&s](const wchar_t* className, std::string_view text, DWORD style, int x, int y,
                            int width, int height, int id) {
    return createControl(s.window, s.uiFont.get(), className, text, style, s.px(x), s.px(y), s.px(width),
                         s.px(height), id);
  };
  s.protocolCombo = control(L"COMBOBOX", "",
                            WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                            252, 94, 112, 190, protocolComboId);
  for (const ProtocolRow* row : protocolRows()) addStr(s.protocolCombo, CB_ADDSTRING, row->label);
  SendMessageW(s.protocolCombo, CB_SETCURSEL, 0, 0);
  s.form.lastProtocol = protocolRows().front()->name;
  s.hostEdit = control(L"EDIT", "", fieldStyle, 375, 94, 248, 29, hostEditId);
  s.portEdit = control(L"EDIT", "22", fieldStyle, 634, 94, 70, 29, portEditId);
  s.userEdit = control(L"EDIT", "", fieldStyle, 713, 94, 170, 29, userEditId);
  s.passwordEdit = control(L"EDIT", "", fieldStyle | ES_PASSWORD, 892, 94, 150, 29, passwordEditId);
  s.connectButton = control(L"BUTTON", "CONNECT", WS_TABSTOP, 1050, 91, 102, 34, connectButtonId);
  s.saveButton = control(L"BUTTON", "Save Host", WS_TABSTOP, 1160, 91, 104, 34, saveButtonId);
  s.aliasEdit = control(L"EDIT", "", fieldStyle, 17, 91, 213, 28, aliasEditId);
  s.searchEdit = control(L"EDIT", "", fieldStyle, 17, 142, 213, 28, searchEditId);
  s.profileList = control(L"LISTBOX", "",
                          // Rows drawn here: a list box fills its rows with the
                          // context's colour, not the brush, and its selection
                          // colours may not read on the field.
                          WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY |
                              LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                          17, 178, 213, 490, profileListId);
  s.deleteButton = control(L"BUTTON", "Delete Host", 0, 17, 685, 213, 33, deleteButtonId);
  s.disconnectButton = control(L"BUTTON", "Disconnect", 0, 1016, 146, 117, 31, disconnectButtonId);
  s.closeTabButton = control(L"BUTTON", "Close Tab  x", 0, 1140, 146, 123, 31, closeTabButtonId);
  s.tabControl = control(WC_TABCONTROLW, "", WS_TABSTOP, 247, 146, 758, 33, tabControlId);
}

// Ends every pane when the window goes: closed, done signalled and dropped,
// the engine disconnected in a task of its own.
void closeAllPanes() {
  stopPaneLogs(tabs);
  for (const auto& tab : tabs) {
    if (!tab) continue;
    tab->closed.store(true);
    if (tab->done) {
      tab->done->signal();
      tab->done.reset();
    }
    disconnectInTask(tab->engine);
  }
}

void disconnectCurrent() {
  terminalTab* pane = currentPane();
  if (pane == nullptr) return;
  disconnectInTask(pane->engine);
  queueOutput(tabs[static_cast<std::size_t>(currentTab)], framed("[Disconnect requested]"));
}

void onCommand(MainWindowState& state, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case protocolComboId:
      if (code == CBN_SELCHANGE) PostMessageW(state.window, protocolChangedMessage, 0, 0);
      return;
    case connectButtonId:
      if (code == BN_CLICKED) startSession(state);
      return;
    case saveButtonId:
      if (code == BN_CLICKED) saveCurrentProfile(state);
      return;
    case profileListId:
      if (code == LBN_SELCHANGE) {
        fillProfile(state);
      } else if (code == LBN_DBLCLK) {
        fillProfile(state);
        startSession(state);
      }
      return;
    case deleteButtonId:
      if (code == BN_CLICKED) deleteProfile(state);
      return;
    case disconnectButtonId:
      if (code == BN_CLICKED) disconnectCurrent();
      return;
    case closeTabButtonId:
      if (code == BN_CLICKED) closeCurrentTab(state);
      return;
    case searchEditId:
      if (code == EN_CHANGE) refreshProfiles(state);
      return;
    default:
      // A pane header menu's item (a menu sends no control handle).
      if (lParam == 0) {
        if (const auto target = paneCommandOf(id)) runPaneCommand(state, target->command, target->paneIndex);
        return;
      }
      if (code == BN_CLICKED) {
        const int index = findPaneByHeader(reinterpret_cast<HWND>(lParam));
        if (index >= 0) selectTab(state, index);
      }
      return;
  }
}

// The answer to a control's colour message. A list box fills each row with
// the device context's background colour (ExtTextOut with ETO_OPAQUE), not
// with the brush, whatever the background mode, and an edit fills behind its
// text the same way; so the context gets the brush's colour as its
// background too, drawn opaque, and every row and field shows one colour.
LRESULT colourField(WPARAM wParam, HBRUSH brush, COLORREF background) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, fieldTextColour);
  SetBkColor(dc, background);
  SetBkMode(dc, OPAQUE);
  return reinterpret_cast<LRESULT>(brush);
}

}  // namespace

void layout(MainWindowState& s, PaneSizes paneSizes) {
  s.placed = formLayout(s.clientWidth, s.clientHeight, s.dpi);
  const FormLayout& l = s.placed;
  const auto place = [&l](HWND control, FormControl part) {
    const LayoutRect& r = l.at(part);
    move(control, r.x, r.y, r.width, r.height);
  };
  place(s.hostEdit, FormControl::host);
  // A drop-down list's window is as high as its list dropped; the selection
  // field above it keeps its own height.
  const LayoutRect& choice = l.at(FormControl::protocol);
  // Moved with its list's height, as a combo box expects: it fits its
  // window to the field on each move (the window stands at the list's height
  // for that moment). Not moved when already in place: under Wine, in a burst
  // of sizes at 192 DPI, other processes now and then went on seeing the
  // window at the list's height after such a move.
  if (!atPlace(s.protocolCombo, choice.x, choice.y, choice.width, choice.height))
    MoveWindow(s.protocolCombo, choice.x, choice.y, choice.width, l.protocolListHeight, TRUE);
  fitProtocolChoice(s);
  place(s.portEdit, FormControl::port);
  place(s.userEdit, FormControl::user);
  place(s.passwordEdit, FormControl::password);
  place(s.connectButton, FormControl::connect);
  place(s.saveButton, FormControl::save);
  place(s.tabControl, FormControl::tabStrip);
  place(s.disconnectButton, FormControl::disconnect);
  place(s.closeTabButton, FormControl::closeTab);
  place(s.aliasEdit, FormControl::alias);
  place(s.searchEdit, FormControl::search);
  place(s.profileList, FormControl::savedHosts);
  place(s.deleteButton, FormControl::deleteHost);
  placeTypingStatus(s);
  tileSessions(s, paneSizes);
}

namespace {

void limitTrackSize(const MainWindowState& s, MINMAXINFO* info) {
  if (info == nullptr) return;
  const ClientSize least = smallestClient(s.dpi);
  RECT outer{0, 0, least.width, least.height};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(s.window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(s.window, GWL_EXSTYLE)));
  info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, outer.right - outer.left);
  info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, outer.bottom - outer.top);
}

// Laid out for the client area the window has now, not the one a WM_SIZE
// reported: a layout put off, or a size that came while one was under way,
// would otherwise leave the last one out.
void layoutNow(MainWindowState& s) {
  for (int round = 0; round < 3; ++round) {
    RECT client{};
    if (!IsIconic(s.window) && GetClientRect(s.window, &client)) {
      s.clientWidth = client.right;
      s.clientHeight = client.bottom;
    }
    const int width = s.clientWidth, height = s.clientHeight;
    s.paneSizes.layingOut = true;
    layout(s);
    s.paneSizes.layingOut = false;
    if (GetClientRect(s.window, &client) && (IsIconic(s.window) || (client.right == width && client.bottom == height)))
      break;
  }
  InvalidateRect(s.window, nullptr, TRUE);
}

// Sizes that come from another thread (an asynchronous SetWindowPos, as the
// moves of a drag may arrive) wait as sent messages, each handled before
// anything the window was posted: a layout for each (10-20 ms under Wine)
// while they come faster than that let them, and every other message
// behind them, pile up for seconds. While another sent message waits the
// layout is put off to a posted message, which comes once the sent messages
// are handled (before paints and timers, which a flood's views would keep
// ahead of it), and is then done once for the newest size. A size given on
// this thread (the system's sizing loop of a user's drag on Windows) or
// with nothing else waiting is laid out at once.
void layoutOnceSizesPause(MainWindowState& s) {
  if (s.paneSizes.layoutDue) return;
  // Only a size nobody waits for (an asynchronous SetWindowPos comes as a
  // notification): one sent by a caller that waits, and then asks the
  // window whether it is done, finds it laid out.
  const bool notified = (InSendMessageEx(nullptr) & (ISMEX_NOTIFY | ISMEX_REPLIED)) == ISMEX_NOTIFY;
  if (s.paneSizes.layingOut ||
      (notified && (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0)) {
    s.paneSizes.layoutDue = PostMessageW(s.window, layoutDueMessage, 0, 0) != 0;
    if (s.paneSizes.layoutDue) return;
  }
  layoutNow(s);
}

LRESULT handleMainMessage(MainWindowState& state, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  if (const auto found = findBoxMessage(message, lParam)) return *found;
  switch (message) {
    case WM_CREATE:
      installUnexpectedReports(window);
      installOutputWindow(window);
      // The fonts are made for the display the window opens on.
      state.dpi = dpiOfWindow(window);
      makeFonts(state);
      createForm(state);
      refreshProfiles(state);
      return 0;
    case WM_DESTROY:
      closeAllPanes();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      state.clientWidth = static_cast<int>(static_cast<unsigned>(lParam) & 0xFFFFu);
      state.clientHeight = static_cast<int>((static_cast<unsigned>(lParam) >> 16) & 0xFFFFu);
      layoutOnceSizesPause(state);
      return 0;
    case WM_GETMINMAXINFO:
      // Not smaller than the layout can show.
      limitTrackSize(state, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_ENTERSIZEMOVE:
      sizeMoveBegins(state);
      break;
    case WM_EXITSIZEMOVE:
      sizeMoveEnds(state);
      break;
    case WM_TIMER:
      if (wParam == paneSizeTimer) {
        tellPaneSizes(state);
        return 0;
      }
      if (wParam == paneViewTimer) {
        paneViewTimerFired(state);
        return 0;
      }
      break;
    case WM_PAINT:
      paint(state);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == protocolComboId) {
        paintProtocolChoice(item, state);
        return 1;
      }
      if (item != nullptr && item->CtlID == profileListId) {
        paintSavedHostRow(item, state);
        return 1;
      }
      break;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == protocolComboId) {
        item->itemHeight = static_cast<UINT>(state.px(protocolRowHeight));
        return 1;
      }
      if (item != nullptr && item->CtlID == profileListId) {
        item->itemHeight = static_cast<UINT>(interfaceLineHeight(state));
        return 1;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && header->idFrom == tabControlId && header->code == TCN_SELCHANGE)
        selectTab(state, static_cast<int>(SendMessageW(state.tabControl, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_COMMAND:
      onCommand(state, wParam, lParam);
      return 0;
    case WM_CONTEXTMENU:
      // Pane headers pass their right-clicks up to us.
      if (openPaneMenu(state, reinterpret_cast<HWND>(wParam),
                       POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
        return 0;
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return colourField(wParam, state.fieldBrush.get(), fieldColour);
    case WM_CTLCOLORSTATIC:
      if (const auto brush = colourTypingStatus(state, wParam, lParam)) return *brush;
      return colourField(wParam, state.backgroundBrush.get(), backgroundColour);
    case WM_DPICHANGED:
      // Per-monitor awareness: the window moved to a display of another DPI.
      applyDpi(state, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case outputReadyMessage:
      flushOutput();
      return 0;
    case layoutDueMessage:
      state.paneSizes.layoutDue = false;
      layoutNow(state);
      return 0;
    case protocolChangedMessage:
      onProtocol(state);
      return 0;
    case unexpectedFailureMessage:
      showUnexpected(window, lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) attachMainWindowState(window, lParam);
  MainWindowState* state = mainWindowStateOf(window);
  // Before WM_NCCREATE (WM_GETMINMAXINFO) the window has no state yet.
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // A window that failed half way through its creation is not kept.
  return guardMessage([&] { return handleMainMessage(*state, window, message, wParam, lParam); },
                      message == WM_CREATE ? -1 : 0);
}

}  // namespace skarvell
