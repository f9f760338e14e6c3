/*
 * Drives the real program from outside its process for GUI tests. App starts the process with a
 * chosen environment, finds its main window by process and class, and works the controls through
 * window messages, while the free helpers poll for conditions, read texts and take pictures of the
 * screen. Control access and geometry go through the handle that waitForMainWindow stores, so it
 * has to succeed before they are used. Values are read with sent messages under a time limit;
 * clicks, keys and closing are posted, so the caller goes on while the program handles them and
 * then polls for the effect.
 */
#include "gui_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <thread>

#include "common/windows_command_line.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

// Upper bound for one sent message, so a program that stops answering costs a test 5 s per message
// instead of blocking it.
constexpr UINT sendLimitMs = 5000;

// Windows treats environment names as case-insensitive, so the upper-case form serves as the map
// key and "Path" and "PATH" become one entry.
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// The environment block of this process with the options applied.
std::wstring environmentBlock(const LaunchOptions& options) {
  std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars;  // upper name -> (name, value)
  if (wchar_t* env = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated strings ended by an empty one, which is what stops
    // this loop.
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      // The search starts at index 1 because Windows keeps entries whose name itself begins with
      // an equals sign, such as "=C:=C:\work"; that one gives the name "=C:" and the value
      // "C:\work".
      const auto eq = entry.find(L'=', 1);
      if (eq == std::wstring::npos) continue;
      std::wstring name = entry.substr(0, eq);
      vars[upper(name)] = {name, entry.substr(eq + 1)};
    }
    FreeEnvironmentStringsW(env);
  }
  // Removal comes before setting, so a name listed in both ends up set.
  for (const auto& name : options.unset) vars.erase(upper(name));
  for (const auto& [name, value] : options.set) vars[upper(name)] = {name, value};
  std::wstring block;
  for (const auto& [key, entry] : vars) {
    block += entry.first + L"=" + entry.second;
    block.push_back(L'\0');
  }
  // Each entry already has its own null; this extra one marks the end of the whole block.
  block.push_back(L'\0');
  return block;
}

// Carries the search terms into the EnumWindows callback and the match back out; found stays null
// when nothing matches.
struct FindState {
  DWORD pid;
  std::wstring windowClass;
  HWND found = nullptr;
};

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first visible
// match wins. Hidden windows are passed over, which means a window counts as found only once it is
// shown.
BOOL CALLBACK findTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != state->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  if (state->windowClass == name) {
    state->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND findWindowOf(DWORD pid, const std::wstring& windowClass) {
  FindState state{pid, windowClass};
  EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

BOOL CALLBACK collectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

// A timeout or a hung window gives 0, which is also a valid answer to many messages; a caller that
// must tell the two apart passes ok.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok) {
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                           sendLimitMs, &result);
  if (ok) *ok = sent != 0;
  return static_cast<LRESULT>(result);
}

std::wstring programPath() {
  const std::string local = skarvell::test::localPath(SKARVELL_PROGRAM_PATH);
  return widenText(local);
}

