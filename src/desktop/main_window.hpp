#pragma once
// The main window: its class, messages and control IDs, and the handlers of
// its form. Everything here belongs to the user-interface thread; the
// window's state is in desktop/main_window_state.hpp.
#include <windows.h>

#include <string>

#include "common/conn_config.hpp"
#include "common/error.hpp"
#include "desktop/main_window_state.hpp"

namespace skarvell {

// Window class and title.
inline constexpr const wchar_t* mainWindowClass = L"SkarvellNetworkTerminalClass";
inline constexpr const wchar_t* mainWindowTitle = L"Skarvell - Network Terminal";

// Private messages, the first two posted with parameters 0.
inline constexpr UINT outputReadyMessage = WM_APP + 15;
inline constexpr UINT protocolChangedMessage = WM_APP + 16;
// A failure report (desktop/unexpected_win.hpp); the second parameter owns its text.
inline constexpr UINT unexpectedFailureMessage = WM_APP + 17;
// A layout put off while more sizes wait (WM_SIZE), posted with parameters 0.
inline constexpr UINT layoutDueMessage = WM_APP + 18;

// Control IDs of the form.
enum ControlId : int {
  protocolComboId = 101,
  hostEditId = 102,
  portEditId = 103,
  userEditId = 104,
  passwordEditId = 105,
  connectButtonId = 106,
  saveButtonId = 107,
  profileListId = 108,
  deleteButtonId = 109,
  disconnectButtonId = 110,
  closeTabButtonId = 111,
  tabControlId = 112,
  searchEditId = 113,
  aliasEditId = 114,
  typingStatusId = 115,  // the footer's "Typing to N panes" line, made on first use
};

// The protocol choice's rows, at 96 DPI.
inline constexpr int protocolRowHeight = 28;

// Pane views take 200 + n, pane headers 410 + n.
inline constexpr int paneViewIdBase = 200;
inline constexpr int paneHeaderIdBase = 410;

// The main window's procedure. The window is created with its
// MainWindowState* as the creation parameter.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Places the controls and the panes for the state's client size and DPI
// (desktop/form_layout.hpp); the panes are told their new size in
// characters once the window settles, or at once.
void layout(MainWindowState& state, PaneSizes paneSizes = PaneSizes::whenSettled);

// The connection form.
std::string protocolName(const MainWindowState& state);
void onProtocol(MainWindowState& state);
Result<ConnConfig> configFromForm(const MainWindowState& state);

// Starts the desktop (the entry after the password-helper check); returns the
// program's exit status.
int runDesktop();

}  // namespace skarvell
