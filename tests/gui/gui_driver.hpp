#pragma once
// A driver for GUI tests: starts the real skarvell.exe (under Wine on the
// test machine), finds its windows by process id, and drives it only through
// window messages, as a user's clicks and keys would arrive.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/wide_text_win.hpp"

namespace skarvell::gui {

using namespace std::chrono_literals;

// Path of the program under test (from the build).
std::wstring programPath();

struct LaunchOptions {
  // Environment variables set for the program (on top of this process's own).
  std::vector<std::pair<std::wstring, std::wstring>> set;
  // Environment variables removed for the program.
  std::vector<std::wstring> unset;
  // Capture standard output (read it with output() after the program ended).
  bool captureOutput = false;
  // Another copy of the program to start (a Windows path; empty: the build's).
  std::wstring program;
  // The program's current folder (a Windows path; empty: this process's).
  std::wstring folder;
  // Command-line arguments after the program's path, each quoted by the
  // system's rules so that the program reads back exactly these.
  std::vector<std::wstring> arguments;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::string describe(const Rect& r);

struct MessageBox {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};

// Polls `done` every 20 ms until it holds or the limit passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s);

// Sends a message to a window of the program and waits at most five seconds
// for the answer, so that a program that stopped answering fails a test
// instead of hanging it. ok (if given) tells whether the answer came.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, bool* ok = nullptr);

// A window's class name and text (text through WM_GETTEXT, any length).
std::string className(HWND window);
std::string windowText(HWND window);

class App {
public:
  explicit App(LaunchOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  bool started() const { return process != nullptr; }
  // Why the program could not be started: the last error of the failed call.
  DWORD startError() const { return startErrorCode; }
  DWORD pid() const { return processId; }

  // Waits for the program to end; its exit code, or nothing on time-out.
  std::optional<DWORD> waitForExit(std::chrono::milliseconds limit = 20s);
  // Standard output, once the program has ended (captureOutput only); reads
  // for at most the limit.
  std::string output(std::chrono::milliseconds limit = 10s);

  // The main window (class "SkarvellNetworkTerminalClass") of this process.
  HWND waitForMainWindow(std::chrono::milliseconds limit = 30s);
  HWND mainWindow() const { return mainWindowHandle; }
  HWND control(int id) const { return GetDlgItem(mainWindowHandle, id); }
  // Child windows of the main window in their sibling order.
  std::vector<HWND> children() const;
  std::vector<HWND> childrenOfClass(std::wstring_view windowClass) const;

  // Form input: WM_SETTEXT to a control.
  bool setText(int id, std::string_view text);
  std::string text(int id) const { return windowText(control(id)); }
  // Chooses an item of a combo box as the user does: CB_SETCURSEL, then the
  // CBN_SELCHANGE notification to the main window.
  bool chooseComboItem(int id, int index);
  // Clicks a button (posted BM_CLICK, so a message box it opens cannot block us).
  bool click(int id);
  // Saves a host from the form (protocol by its index in the choice) and
  // waits for its row in the saved-host list; false when no row came.
  bool saveHost(int protocolIndex, std::string_view host, std::string_view port, std::string_view user,
                std::string_view nickname);
  bool postChar(HWND window, wchar_t c);
  bool postKeyDown(HWND window, UINT virtualKey);
  // Waits until the program has handled everything sent before.
  bool sync();

  // A visible top-level window of the program's of a class (a popup menu is
  // "#32768"); null while none shows.
  HWND visibleWindow(const std::wstring& windowClass) const;

  // The program's open message box (class "#32770"), if one appears in time.
  std::optional<MessageBox> waitForMessageBox(std::chrono::milliseconds limit = 15s);
  bool pressOk(const MessageBox& box);
  bool messageBoxOpen() const;

  // Geometry in the main window's client coordinates.
  Rect childRect(HWND child) const;
  SIZE clientSize() const;
  POINT clientOrigin() const;  // client (0, 0) on the screen
  // Restores the main window and sizes it so its client area is width x height.
  bool resizeClient(int width, int height, std::chrono::milliseconds limit = 10s);
  // Restores the main window, asks for a client area of width x height and
  // returns the one the window took once it has handled the change (a window
  // may refuse a size).
  SIZE sizeClient(int width, int height);

  // Closes the main window (WM_CLOSE) and waits for a clean end; exit code.
  std::optional<DWORD> close(std::chrono::milliseconds limit = 20s);

private:
  HANDLE process = nullptr;
  HANDLE outputRead = nullptr;
  DWORD processId = 0;
  DWORD startErrorCode = 0;
  HWND mainWindowHandle = nullptr;
};

// Saves a PNG of the whole (virtual) display; true on success.
bool screenshot(const std::string& hostPath);
// The colour of one pixel of a PNG as "r,g,b"; empty on failure.
std::string pixelOf(const std::string& hostPath, int x, int y);

}  // namespace skarvell::gui