std::string describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) +
         " x " + std::to_string(r.height);
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero,
// and once more after the last sleep. A slow condition is not interrupted and can overrun the
// limit.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::string className(HWND window) {
  wchar_t name[256] = {};
  const int n = GetClassNameW(window, name, 256);
  return narrowText(std::wstring_view(name, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::string windowText(HWND window) {
  if (window == nullptr) return {};
  const auto length = static_cast<std::size_t>(sendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  // One unit more than the length, since WM_GETTEXT counts the terminating null in the buffer
  // size.
  std::wstring buffer(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      sendMessage(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  // The text may change between the two messages: a shorter one is cut to what was copied, and the
  // terminator is dropped in either case.
  buffer.resize(got < length ? got : length);
  return narrowText(buffer);
}

// Starts the process without waiting for its window. A failure does not throw: process stays null,
// the error code is kept, and waitForExit then returns nothing.
App::App(LaunchOptions options) {
  std::wstring path = options.program.empty() ? programPath() : options.program;
  std::wstring commandLine = L"\"" + path + L"\"";
  for (const std::wstring& argument : options.arguments)
    commandLine += L" " + quoteWindowsArgument(std::wstring_view(argument));
  std::wstring env = environmentBlock(options);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE outputWrite = nullptr;
  if (options.captureOutput) {
    // The child can only use the write end if it is inheritable, but this makes both ends so; the
    // read end is taken back below to stay in this process alone.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&outputRead, &outputWrite, &sa, 0)) {
      startErrorCode = GetLastError();
      return;
    }
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outputWrite;
    si.hStdError = outputWrite;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  // Under Wine a process start has been seen to fail once on a loaded machine
  // and work a moment later; a start that fails three times is reported.
  for (int attempt = 0; attempt < 3 && process == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(250ms);
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    // Handles are inherited only when output is captured.
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, options.captureOutput,
                       CREATE_UNICODE_ENVIRONMENT, env.data(),
                       options.folder.empty() ? nullptr : options.folder.c_str(), &si, &pi)) {
      process = pi.hProcess;
      processId = pi.dwProcessId;
      CloseHandle(pi.hThread);
    } else {
      startErrorCode = GetLastError();
      std::fprintf(stderr, "starting %s failed (error %lu)\n", narrowText(path).c_str(), startErrorCode);
    }
  }
  // Our copy of the write end must go, or the pipe would never report itself closed after the
  // program exits and output() would run to its limit.
  if (outputWrite) CloseHandle(outputWrite);
}

// Asks a program still running to close, gives it 5 s, and only then terminates it, so that no
// process outlives its test.
App::~App() {
  if (process) {
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
      if (mainWindowHandle && IsWindow(mainWindowHandle)) PostMessageW(mainWindowHandle, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
      }
    }
    CloseHandle(process);
  }
  if (outputRead) CloseHandle(outputRead);
}

// Empty both when the process never started and when it is still running at the limit.
std::optional<DWORD> App::waitForExit(std::chrono::milliseconds limit) {
  if (!process) return std::nullopt;
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

std::string App::output(std::chrono::milliseconds limit) {
  std::string out;
  if (!outputRead) return out;
  // Reads until the pipe is closed and drained or the limit passes, without
  // ever blocking in ReadFile, so that a writer that never closes its end
  // cannot hold the test.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr)) break;  // closed, drained
    if (available == 0) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
      continue;
    }
    DWORD got = 0;
    // Asking for no more than is already waiting makes ReadFile return at once: 10000 waiting
    // bytes come as 4096, 4096 and 1808.
    if (!ReadFile(outputRead, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0)
      break;
    out.append(buffer, got);
  }
  return out;
}

HWND App::waitForMainWindow(std::chrono::milliseconds limit) {
  waitUntil([&] {
    mainWindowHandle = findWindowOf(processId, L"SkarvellNetworkTerminalClass");
    return mainWindowHandle != nullptr;
  }, limit);
  // A visible window may still be busy starting up; an answered message shows that its thread is
  // handling messages.
  if (mainWindowHandle) sync();
  return mainWindowHandle;
}

// Direct children only, in z-order from the top, unlike childrenOfClass, which also goes into
// nested windows.
std::vector<HWND> App::children() const {
  std::vector<HWND> out;
  for (HWND w = GetWindow(mainWindowHandle, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}

std::vector<HWND> App::childrenOfClass(std::wstring_view windowClass) const {
  std::vector<HWND> all, out;
  EnumChildWindows(mainWindowHandle, collectChild, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all)
    if (widenText(className(w)) == windowClass) out.push_back(w);
  return out;
}

bool App::setText(int id, std::string_view text) {
  const std::wstring units = widenText(text);
  bool ok = false;
  sendMessage(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(units.c_str()), &ok);
  return ok;
}

bool App::chooseComboItem(int id, int index) {
  HWND combo = control(id);
  bool ok = false;
  sendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, &ok);
  if (!ok) return false;
  // CB_SETCURSEL does not notify the parent, so the selection change a user would cause is sent by
  // hand.
  sendMessage(mainWindowHandle, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), &ok);
  return ok;
}

// Posted, because a sent click would not return while its handler shows a modal message box.
bool App::click(int id) { return PostMessageW(control(id), BM_CLICK, 0, 0) != 0; }

bool App::saveHost(int protocolIndex, std::string_view host, std::string_view port, std::string_view user,
                   std::string_view nickname) {
  constexpr int protocolId = 101, hostId = 102, portId = 103, userId = 104, saveId = 107, listId = 108,
                aliasId = 114;
  // The choice is handled one posted message later, when it puts the
  // protocol's default port into the emptied field; the port is typed after.
  if (!setText(portId, "") || !chooseComboItem(protocolId, protocolIndex) ||
      !waitUntil([&] { return !text(portId).empty(); }, 10s))
    return false;
  if (!setText(hostId, host) || !setText(portId, port) || !setText(userId, user) || !setText(aliasId, nickname))
    return false;
  // Success is seen as the list growing by exactly one entry. A message box ends the wait early
  // and counts as failure, and the box is left open for the caller to read.
  const LRESULT before = sendMessage(control(listId), LB_GETCOUNT);
  if (!click(saveId)) return false;
  return waitUntil([&] { return sendMessage(control(listId), LB_GETCOUNT) == before + 1 || messageBoxOpen(); }) &&
         !messageBoxOpen();
}

bool App::postChar(HWND window, wchar_t c) { return PostMessageW(window, WM_CHAR, c, 1) != 0; }

bool App::postKeyDown(HWND window, UINT virtualKey) {
  return PostMessageW(window, WM_KEYDOWN, virtualKey, 1) != 0;
}

// WM_NULL does nothing, but its answer shows the window's thread is responsive. Sent messages
// overtake posted ones, so posted input may still be waiting when this returns.
bool App::sync() {
  bool ok = false;
  sendMessage(mainWindowHandle, WM_NULL, 0, 0, &ok);
  return ok;
}

// Finds a visible window of the system's dialog class, so another dialog of the program would
// match as well as a message box.
std::optional<MessageBox> App::waitForMessageBox(std::chrono::milliseconds limit) {
  HWND box = nullptr;
  waitUntil([&] {
    box = findWindowOf(processId, L"#32770");
    return box != nullptr;
  }, limit);
  if (!box) return std::nullopt;
  MessageBox out;
  out.window = box;
  out.caption = windowText(box);
  // The message is the box's text label (not the icon, not a button).
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string cls = className(child);
    if (cls != "Static" && cls != "STATIC") continue;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    std::string text = windowText(child);
    if (!text.empty()) {
      out.text = std::move(text);
      break;
    }
  }
  return out;
}

// Posts the command an OK click would produce, then waits for the box to be gone, so the next
// search cannot find the same one.
bool App::pressOk(const MessageBox& box) {
  HWND ok = GetDlgItem(box.window, IDOK);
  if (!PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok)))
    return false;
  return waitUntil([&] { return !IsWindow(box.window); }, 10s);
}

