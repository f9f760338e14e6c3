#include "desktop/main_window.hpp"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "common/text.hpp"
#include "desktop/dashboard_paint.hpp"
#include "desktop/unexpected_win.hpp"
#include "desktop/window_helpers.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/output_view_win.hpp"
#include "panes/pane_lifecycle.hpp"
#include "panes/pane_workers.hpp"
#include "panes/terminal_tab.hpp"
#include "profiles/saved_host_list.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {

HWND mainWindow = nullptr;

HWND protocolCombo = nullptr;
HWND hostEdit = nullptr;
HWND portEdit = nullptr;
HWND userEdit = nullptr;
HWND passwordEdit = nullptr;
HWND connectButton = nullptr;
HWND saveButton = nullptr;
HWND profileList = nullptr;
HWND deleteButton = nullptr;
HWND disconnectButton = nullptr;
HWND closeTabButton = nullptr;
HWND tabControl = nullptr;
HWND searchEdit = nullptr;
HWND aliasEdit = nullptr;

HFONT uiFont = nullptr;
HFONT smallFont = nullptr;
HFONT titleFont = nullptr;
HFONT monoFont = nullptr;
HBRUSH backgroundBrush = nullptr;
HBRUSH fieldBrush = nullptr;

int clientWidth = 0;
int clientHeight = 0;

std::string lastProtocol;
std::string lastNetworkHost;
std::string lastComPort;

namespace {

constexpr DWORD fieldStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr COLORREF fieldTextColour = RGB(230, 236, 245);

void createForm() {
  protocolCombo = createControl(L"COMBOBOX", "",
                                WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                252, 94, 112, 190, protocolComboId);
  for (const ProtocolRow* row : protocolRows()) addStr(protocolCombo, CB_ADDSTRING, row->label);
  SendMessageW(protocolCombo, CB_SETCURSEL, 0, 0);
  lastProtocol = protocolRows().front()->name;
  hostEdit = createControl(L"EDIT", "", fieldStyle, 375, 94, 248, 29, hostEditId);
  portEdit = createControl(L"EDIT", "22", fieldStyle, 634, 94, 70, 29, portEditId);
  userEdit = createControl(L"EDIT", "", fieldStyle, 713, 94, 170, 29, userEditId);
  passwordEdit = createControl(L"EDIT", "", fieldStyle | ES_PASSWORD, 892, 94, 150, 29, passwordEditId);
  connectButton = createControl(L"BUTTON", "CONNECT", WS_TABSTOP, 1050, 91, 102, 34, connectButtonId);
  saveButton = createControl(L"BUTTON", "Save Host", WS_TABSTOP, 1160, 91, 104, 34, saveButtonId);
  aliasEdit = createControl(L"EDIT", "", fieldStyle, 17, 91, 213, 28, aliasEditId);
  searchEdit = createControl(L"EDIT", "", fieldStyle, 17, 142, 213, 28, searchEditId);
  profileList = createControl(L"LISTBOX", "",
                              WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                              17, 178, 213, 490, profileListId);
  deleteButton = createControl(L"BUTTON", "Delete Host", 0, 17, 685, 213, 33, deleteButtonId);
  disconnectButton = createControl(L"BUTTON", "Disconnect", 0, 1016, 146, 117, 31, disconnectButtonId);
  closeTabButton = createControl(L"BUTTON", "Close Tab  x", 0, 1140, 146, 123, 31, closeTabButtonId);
  tabControl = createControl(WC_TABCONTROLW, "", WS_TABSTOP, 247, 146, 758, 33, tabControlId);
}

// Ends every pane when the window goes: closed, done signalled and dropped,
// the engine disconnected in a task of its own.
void closeAllPanes() {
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

void onCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case protocolComboId:
      if (code == CBN_SELCHANGE) PostMessageW(window, protocolChangedMessage, 0, 0);
      return;
    case connectButtonId:
      if (code == BN_CLICKED) startSession();
      return;
    case saveButtonId:
      if (code == BN_CLICKED) saveCurrentProfile();
      return;
    case profileListId:
      if (code == LBN_SELCHANGE) {
        fillProfile();
      } else if (code == LBN_DBLCLK) {
        fillProfile();
        startSession();
      }
      return;
    case deleteButtonId:
      if (code == BN_CLICKED) deleteProfile();
      return;
    case disconnectButtonId:
      if (code == BN_CLICKED) disconnectCurrent();
      return;
    case closeTabButtonId:
      if (code == BN_CLICKED) closeCurrentTab();
      return;
    case searchEditId:
      if (code == EN_CHANGE) refreshProfiles();
      return;
    default:
      if (code == BN_CLICKED && lParam != 0) {
        const int index = findPaneByHeader(reinterpret_cast<HWND>(lParam));
        if (index >= 0) selectTab(index);
      }
      return;
  }
}

LRESULT colourField(WPARAM wParam, HBRUSH brush) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, fieldTextColour);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(brush);
}

}  // namespace

void layout() {
  const int W = clientWidth;
  const int H = clientHeight;
  if (W < 880) return;
  move(hostEdit, 375, 94, std::max(W - 1041, 125), 29);
  move(protocolCombo, 252, 94, 112, 190);
  move(portEdit, W - 665, 94, 70, 29);
  move(userEdit, W - 584, 94, 157, 29);
  move(passwordEdit, W - 418, 94, 148, 29);
  move(connectButton, W - 262, 91, 108, 34);
  move(saveButton, W - 148, 91, 133, 34);
  move(tabControl, 246, 148, std::max(W - 538, 150), 31);
  move(disconnectButton, W - 278, 145, 112, 32);
  move(closeTabButton, W - 160, 145, 145, 32);
  move(aliasEdit, 17, 91, 213, 28);
  move(searchEdit, 17, 142, 213, 28);
  move(profileList, 17, 178, 213, std::max(H - 289, 120));
  move(deleteButton, 17, H - 101, 213, 33);
  tileSessions();
}

namespace {

LRESULT handleMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      mainWindow = window;
      installUnexpectedReports(window);
      installOutputWindow(window);
      createForm();
      refreshProfiles();
      return 0;
    case WM_DESTROY:
      closeAllPanes();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      clientWidth = static_cast<int>(static_cast<unsigned>(lParam) & 0xFFFFu);
      clientHeight = static_cast<int>((static_cast<unsigned>(lParam) >> 16) & 0xFFFFu);
      layout();
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == protocolComboId) {
        paintProtocolChoice(item);
        return 1;
      }
      break;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == protocolComboId) {
        item->itemHeight = 28;
        return 1;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && header->idFrom == tabControlId && header->code == TCN_SELCHANGE)
        selectTab(static_cast<int>(SendMessageW(tabControl, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_COMMAND:
      onCommand(window, wParam, lParam);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return colourField(wParam, fieldBrush);
    case WM_CTLCOLORSTATIC:
      return colourField(wParam, backgroundBrush);
    case outputReadyMessage:
      flushOutput();
      return 0;
    case protocolChangedMessage:
      onProtocol();
      return 0;
    case unexpectedFailureMessage:
      showUnexpected(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window that failed half way through its creation is not kept.
  return guardMessage([&] { return handleMainMessage(window, message, wParam, lParam); },
                      message == WM_CREATE ? -1 : 0);
}

}  // namespace skarvell