bool App::messageBoxOpen() const { return findWindowOf(processId, L"#32770") != nullptr; }

HWND App::visibleWindow(const std::wstring& windowClass) const { return findWindowOf(processId, windowClass); }

// Position relative to the main window's client area, size including the child's border. With the
// client origin at (100, 120) on the screen, a child at (300, 250) gives (200, 130).
Rect App::childRect(HWND child) const {
  RECT r{};
  GetWindowRect(child, &r);
  POINT topLeft{r.left, r.top};
  ScreenToClient(mainWindowHandle, &topLeft);
  return {topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top};
}

SIZE App::clientSize() const {
  RECT r{};
  GetClientRect(mainWindowHandle, &r);
  return {r.right - r.left, r.bottom - r.top};
}

POINT App::clientOrigin() const {
  POINT origin{0, 0};
  ClientToScreen(mainWindowHandle, &origin);
  return origin;
}

// Returns the size actually reached, which differs from the request when the program enforces a
// minimum. A maximized window is restored first, so the frame is measured in its normal state.
SIZE App::sizeClient(int width, int height) {
  if (IsZoomed(mainWindowHandle)) {
    ShowWindow(mainWindowHandle, SW_RESTORE);
    waitUntil([&] { return !IsZoomed(mainWindowHandle); }, 10s);
  }
  RECT outer{}, inner{};
  GetWindowRect(mainWindowHandle, &outer);
  GetClientRect(mainWindowHandle, &inner);
  // SetWindowPos takes the outer size, so the frame is added: an outer width of 976 around a
  // client width of 960 gives 16, and a request for 800 sets 816.
  const int extraWidth = (outer.right - outer.left) - (inner.right - inner.left);
  const int extraHeight = (outer.bottom - outer.top) - (inner.bottom - inner.top);
  SetWindowPos(mainWindowHandle, nullptr, 0, 0, width + extraWidth, height + extraHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  sync();
  return clientSize();
}

bool App::resizeClient(int width, int height, std::chrono::milliseconds limit) {
  sizeClient(width, height);
  const bool sized = waitUntil([&] {
    const SIZE s = clientSize();
    return s.cx == width && s.cy == height;
  }, limit);
  return sized && sync();
}

std::optional<DWORD> App::close(std::chrono::milliseconds limit) {
  if (mainWindowHandle) PostMessageW(mainWindowHandle, WM_CLOSE, 0, 0);
  return waitForExit(limit);
}

// Captures the whole display, not one window; clientOrigin and clientSize give the part to cut
// out.
bool screenshot(const std::string& hostPath) {
  return skarvell::test::runHostShell("xwd -root -silent | convert xwd:- -strip png:'" + hostPath + "'",
                                      std::chrono::seconds(30));
}

// Gives the colour as "r,g,b" in decimal, or an empty string on failure. The fx channels run from
// 0 to 1, so 0.2 becomes 51. The value comes back through a file beside the picture, whose line
// end is trimmed so that it compares exactly.
std::string pixelOf(const std::string& hostPath, int x, int y) {
  const std::string result = hostPath + ".pixel";
  if (!skarvell::test::runHostShell("convert '" + hostPath + "' -format '%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.r)],%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.b)]' info: > '" +
                                    result + "'"))
    return {};
  std::string text = skarvell::test::readHostFile(result);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace skarvell::gui
